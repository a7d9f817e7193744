// Every export run with each of its allocations failing in turn, checked the
// same way natively and under wine. Includes the replaced operator new: use
// it from one source file of a test program only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/failing_allocation.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

inline const std::string kStoppedBox = "Quibel stopped: there is not enough memory";

// Each run of call in which an allocation failed must have said so in a box
// and answered failed(answer) true, where the failure reached the export
// (inside, the plugin may have a way of its own to go on). The number of runs
// that said so is returned.
template <class Call, class Failed>
int RunsStoppedByFailingAllocation(TestHost& host, Call call, Failed failed) {
    int stopped = 0;
    ForEachFailingAllocation(
        [&] {
            host.messages.clear();
            return call();
        },
        [&](const auto& answer, long n) {
            const bool said = !host.messages.empty() && host.messages.back().items.size() > 1 &&
                              host.messages.back().items[1] == kStoppedBox;
            if (!said) return;
            ++stopped;
            EXPECT_TRUE(failed(answer)) << "allocation " << n;
        });
    return stopped;
}

}  // namespace quibel::test
