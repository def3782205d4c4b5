// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trackopening.h"

#include "media/mediaerror.h"
#include "media/trackjobs.h"
#include "media/trackstream.h"
#include "stream/position.h"
#include "ui/streamtexts.h"
#include "ui/windowtext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

TOpenedFile OpenStreamOrTrack(const std::filesystem::path &path, std::optional<int> track,
                              quarnel::MeasureOptions options)
{
    TOpenedFile opened;
    if (!track && !quarnel::ProbeContainer(path)) {
        opened.source = quarnel::StreamSource::Open(path, options);
        return opened;
    }
    if (!track) {
        quarnel::Container container(path);
        std::vector<quarnel::AudioTrack> tracks;
        std::copy_if(container.audioTracks().begin(), container.audioTracks().end(), std::back_inserter(tracks),
                     [](const quarnel::AudioTrack &audio) { return audio.isDts(); });
        if (tracks.empty())
            throw quarnel::MediaError::NoDtsTrack(container.audioTracks(), path);
        if (tracks.size() > 1) {
            quarnel::EstimateDurations(container, tracks);
            opened.tracks = std::move(tracks);
            opened.hasVideo = container.hasVideo();
            return opened;
        }
        track = tracks.front().number;
    }
    // A track's size is known once every packet is read: it is measured whole.
    options.full = true;
    opened.source = quarnel::OpenTrackStream(path, track, std::move(options));
    return opened;
}

QString TTrackTexts::Summary(const quarnel::StreamSource &source)
{
    const std::optional<quarnel::TrackOrigin> origin = quarnel::OriginOf(source);
    if (!origin)
        return {};
    QStringList parts{TWindowText::tr("track %1 of %2")
                          .arg(origin->track.number)
                          .arg(QString::fromStdString(source.path().filename().string()))};
    if (const QString language = Language(origin->track); !language.isEmpty())
        parts << language;
    parts << Format(origin->track);
    if (const QString delay = Delay(origin->track, origin->hasVideo); !delay.isEmpty())
        parts << delay;
    return parts.join(QStringLiteral(", "));
}

QString TTrackTexts::Language(const quarnel::AudioTrack &track)
{
    const QString code = QString::fromStdString(track.language);
    if (code.isEmpty() || code == QStringLiteral("und"))
        return {};
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::ISO639Part2);
    if (language == QLocale::AnyLanguage)
        return code;
    return QLocale::languageToString(language);
}

QString TTrackTexts::Format(const quarnel::AudioTrack &track)
{
    QString text = QString::fromStdString(track.profile.empty() ? std::string("DTS") : track.profile);
    // "5.1(side)" is 5.1 to a listener.
    QString layout = QString::fromStdString(track.layout).section(u'(', 0, 0);
    if (layout == QStringLiteral("stereo"))
        layout = QStringLiteral("2.0");
    else if (layout == QStringLiteral("mono"))
        layout = QStringLiteral("1.0");
    if (layout.isEmpty() && track.channels > 0)
        layout = TWindowText::tr("%1 channels").arg(track.channels);
    return layout.isEmpty() ? text : text + u' ' + layout;
}

QString TTrackTexts::Duration(const quarnel::AudioTrack &track)
{
    if (!track.duration)
        return {};
    // Whole milliseconds not yet played, as the page shows a stream's length.
    return QString::fromStdString(quarnel::FormatTime(static_cast<std::int64_t>(std::floor(*track.duration * 1000))));
}

QString TTrackTexts::Delay(const quarnel::AudioTrack &track, bool hasVideo)
{
    if (!track.delay || std::llround(*track.delay * 1000) == 0)
        return {};
    return TStreamTexts::Text(quarnel::DelayMessage(*track.delay, hasVideo));
}
