// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trimsession.h"

#include "audio/verification.h"
#include "media/matroskasink.h"
#include "media/mediaerror.h"
#include "media/trackstream.h"
#include "stream/extended.h"
#include "stream/file.h"
#include "stream/frametime.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"
#include "stream/position.h"
#include "ui/application.h"
#include "ui/formhelpers.h"
#include "ui/streamtexts.h"
#include "ui/trackopening.h"
#include "ui/windowtext.h"
#include "writing/joinrules.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>

using formhelpers::Decimal;
using formhelpers::ToPath;

namespace {

// A failed check lists the first frames the decoder rejected, and counts
// the rest.
constexpr std::size_t kListedRejections = 10;

// The one write job of a cut.
quarnel::WriteJob CutJob(std::vector<quarnel::WritePiece> pieces, const quarnel::FrameFormat &format,
                         const std::filesystem::path &target, quarnel::FrameSinkFactory sink = {})
{
    quarnel::WriteJob job;
    job.targets.push_back({target, std::move(pieces), std::move(sink)});
    job.format = format;
    return job;
}

// The sink of a Matroska target: the track's language and title where the
// source is a container's track, its frames from time 0.
quarnel::FrameSinkFactory MatroskaFor(const quarnel::StreamSource &source)
{
    quarnel::MatroskaTrack track;
    if (const auto origin = quarnel::OriginOf(source)) {
        track.language = origin->track.language;
        track.title = origin->track.title;
    }
    return quarnel::MatroskaSink(std::move(track));
}

} // namespace

TTrimSession::TTrimSession(QObject *parent) : QObject(parent) { }

std::filesystem::path TTrimSession::SourcePath() const
{
    return ToPath(m_sourceName);
}

void TTrimSession::CheckSource() const
{
    // The name shown is the one a save reads: one that names no file is
    // not found, even with a stream measured before.
    const std::filesystem::path path = SourcePath();
    if (!m_source || path != m_source->path()) {
        if (!quarnel::IdentityOf(path))
            throw quarnel::IoError::FromErrno(ENOENT, path);
        throw quarnel::IoError::SourceChanged(path);
    }
    // Unless the source is still the file that was measured, a cut would not
    // hold the frames the page promises.
    if (!m_source->unchanged())
        throw quarnel::IoError::SourceChanged(path);
}

quarnel::FileIdentity TTrimSession::SourceIdentity() const
{
    return m_source ? m_source->identity() : quarnel::FileIdentity();
}

QString TTrimSession::Summary() const
{
    // A stream measured by its sync words alone has nothing to tell.
    const bool known = m_index && m_index->fromHeaders();
    const QString stream = known ? TStreamTexts::Summary(*m_index) : QString();
    const QString track = m_source ? TTrackTexts::Summary(*m_source) : QString();
    return track.isEmpty() || stream.isEmpty() ? track + stream : track + QStringLiteral("; ") + stream;
}

std::optional<int> TTrimSession::SourceTrack() const
{
    if (const auto origin = m_source ? quarnel::OriginOf(*m_source) : std::nullopt)
        return origin->track.number;
    return std::nullopt;
}

QString TTrimSession::SourceFrameSizeText() const
{
    return m_index ? QString::fromStdString(m_index->frameSizeText()) : QString();
}

QString TTrimSession::TargetFrameSizeText() const
{
    if (!m_estimate)
        return {};
    // A stream without headers is cut in frames of its one size.
    if (!m_index->fromHeaders())
        return Decimal(m_info.FrameSize);
    QString text = Decimal(m_estimate->firstFrameSize);
    if (m_estimate->minFrameSize != m_estimate->maxFrameSize)
        text += QStringLiteral(" (%1–%2)").arg(m_estimate->minFrameSize).arg(m_estimate->maxFrameSize);
    return text;
}

