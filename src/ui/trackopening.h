// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/container.h"
#include "stream/frameindex.h"
#include "stream/streamsource.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// What opening a file for a page found: a stream, or a container's DTS
// tracks, one of which is to be chosen.
struct TOpenedFile
{
    std::shared_ptr<const quarnel::StreamSource> source;
    std::vector<quarnel::AudioTrack> tracks; // several DTS tracks; no source then
    bool hasVideo = false;
};

// How the pages open a source: a raw DTS stream as StreamSource::Open()
// measures it, a container's DTS track every frame, by its number where one
// is given, else its only one. A container's several DTS tracks are
// returned unopened. Fails with IoError: as StreamSource::Open(), or a
// MediaError that names the file and the tracks it has (no DTS track, a
// damaged container).
TOpenedFile OpenStreamOrTrack(const std::filesystem::path &path, std::optional<int> track,
                              quarnel::MeasureOptions options);

// How the window words a container's track.
class TTrackTexts
{
public:
    // "track 2 of film.mkv, English, DTS-HD MA 7.1, starts 120 ms after the
    // video"; empty for a stream that is a file of its own.
    static QString Summary(const quarnel::StreamSource &source);
    // "English" for "eng" (as Qt names languages); the tag itself where it names no language.
    static QString Language(const quarnel::AudioTrack &track);
    // "DTS-HD MA 7.1"
    static QString Format(const quarnel::AudioTrack &track);
    // "1:02:03.250"; empty where the container does not tell.
    static QString Duration(const quarnel::AudioTrack &track);
    // "starts 120 ms after the video"; empty under a millisecond.
    static QString Delay(const quarnel::AudioTrack &track, bool hasVideo);
};
