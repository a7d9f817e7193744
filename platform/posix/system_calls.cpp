/*
 * Holds the process's one SystemCalls table, built at the first use.
 */
#include "platform/posix/system_calls.hpp"

namespace platform::posix {

SystemCalls& Sys() {
    static SystemCalls calls;
    return calls;
}

}  // namespace platform::posix