void TTrimSession::Estimate()
{
    m_estimate.reset();
    m_estimateProblem.clear();
    if (!m_source)
        return;
    try {
        const quarnel::FrameFormat format =
            m_saveChoices.Rewrites() ? m_saveChoices.Format(*m_index, m_source->path()) : quarnel::FrameFormat();
        m_estimate = quarnel::EstimateWriteJob(CutJob(CutPieces(), format, {}), &m_frameSizes).front();
    } catch (const quarnel::IoError &error) {
        m_estimateProblem = TApplication::ErrorText(error);
    }
}

void TTrimSession::SetSelection(TFrameSelection selection)
{
    const TFrameSelection before = std::exchange(m_selection, selection);
    Estimate();
    emit SelectionChanged(before);
}

TFrameSelection TTrimSession::Clamped(TFrameSelection selection) const
{
    const std::int32_t frames = m_info.Frames;
    const std::int32_t first = std::clamp(selection.first, 0, std::max(frames - 1, 0));
    const std::int32_t end = std::clamp(selection.end(), first + 1, std::max(frames, first + 1));
    return {first, end - first};
}

TFrameSelection TTrimSession::ListenRange(TListenPart part) const
{
    const TFrameSelection selection = m_selection;
    if (!m_index || part == TListenPart::Selection)
        return selection;
    const quarnel::FrameIndex &index = *m_index;
    if (part == TListenPart::Start) {
        const std::int32_t end =
            std::min(index.frameAtOrAfter(index.startTime(selection.first) + ListenSeconds), selection.end());
        return {selection.first, std::max(end - selection.first, 1)};
    }
    // As long as the start's: from the last frame that starts at or before
    // the time.
    const double from = index.startTime(selection.end()) - ListenSeconds;
    std::int32_t first = index.frameAtOrAfter(from);
    if (first > 0 && index.startTime(first) > from)
        --first;
    first = std::max(first, selection.first);
    return {first, selection.end() - first};
}

QString TTrimSession::TimeAt(std::int32_t frame) const
{
    if (!m_index)
        return QString::fromStdString(quarnel::FormatTimeCode(0));
    return QString::fromStdString(quarnel::CutTimeCode(*m_index, frame));
}

QString TTrimSession::RangeTime(std::int32_t from, std::int32_t to) const
{
    if (!m_index)
        return QString::fromStdString(quarnel::FormatTimeCode(0));
    return QString::fromStdString(quarnel::CutRangeTimeCode(*m_index, from, to));
}

std::int64_t TTrimSession::TargetFrames() const
{
    const std::optional<quarnel::DelayPlan> plan = DelayPlan();
    return plan ? plan->frames() : m_selection.count;
}

QString TTrimSession::TargetDuration() const
{
    if (const std::optional<quarnel::DelayPlan> plan = DelayPlan())
        return QString::fromStdString(quarnel::FormatTimeCode(plan->seconds));
    return RangeTime(m_selection.first, m_selection.end());
}

QString TTrimSession::TypedTime(std::int32_t frame) const
{
    // The boxes may still hold the last stream's frames for a moment.
    if (!m_index)
        return QString();
    if (m_videoRate) {
        const double start = m_index->startTime(std::clamp(frame, 0, m_index->frameCount()));
        return QString::fromStdString(
            quarnel::PictureTimeCode(quarnel::NearestPicture(start, *m_videoRate), *m_videoRate, m_dropFrame));
    }
    return QString::fromStdString(quarnel::FrameTypedTime(*m_index, frame));
}

std::optional<std::int32_t> TTrimSession::FrameAtTypedTime(const QString &text) const
{
    if (!m_index)
        return std::nullopt;
    const auto position = quarnel::ParseTimeOrFrame(text.trimmed().toStdString(), m_videoRate);
    if (!position)
        return std::nullopt;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(quarnel::PositionFrame(*m_index, *position), 0, m_index->frameCount()));
}

void TTrimSession::SetVideoRate(std::optional<quarnel::VideoRate> rate, bool dropFrame)
{
    m_videoRate = rate;
    m_dropFrame = rate && dropFrame;
}

