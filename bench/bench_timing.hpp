// Timing for the benchmarks: the best of several rounds, the figure least
// disturbed by whatever else the machine is doing.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace quibel::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

template <class Work>
double BestSeconds(int rounds, Work work) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// One line: the limit, the measured figure and their ratio.
inline void PrintRatio(const char* what, const char* limitName, double limit, const char* measuredName,
                       double measured) {
    std::printf("%-40s %s %8.3f s   %s %8.3f s   ratio %.3f\n", what, limitName, limit, measuredName, measured,
                measured / limit);
}

}  // namespace quibel::bench
