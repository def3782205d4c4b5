// SPDX-License-Identifier: GPL-3.0-or-later
// Times the trim page's detail strip redrawn at positions spread over a
// 2-hour 5.1 stream, at its first zoom and at the widest, as the page does
// it: the frames in view decoded (core only, from a decoder opened for the
// request), their levels grouped into bars and the strip painted. Prints each position's milliseconds, then the
// worst of them as a ratio to the 50 ms bound on a line of its own.
// Usage: quarnel-detail-timer SAMPLE WORK_DIR

#include "audio/framedecoder.h"
#include "audio/framelevels.h"
#include "audio/levelsum.h"
#include "controls/framedetailstrip.h"
#include "repeated.h"
#include "stream/frameindex.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quarnel-detail-timer SAMPLE WORK_DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const fs::path file = fs::path(argv[2]) / "two-hours-5.1-detail.dts";
    MakeRepeated(file, argv[1], 2 * 3600);
    const quarnel::FrameIndex index = quarnel::FrameIndex::Measure(file);

    // As wide as on the page in a window about 1030 pixels wide.
    FrameDetailStrip strip;
    strip.resize(1000 - 2 * 8, FrameDetailStrip::PreferredHeight);
    strip.setFrameCount(index.frameCount());
    QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);

    using Clock = std::chrono::steady_clock;
    constexpr int kPositions = 40;
    constexpr int kBars = 8;
    std::vector<double> times;
    // The strip's first zoom and the widest the trim page allows, at each
    // position; the first round warms the caches and is not counted.
    const int zooms[] = {FrameDetailStrip::DefaultFramesShown, 2 * FrameDetailStrip::DefaultFramesShown};
    for (int i = -1; i < 2 * (kPositions + 1); ++i) {
        const int position = std::max(i, 0) % (kPositions + 1);
        strip.setFramesShown(zooms[std::max(i, 0) / (kPositions + 1)]);
        const auto start = Clock::now();
        strip.setCenterFrame(static_cast<int>(std::int64_t{index.frameCount() - 1} * position / kPositions));
        const int first = strip.firstVisibleFrame();
        const int count = strip.visibleFrameCount();
        quarnel::DecoderOptions options;
        options.coreOnly = true;
        quarnel::FrameDecoder decoder(file, index, options);
        std::vector<quarnel::OverviewColumn> levels;
        quarnel::ComputeFrameLevels(decoder, first, count, kBars, levels);
        // One bar to a frame at this zoom: the page groups its bars so.
        std::vector<quarnel::OverviewColumn> bars(static_cast<std::size_t>(count));
        for (std::size_t f = 0; f < bars.size(); ++f) {
            quarnel::LevelSum sum;
            for (int b = 0; b < kBars; ++b)
                sum.add(levels[f * kBars + b]);
            bars[f] = sum.level();
        }
        strip.setLevels(first, 1, std::move(bars));
        strip.render(&image);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (i >= 0) {
            times.push_back(ms);
            std::printf("frame %d, %d in view: %.2f ms\n", strip.centerFrame(), strip.framesShown(), ms);
        }
    }
    fs::remove(file);
    std::sort(times.begin(), times.end());
    std::printf("median %.2f ms, worst %.2f ms of %zu positions over %d frames\n", times[times.size() / 2],
                times.back(), times.size(), index.frameCount());
    std::printf("%.4f\n", times.back() / 50.0);
    return 0;
}
