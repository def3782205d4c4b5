// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trimsession.h"

#include "audio/verification.h"
#include "stream/extended.h"
#include "stream/file.h"
#include "stream/frametime.h"
#include "stream/handybits.h"
#include "stream/ioerror.h"
#include "stream/position.h"
#include "ui/formhelpers.h"
#include "ui/streamtexts.h"
#include "ui/windowtext.h"
#include "writing/extract.h"
#include "writing/framecopy.h"
#include "writing/joinrules.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

using formhelpers::Decimal;
using formhelpers::ToPath;

namespace {

// Unless the source is still the file that was measured, a cut would not
// hold the frames the page promises.
void CheckUnchanged(const std::filesystem::path &source, const TFileStamp &stamp)
{
    if (TFileStamp::Of(source) != stamp)
        throw quarnel::IoError::SourceChanged(source);
}

} // namespace

TTrimSession::TTrimSession(QObject *parent) : QObject(parent) { }

std::filesystem::path TTrimSession::SourcePath() const
{
    return ToPath(m_sourceName);
}

void TTrimSession::CheckSource() const
{
    CheckUnchanged(SourcePath(), m_stamp);
}

QString TTrimSession::Summary() const
{
    // A stream measured by its sync words alone has nothing to tell.
    const bool known = m_index && m_index->fromHeaders();
    return known ? TStreamTexts::Summary(*m_index) : QString();
}

QString TTrimSession::SourceFrameSizeText() const
{
    return m_index ? QString::fromStdString(m_index->frameSizeText()) : QString();
}

std::int64_t TTrimSession::TargetSize() const
{
    if (m_index && m_index->fromHeaders())
        return m_index->rangeBytes(m_selection.first, m_selection.count);
    return std::int64_t{m_selection.count} * m_info.FrameSize;
}

QString TTrimSession::TargetFrameSizeText() const
{
    if (m_index && m_index->fromHeaders())
        return QString::fromStdString(m_index->frameSizeText(m_selection.first, m_selection.count));
    return Decimal(TargetFrameSize());
}

void TTrimSession::SetSelection(TFrameSelection selection)
{
    const TFrameSelection before = std::exchange(m_selection, selection);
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

QString TTrimSession::TypedTime(std::int32_t frame) const
{
    // The boxes may still hold the last stream's frames for a moment.
    return m_index ? QString::fromStdString(quarnel::FrameTypedTime(*m_index, frame)) : QString();
}

std::optional<std::int32_t> TTrimSession::FrameAtTypedTime(const QString &text) const
{
    if (!m_index)
        return std::nullopt;
    const auto position = quarnel::ParsePosition(text.trimmed().toStdString());
    // A number alone is seconds here.
    std::optional<double> seconds;
    if (position && position->isTime)
        seconds = position->seconds;
    else if (position && position->frame >= 0)
        seconds = static_cast<double>(position->frame);
    if (!seconds)
        return std::nullopt;
    return m_index->frameAtOrAfter(*seconds);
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
        const QFileInfo source(m_sourceName);
        return source.absolutePath() + u'/' + source.completeBaseName() + QStringLiteral("-cut") + suffix;
    }
    // The name chosen, its suffix following the choice of a WAV file or a stream.
    const QFileInfo target(m_targetName);
    if (m_targetChosen && u'.' + target.suffix() != suffix
        && (target.suffix() == QStringLiteral("dts") || target.suffix() == QStringLiteral("wav")))
        return target.absolutePath() + u'/' + target.completeBaseName() + suffix;
    return {};
}

void TTrimSession::SetSaveChoices(const TSaveChoices &choices)
{
    m_saveChoices = choices;
}

TJob TTrimSession::MeasureJob(const QString &fileName, bool full)
{
    return TJob(
        [fileName, full](const quarnel::ProgressCallback &progress) {
            TMeasuredSource measured;
            measured.fileName = fileName;
            const std::filesystem::path path = ToPath(fileName);
            if (!quarnel::FileExists(path))
                return measured;
            // Taken first: a file changed while it is measured is stale.
            measured.stamp = TFileStamp::Of(path);
            quarnel::MeasureOptions options;
            options.legacy = quarnel::LegacyProbe::ScanFrameSize;
            options.full = full;
            options.progress = progress;
            try {
                measured.index =
                    std::make_shared<const quarnel::FrameIndex>(quarnel::FrameIndex::Measure(path, options));
            } catch (const quarnel::IoError &error) {
                if (error.kind() != quarnel::IoErrorKind::ReadBeyondEnd)
                    throw;
                measured.noStream = true;
                return measured;
            }
            measured.exists = true;
            return measured;
        },
        [this](const TMeasuredSource &measured) { SetSource(measured); });
}

