// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The sample, whole, as often as it takes to play for seconds: the long
// streams the benchmarks time.
inline void MakeRepeated(const std::filesystem::path &path, const std::filesystem::path &sample, double seconds)
{
    std::ifstream in(sample, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const double each = quarnel::FrameIndex::Measure(sample).duration();
    std::ofstream out(path, std::ios::binary);
    for (double played = 0; played < seconds; played += each)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}
