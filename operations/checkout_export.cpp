#include "operations/checkout_export.hpp"

namespace quibel {

void CheckoutOrExport(int) {}

}  // namespace quibel
