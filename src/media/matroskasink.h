// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "writing/writejob.h"

#include <chrono>
#include <string>

namespace quarnel {

// What a Matroska target of a write job says of its track besides its frames.
struct MatroskaTrack
{
    std::string language; // ISO 639-2 ("eng"); empty for none
    std::string title;
    // When its first frame starts; the frames after it follow without gaps,
    // each at the samples before it.
    std::chrono::nanoseconds start{0};
};

// The sink of a write job's target that is a Matroska audio file (.mka):
// every frame, checked as the job checks it, goes to libavformat's muxer
// in 16-bit big-endian packing (repacked where the source has another), as
// its core alone where the format asks. A format that pads the frames or
// puts them in a WAV file is refused with IoError (MatroskaFrames).
FrameSinkFactory MatroskaSink(MatroskaTrack track);

} // namespace quarnel
