/*
 * Reports every registry lookup as having no value, whatever is asked.
 */
#include "platform/registry.hpp"

namespace platform {

std::optional<std::string> ReadRegistryText(RegistryRoot, const std::string&, const std::string&) {
    return std::nullopt;
}

}  // namespace platform
