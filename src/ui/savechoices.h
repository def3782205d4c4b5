// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "writing/writejob.h"

#include <QString>

#include <filesystem>

// How a page writes the frames it saves: their cores only, and on the trim
// page also in another packing or as a DTS-CD WAV file.
struct TSaveChoices
{
    // The packing chosen, or "as the source" when none.
    enum class Target {
        AsSource,
        Be16,
        Le16,
        Be14,
        Le14,
        DtsCdWav,
        Matroska // an audio-only Matroska file (.mka) of the frames as they are
    };
    Target target = Target::AsSource;
    bool coreOnly = false;

    bool operator==(const TSaveChoices &) const = default;

    // Whether the frames are written other than as the source holds them.
    bool Rewrites() const { return coreOnly || (target != Target::AsSource && target != Target::Matroska); }
    // The file name suffix of the target: ".wav" for a WAV file, ".mka" for
    // a Matroska file, else ".dts".
    QString Suffix() const;
    // The format the frames of index are written in. Fails with IoError
    // where a DTS CD can't hold the stream.
    quarnel::FrameFormat Format(const quarnel::FrameIndex &index, const std::filesystem::path &path) const;
};

// A target named *.mka is a Matroska file whatever the choices.
bool NamesMatroska(const QString &fileName);
