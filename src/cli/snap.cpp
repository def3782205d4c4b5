// SPDX-License-Identifier: GPL-3.0-or-later
// cut --snap-silence, in the verify module: it decodes.

#include "commands.h"

#include "audio/silence.h"
#include "stream/ioerror.h"

#include <exception>
#include <variant>

// The module's entry: plain C types only (see quarnel_verify). Measures the
// file as the cut did and moves each end to the quietest boundary within
// seconds of it, the start kept below the end. 0, or 1 once the reason is
// printed.
extern "C" __attribute__((visibility("default"))) int
quarnel_snap_silence(const char *file, int full, int from, int to, double seconds, int *moved, double *dbfs) noexcept
{
    try {
        auto measured = MeasureStream(file, full != 0);
        if (const auto *notStream = std::get_if<std::string>(&measured)) {
            PrintError(file, *notStream);
            return 1;
        }
        const quarnel::FrameIndex &index = std::get<0>(measured)->index();
        quarnel::DecoderOptions options;
        options.coreOnly = true; // the level of the core is the level heard
        quarnel::FrameDecoder decoder(file, index, options);
        const quarnel::QuietBoundary start = quarnel::FindQuietBoundary(decoder, from, seconds, 0, to - 1);
        const quarnel::QuietBoundary end =
            quarnel::FindQuietBoundary(decoder, to, seconds, start.frame + 1, index.frameCount());
        moved[0] = start.frame;
        moved[1] = end.frame;
        dbfs[0] = start.dbfs;
        dbfs[1] = end.dbfs;
        return 0;
    } catch (const std::exception &error) {
        PrintError(file, error.what());
        return 1;
    } catch (...) {
        return 1;
    }
}
