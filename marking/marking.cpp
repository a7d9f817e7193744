#include "marking/marking.hpp"

namespace quibel {

void MarkByStatus(MarkKind) {}

bool ModifiedScan(const std::string&, std::vector<std::string>& names) {
    names.clear();
    return true;
}

}  // namespace quibel
