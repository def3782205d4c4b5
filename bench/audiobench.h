// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

struct AudioFigures
{
    double overviewRatio = 0; // the whole overview / ffmpeg decoding the stream
    double coarseSeconds = 0; // until the overview's coarse pass is ready
    double verifyRatio = 0;   // verify / ffmpeg -v error
};

// Makes a 2-hour stream of the 5.1 sample in dir, times decoding it, and
// removes it.
AudioFigures BenchAudio(const std::string &cli, const std::filesystem::path &dir, const std::filesystem::path &sample,
                        int runs);