QString TTrimSession::PictureOffset(std::int32_t frame) const
{
    if (!m_index || !m_videoRate)
        return QString();
    const double start = m_index->startTime(std::clamp(frame, 0, m_index->frameCount()));
    const double picture = quarnel::PictureSeconds(quarnel::NearestPicture(start, *m_videoRate), *m_videoRate);
    return TWindowText::tr("%1 ms").arg(QString::fromStdString(quarnel::SignedMilliseconds((start - picture) * 1000)));
}

void TTrimSession::SetTargetName(const QString &fileName)
{
    m_targetChosen = true;
    if (m_targetName == fileName)
        return;
    m_targetName = fileName;
    emit TargetChanged();
}

QString TTrimSession::ProposedTarget() const
{
    const QString suffix = m_saveChoices.Suffix();
    if (!m_targetChosen && !m_sourceName.isEmpty()) {
        // The source's name and "-cut", its end cut short where the file
        // system would not take a name that long.
        const QFileInfo source(m_sourceName);
        const QString end = QStringLiteral("-cut") + suffix;
        QString base = source.completeBaseName();
        while (!base.isEmpty() && QFile::encodeName(base + end).size() > NAME_MAX)
            base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
        return source.absolutePath() + u'/' + base + end;
    }
    // The name chosen, its suffix following the choice of a WAV file, a
    // Matroska file or a stream.
    const QFileInfo target(m_targetName);
    if (m_targetChosen && u'.' + target.suffix() != suffix
        && (target.suffix() == QStringLiteral("dts") || target.suffix() == QStringLiteral("wav")
            || target.suffix() == QStringLiteral("mka")))
        return target.absolutePath() + u'/' + target.completeBaseName() + suffix;
    return m_targetName;
}

void TTrimSession::SetSaveChoices(const TSaveChoices &choices)
{
    if (m_saveChoices == choices)
        return;
    m_saveChoices = choices;
    // A name chosen for a stream, a WAV file or a Matroska file follows the
    // kind of file now chosen: what is written is what its name says.
    if (const QString renamed = ProposedTarget(); m_targetChosen && renamed != m_targetName) {
        m_targetName = renamed;
        emit TargetChanged();
    }
    // The target's figures follow what is written.
    Estimate();
    emit SelectionChanged(m_selection);
}

void TTrimSession::SetDelay(double milliseconds)
{
    if (m_delayMilliseconds == milliseconds)
        return;
    m_delayMilliseconds = milliseconds;
    // The target's figures count the delay's frames.
    Estimate();
    emit SelectionChanged(m_selection);
}

std::vector<quarnel::WritePiece> TTrimSession::CutPieces() const
{
    if (m_delayMilliseconds == 0)
        return {{m_source, m_selection.first, m_selection.count, 1}};
    return quarnel::DelayPieces(m_source,
                                quarnel::PlanDelay(*m_index, m_selection.first, m_selection.count, m_delayMilliseconds,
                                                   std::nullopt, m_source->path()));
}

std::optional<quarnel::DelayPlan> TTrimSession::DelayPlan() const
{
    if (!m_index || m_delayMilliseconds == 0 || m_selection.count <= 0)
        return std::nullopt;
    try {
        return quarnel::PlanDelay(*m_index, m_selection.first, m_selection.count, m_delayMilliseconds);
    } catch (const quarnel::IoError &) {
        return std::nullopt;
    }
}

TJob TTrimSession::MeasureJob(const QString &fileName, bool full, TMeasureReason reason, std::optional<int> track)
{
    return TJob(
        [fileName, full, reason, track](const quarnel::ProgressCallback &progress) {
            TMeasuredSource measured;
            measured.fileName = fileName;
            measured.reason = reason;
            measured.full = full;
            const std::filesystem::path path = ToPath(fileName);
            if (!quarnel::FileExists(path))
                return measured;
            quarnel::MeasureOptions options;
            options.legacy = quarnel::LegacyProbe::ScanFrameSize;
            options.full = full;
            options.progress = progress;
            TOpenedFile opened = OpenStreamOrTrack(path, track, options);
            measured.source = std::move(opened.source);
            measured.tracks = std::move(opened.tracks);
            measured.hasVideo = opened.hasVideo;
            return measured;
        },
        [this](const TMeasuredSource &measured) {
            if (measured.tracks.empty())
                SetSource(measured);
            else
                emit TracksFound(measured);
        });
}