void TTrimSession::SetSource(const TMeasuredSource &measured)
{
    if (measured.noStream) {
        emit Problem(TWindowText::tr("Read beyond end of file.") + u'\n'
                         + TWindowText::tr("No DTS frame was found in it: no valid frame header, and no two sync "
                                           "words to measure frames by."),
                     measured.fileName);
        return;
    }
    m_sourceName = measured.fileName;
    emit SourceNamed();
    if (!measured.exists)
        return;
    m_stamp = measured.stamp;
    m_index = measured.index;
    m_info = m_index->streamInfo();
    m_secondsPerFrame = quarnel::ExtendedQuotient(m_info.Duration, m_info.Frames);
    m_targetChosen = false;
    m_selection = {0, m_info.Frames};
    emit SourceChanged();
}

TCutRequest TTrimSession::CutRequest() const
{
    TCutRequest request;
    request.source = SourcePath();
    request.stamp = m_stamp;
    request.index = m_index;
    request.selection = m_selection;
    request.bytes = TargetSize();
    request.targetName = m_targetName;
    request.target = ToPath(m_targetName);
    CheckSource();
    // Frames written other than as they are go through the rewrite, which
    // refuses a stream a DTS CD can't hold before anything is asked.
    if (m_saveChoices.Rewrites())
        request.format = m_saveChoices.Format(*m_index, request.source);
    std::error_code ignored;
    request.ontoSource = std::filesystem::equivalent(request.source, request.target, ignored);
    request.newTarget = !std::filesystem::exists(request.target, ignored);
    return request;
}

TJob TTrimSession::SaveJob(const TCutRequest &request)
{
    return TJob(
        [request](const quarnel::ProgressCallback &progress) {
            // Once more: the question may have stood a while.
            CheckUnchanged(request.source, request.stamp);
            // A target that did not exist when asked is never put in place
            // of a file that appeared meanwhile.
            const quarnel::Replace replace = request.newTarget ? quarnel::Replace::Never : quarnel::Replace::Allowed;
            const TFrameSelection &selection = request.selection;
            if (request.format) {
                const quarnel::FramePiece piece{request.index.get(), request.source, selection.first, selection.count,
                                                1};
                quarnel::WriteFrames(request.target, {&piece, 1}, *request.format, progress, replace);
            } else {
                quarnel::ExtractFrameRange(*request.index, request.source, request.target, selection.first,
                                           selection.count, progress, replace);
            }
            // A rewrite is as large as what it wrote.
            const std::int64_t bytes = request.format ? QFileInfo(request.targetName).size() : request.bytes;
            return TSavedCut{selection.count, bytes, request.targetName, request.ontoSource};
        },
        [this](const TSavedCut &saved) { emit CutSaved(saved); },
        [this](const std::exception_ptr &error) {
            if (ErrorAs<quarnel::FrameCheckError>(error))
                emit SourceDamaged();
        });
}

TJob TTrimSession::SplitJob(const std::vector<quarnel::SplitPart> &parts, bool replaces)
{
    const auto count = static_cast<qint64>(parts.size());
    return TJob(
        [source = SourcePath(), index = m_index, stamp = m_stamp, parts,
         replaces](const quarnel::ProgressCallback &progress) {
            CheckUnchanged(source, stamp);
            quarnel::WriteSplit(*index, source, parts, progress,
                                replaces ? quarnel::Replace::Allowed : quarnel::Replace::Never);
        },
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
            const auto index = quarnel::FrameIndex::Measure(target, options);
            return quarnel::VerifyStream(target, index, progress);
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
            if (!result.rejected.empty()) {
                lines << TWindowText::tr("The decoder rejected %1 of the saved file's %2 frames:")
                             .arg(result.rejected.size())
                             .arg(result.frames);
                constexpr std::size_t kListed = 10;
                for (std::size_t i = 0; i < std::min(result.rejected.size(), kListed); ++i)
                    lines << TWindowText::tr("frame %1 at byte %2")
                                 .arg(result.rejected[i].frame)
                                 .arg(result.rejected[i].offset);
                if (result.rejected.size() > kListed)
                    lines << TWindowText::tr("and %1 more").arg(result.rejected.size() - kListed);
            }
            if (result.damaged)
                lines << TWindowText::tr("The saved file holds damaged bytes or a partial frame.");
            emit Problem(lines.join(u'\n'), targetName);
            emit SavedFileChecked(false);
        });
}
