// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/framedecoder.h"
#include "audio/overview.h"

#include <cstdint>
#include <stop_token>
#include <vector>

namespace quarnel {

// The levels of frames [first, first + count) of a stream, bars bars to a
// frame, each over an equal share of the frame's samples with every channel
// pooled: levels[(f - first) * bars + b]. A frame the decoder rejects keeps
// a level of zero. Returns false, the levels only in part, when stop is
// requested. Lets IoError through.
bool ComputeFrameLevels(FrameDecoder &decoder, std::int32_t first, std::int32_t count, int bars,
                        std::vector<OverviewColumn> &levels, std::stop_token stop = {});

} // namespace quarnel