void TTrimSession::SetSource(const TMeasuredSource &measured)
{
    m_sourceName = measured.fileName;
    emit SourceNamed();
    if (!measured.source)
        return;
    const std::shared_ptr<const quarnel::FrameIndex> before = m_index;
    const TFrameSelection selectionBefore = m_selection;
    m_source = measured.source;
    m_index = std::shared_ptr<const quarnel::FrameIndex>(m_source, &m_source->index());
    m_info = m_index->streamInfo();
    m_secondsPerFrame = quarnel::ExtendedQuotient(m_info.Duration, m_info.Frames);
    const bool reread = measured.reason == TMeasureReason::Reread && before;
    m_selection = reread ? KeptSelection(*before) : TFrameSelection{0, m_info.Frames};
    if (measured.reason == TMeasureReason::New) {
        // The target and how it is written belong to the source they were
        // chosen for.
        m_targetChosen = false;
        if (!m_targetName.isEmpty()) {
            m_targetName.clear();
            emit TargetChanged();
        }
        if (m_saveChoices != TSaveChoices()) {
            m_saveChoices = {};
            emit SaveChoicesChanged();
        }
        if (m_delayMilliseconds != 0) {
            m_delayMilliseconds = 0;
            emit DelayChanged();
        }
    }
    Estimate();
    emit SourceChanged();
    if (reread) {
        const QString range = TypedTime(m_selection.first) + QStringLiteral("–") + TypedTime(m_selection.end());
        emit Notice(m_selection == selectionBefore
                        ? TWindowText::tr("The source was read again; the range %1 is kept.").arg(range)
                        : TWindowText::tr("The source was read again; the range is kept by its times, now %1 "
                                          "(frames %2 to %3).")
                              .arg(range)
                              .arg(m_selection.first)
                              .arg(m_selection.end()));
    }
}

TFrameSelection TTrimSession::KeptSelection(const quarnel::FrameIndex &before) const
{
    // The first frame that starts at or after the start's time, and the
    // last boundary at or before the end's: the range never grows.
    const quarnel::FrameIndex &index = *m_index;
    const double from = before.startTime(std::min(m_selection.first, before.frameCount()));
    const double to = before.startTime(std::min(m_selection.end(), before.frameCount()));
    const std::int32_t first = index.frameAtOrAfter(from);
    std::int32_t end = index.frameAtOrAfter(to);
    if (end > 0 && (end == index.frameCount() ? index.duration() : index.startTime(end)) > to)
        --end;
    return Clamped({first, std::max(end - first, 1)});
}

TCutRequest TTrimSession::CutRequest() const
{
    CheckSource();
    TCutRequest request;
    request.source = m_source;
    request.selection = m_selection;
    // A delay that leaves out every frame is refused here, before the user
    // is asked anything.
    request.pieces = CutPieces();
    request.targetName = m_targetName;
    request.target = ToPath(m_targetName);
    request.matroska = m_saveChoices.target == TSaveChoices::Target::Matroska || NamesMatroska(m_targetName);
    // Frames written other than as they are go through the rewrite, which
    // refuses a stream a DTS CD can't hold before anything is asked.
    if (m_saveChoices.Rewrites())
        request.format = m_saveChoices.Format(*m_index, m_source->path());
    std::error_code ignored;
    request.ontoSource = std::filesystem::equivalent(m_source->path(), request.target, ignored);
    request.newTarget = !std::filesystem::exists(request.target, ignored);
    return request;
}

