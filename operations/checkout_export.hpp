#pragma once

#include <string>

namespace quibel {

enum class RepositoryCopy { Checkout, Export };

// The dialog, then svn checkout or svn export of what the user entered.
// Asks for the URL and the destination (relative to folder, where svn runs).
void CheckoutOrExport(RepositoryCopy kind, const std::string& folder);

}  // namespace quibel
