// SPDX-License-Identifier: GPL-3.0-or-later
// Computes a stream's overview as the window does and prints the seconds
// until its coarse pass was ready and until it was complete. A process of
// its own, so that the benchmark's own memory holds no decoder.
// Usage: quarnel-overview-timer FILE COLUMNS

#include "audio/overview.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quarnel-overview-timer FILE COLUMNS\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto start = Clock::now();
    const auto source = quarnel::StreamSource::Open(argv[1]);
    double coarse = 0;
    quarnel::ComputeOverview(*source, 0, source->index().frameCount(), std::atoi(argv[2]), [&](const auto &, bool) {
        if (coarse == 0)
            coarse = seconds(start);
    });
    std::printf("%.6f %.6f\n", coarse, seconds(start));
    return 0;
}