TJob TTrimSession::SaveJob(const TCutRequest &request)
{
    quarnel::WriteJob job = CutJob(request.pieces, request.format, request.target,
                                   request.matroska ? MatroskaFor(*request.source) : quarnel::FrameSinkFactory());
    // A target that did not exist when asked is never put in place of a file
    // that appeared meanwhile.
    job.replace = request.newTarget ? quarnel::Replace::Never : quarnel::Replace::Allowed;
    return TJob(
        [request, job = std::move(job)](const quarnel::ProgressCallback &progress) {
            // The source is checked once more, the question may have stood a
            // while, and again once every frame is read.
            const quarnel::WrittenTarget written = quarnel::RunWriteJob(job, progress).front();
            // Frames of a stream measured by the sync distance are copied as
            // bytes: the count is the pieces'.
            std::int64_t frames = 0;
            for (const quarnel::WritePiece &piece : request.pieces)
                frames += std::int64_t{piece.count} * piece.repeats;
            return TSavedCut{frames, written.bytes, request.targetName, request.ontoSource};
        },
        [this](const TSavedCut &saved) { emit CutSaved(saved); },
        [this](const std::exception_ptr &error) {
            if (const auto fault = ErrorAs<quarnel::IoError>(error); fault && fault->isStale())
                emit SourceDamaged();
        });
}

TJob TTrimSession::SplitJob(const std::vector<quarnel::SplitPart> &parts, bool replaces)
{
    const auto count = static_cast<qint64>(parts.size());
    quarnel::WriteJob job =
        quarnel::SplitJob(m_source, parts, replaces ? quarnel::Replace::Allowed : quarnel::Replace::Never);
    return TJob(
        [job = std::move(job)](const quarnel::ProgressCallback &progress) { quarnel::RunWriteJob(job, progress); },
        [this, count] {
            emit Notice(
                (count == 1 ? TWindowText::tr("Saved %1 part.") : TWindowText::tr("Saved %1 parts.")).arg(count));
        });
}

TJob TTrimSession::CheckJob(const TSavedCut &saved)
{
    return TJob(
        [target = ToPath(saved.targetName)](const quarnel::ProgressCallback &progress) {
            quarnel::MeasureOptions options;
            options.legacy = quarnel::LegacyProbe::ScanFrameSize;
            options.full = true;
            quarnel::VerifyOptions verify;
            verify.keep = kListedRejections;
            verify.progress = progress;
            // A Matroska file's one track, as a stream's frames.
            const TOpenedFile written = OpenStreamOrTrack(target, std::nullopt, options);
            if (!written.source)
                throw quarnel::MediaError::NoDtsTrack({}, target);
            return quarnel::VerifyStream(*written.source, verify);
        },
        [this, targetName = saved.targetName](const quarnel::Verification &result) {
            if (result.passed()) {
                emit Notice(
                    TWindowText::tr("The saved file passed the check: its %1 frames decoded.").arg(result.frames));
                emit SavedFileChecked(true);
                return;
            }
            emit Notice(TWindowText::tr("The saved file failed the check."));
            QStringList lines;
            if (result.rejected > 0) {
                lines << TWindowText::tr("The decoder rejected %1 of the saved file's %2 frames:")
                             .arg(result.rejected)
                             .arg(result.frames);
                for (const quarnel::FrameRejection &rejection : result.firstRejected)
                    lines << TWindowText::tr("frame %1 at byte %2: %3")
                                 .arg(rejection.frame)
                                 .arg(rejection.offset)
                                 .arg(QString::fromStdString(rejection.message));
                const auto listed = static_cast<std::int64_t>(result.firstRejected.size());
                if (result.rejected > listed)
                    lines << TWindowText::tr("and %1 more").arg(result.rejected - listed);
            }
            if (result.damaged)
                lines << TWindowText::tr("The saved file holds damaged bytes or a partial frame.");
            emit CheckFailed(lines.join(u'\n'), targetName);
            emit SavedFileChecked(false);
        });
}
