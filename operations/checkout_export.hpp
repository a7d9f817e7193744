#pragma once

namespace quibel {

enum class RepositoryCopy { Checkout, Export };

// The dialog, then svn checkout or svn export of what the user entered.
void CheckoutOrExport(RepositoryCopy kind);

}  // namespace quibel
