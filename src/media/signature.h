// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace quarnel {

// The container a file's first bytes (a few KiB of them) show, by the
// marks its format starts with: "Matroska", "MP4", "AVI", "MPEG-TS",
// "MPEG-PS", ...; none for anything else, raw DTS streams and WAV files
// among them. Needs no libavformat (header only), so that a front end
// loads the container layer for containers alone; and must come before the
// core's measuring, whose search for frame headers finds the DTS frames a
// container holds and takes what lies between them for damage.
inline std::optional<std::string_view> ContainerSignature(std::span<const unsigned char> head)
{
    using namespace std::string_view_literals;
    const auto starts = [&](std::size_t at, std::string_view mark) {
        if (head.size() < at + mark.size())
            return false;
        for (std::size_t i = 0; i < mark.size(); ++i) {
            if (head[at + i] != static_cast<unsigned char>(mark[i]))
                return false;
        }
        return true;
    };
    // Transport stream packets of 188 bytes, or 192 with a time before each
    // (M2TS): a sync byte at the start of each of the first few.
    const auto packets = [&](std::size_t first, std::size_t size) {
        constexpr std::size_t kPackets = 4;
        if (head.size() < first + size * (kPackets - 1) + 1)
            return false;
        for (std::size_t n = 0; n < kPackets; ++n) {
            if (head[first + n * size] != 0x47)
                return false;
        }
        return true;
    };
    struct Mark
    {
        std::size_t at;
        std::string_view bytes;
        std::string_view format;
    };
    static constexpr std::array kMarks{
        Mark{0, "\x1A\x45\xDF\xA3"sv, "Matroska"},
        Mark{4, "ftyp"sv, "MP4"},
        Mark{4, "moov"sv, "MP4"},
        Mark{4, "mdat"sv, "MP4"},
        Mark{0, "\x00\x00\x01\xBA"sv, "MPEG-PS"},
        Mark{0, "DTSHDHDR"sv, "DTS-HD"},
        Mark{0, "OggS"sv, "Ogg"},
        Mark{0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, "ASF"},
        Mark{0, "FLV\x01"sv, "FLV"},
        Mark{0, "\x06\x0E\x2B\x34\x02\x05\x01\x01"sv, "MXF"},
    };
    for (const Mark &mark : kMarks) {
        if (starts(mark.at, mark.bytes))
            return mark.format;
    }
    if (starts(0, "RIFF") && starts(8, "AVI "))
        return "AVI";
    if (packets(0, 188) || packets(4, 192))
        return "MPEG-TS";
    return std::nullopt;
}

} // namespace quarnel
