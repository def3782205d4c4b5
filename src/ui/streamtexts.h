#pragma once

#include "stream/frameheader.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <string>

namespace quarnel {
class FrameIndex;
struct JoinDifference;
struct StreamProblem;
} // namespace quarnel

// What the window says about a measured stream, in the window's language.
// Without a translation the texts are the stream library's own English.
class TStreamTexts
{
    Q_DECLARE_TR_FUNCTIONS(TStreamTexts)

public:
    // "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames · DTS-HD, frame sizes vary"
    static QString Summary(const quarnel::FrameIndex &index);
    // "3 bytes before the first frame", "damaged frame at byte 102400", ...
    static QString Problem(const quarnel::StreamProblem &problem);
    // "sample rates differ (48000 Hz and 44100 Hz), channels differ (5.1 and 2.0)"
    static QString Difference(const quarnel::JoinDifference &difference);

    static QString PackingText(quarnel::Packing packing);

private:
    // The same for the library's name of a packing or channel arrangement.
    static QString PackingText(const std::string &name);
    static QString ChannelsText(const std::string &channels);
    static QString RateText(int rate);
    static QString List(const QStringList &parts);
};
