// SPDX-License-Identifier: GPL-3.0-or-later
// A container's DTS track through src/media, as the command line will use
// it, for the benchmark to time against ffmpeg and ffprobe:
//   quarnel-media-timer extract FILE OUT [mka]   the track to OUT, raw or Matroska
//   quarnel-media-timer estimate FILE            its frames from its first and last packets
//   quarnel-media-timer measure FILE             every frame's header, as info --full reads them
// Prints what it found on one line; exits 1 on an error.

#include "media/container.h"
#include "media/trackjobs.h"
#include "media/tracksource.h"
#include "stream/frameindex.h"
#include "stream/ioerror.h"
#include "writing/safeoutput.h"

#include <cstdio>
#include <string_view>

using namespace quarnel;

int main(int argc, char **argv)
{
    const std::string_view mode = argc > 2 ? argv[1] : "";
    if ((mode != "extract" || argc < 4) && ((mode != "estimate" && mode != "measure") || argc != 3)) {
        std::fprintf(stderr, "usage: quarnel-media-timer extract FILE OUT [mka] | estimate FILE | measure FILE\n");
        return 2;
    }
    try {
        Container container(argv[2]);
        const AudioTrack &track = container.dtsTrack();
        if (mode == "extract") {
            SafeOutput output(argv[3]);
            ExtractOptions options;
            if (argc > 4 && std::string_view(argv[4]) == "mka")
                options.target = TrackTarget::Matroska;
            const ExtractResult result = ExtractTrack(container, track, output, options);
            output.commit();
            std::printf("%lld frames, %lld bytes\n", static_cast<long long>(result.frames),
                        static_cast<long long>(result.bytes));
        } else if (mode == "estimate") {
            const TrackEstimate estimate = EstimateTrack(container, track);
            std::printf("%lld frames, %.6f s, %lld bytes read\n", static_cast<long long>(estimate.frames),
                        estimate.duration(), static_cast<long long>(estimate.bytesRead));
        } else {
            TrackSource source(container, track);
            const FrameIndex index = MeasureTrack(source);
            std::printf("%d frames, %.6f s, %zu problems\n", index.frameCount(), index.duration(),
                        index.problems().size());
        }
    } catch (const IoError &error) {
        std::fprintf(stderr, "quarnel-media-timer: %s: %s\n", error.path().c_str(), error.what());
        return 1;
    }
    return 0;
}
