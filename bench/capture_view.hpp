// How long the view of a capture takes to make, apart from the run that
// filled it: the same on both systems.
#pragma once

#include <algorithm>
#include <cstdio>

#include "bench/bench_timing.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"

namespace quibel::bench {

// The best of the rounds for making the view of one fresh capture each; the
// caller has given the helper child its steps.
inline double BestViewSeconds(int rounds) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        SvnCommand command;
        auto capture = Capture::Create();
        if (!capture || !command.Run(*capture).Succeeded()) std::fprintf(stderr, "run failed\n");
        const auto start = Clock::now();
        if (!capture || !capture->ViewPath()) std::fprintf(stderr, "view failed\n");
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

}  // namespace quibel::bench
