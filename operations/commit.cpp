#include "operations/commit.hpp"

namespace quibel {

void CommitWithMessage(const std::vector<std::string>&) {}

}  // namespace quibel
