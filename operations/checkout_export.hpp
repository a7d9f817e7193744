#pragma once

namespace quibel {

// Checkout for operation kCheckout (3), export for any other value.
void CheckoutOrExport(int operation);

}  // namespace quibel
