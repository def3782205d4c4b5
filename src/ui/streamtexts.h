#pragma once

#include "stream/frameheader.h"
#include "stream/messages.h"

#include <QCoreApplication>
#include <QString>

namespace quarnel {
class FrameIndex;
struct JoinDifference;
struct StreamProblem;
} // namespace quarnel

// The core's messages in the window's language: the catalogue's texts
// through the translations, with their arguments. Without a translation
// they read as the command line prints them.
class TStreamTexts
{
public:
    static QString Text(const quarnel::Message &message);

    // "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames · DTS-HD, frame sizes vary"
    static QString Summary(const quarnel::FrameIndex &index);
    // "3 bytes before the first frame", "damaged frame at byte 102400", ...
    static QString Problem(const quarnel::StreamProblem &problem);
    // "sample rates differ (48000 Hz and 44100 Hz), channels differ (5.1 and 2.0)"
    static QString Difference(const quarnel::JoinDifference &difference);

    static QString PackingText(quarnel::Packing packing);
};
