// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"

#include <optional>

namespace quarnel {

class ByteSource;

// The index of the stream in source from its frame headers, or none when no
// frame header in its first 64 KiB is valid and either followed by another
// frame or met again further on.
std::optional<FrameIndex> MeasureHeaders(ByteSource &source, const MeasureOptions &options);

} // namespace quarnel
