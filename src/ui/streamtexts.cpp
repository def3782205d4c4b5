#include "ui/streamtexts.h"

#include "stream/frameindex.h"
#include "writing/joinrules.h"

#include <QStringList>

#include <algorithm>

namespace {

QString Number(std::int64_t value)
{
    return QString::number(static_cast<qint64>(value));
}

} // namespace

QString TStreamTexts::Summary(const quarnel::FrameIndex &index)
{
    // The parts that carry no words (rates, "5.1") come from the library as
    // they stand; the words are said here.
    const quarnel::StreamSummary summary = index.summary();
    QString text = QString::fromStdString(summary.format);
    const QString frames = (index.frameCount() == 1 ? tr("%1 frame") : tr("%1 frames")).arg(index.frameCount());
    const auto identity = index.identity();
    if (!summary.fullChannels.empty() && identity) {
        // More than its core: the full stream's figures, the core's beside them.
        text += u' ' + ChannelsText(identity->channels);
        if (identity->bitsPerSample > 0)
            text += QStringLiteral(" · ") + tr("%1-bit").arg(identity->bitsPerSample);
        text += QStringLiteral(" · ") + RateText(identity->sampleRate);
        QString core = tr("core %1").arg(ChannelsText(summary.channels));
        if (!summary.bitRate.empty())
            core += QStringLiteral(" · ") + QString::fromStdString(summary.bitRate);
        text += QStringLiteral(" (") + core + QStringLiteral(") · ") + frames;
    } else {
        if (const auto channels = index.channels())
            text += u' ' + ChannelsText(*channels);
        QStringList parts{QString::fromStdString(summary.sampleRate), QString::fromStdString(summary.bitRate), frames};
        parts.removeAll(QString());
        for (const QString &part : std::as_const(parts))
            text += QStringLiteral(" · ") + part;
    }

    QStringList notes;
    // The profile names the extension where it is a DTS-HD one.
    if (index.hasExtension() && !summary.format.starts_with("DTS-HD"))
        notes.append(QStringLiteral("DTS-HD"));
    if (index.sizesVary())
        notes.append(tr("frame sizes vary"));
    if (index.paddedTo() > 0)
        notes.append(tr("frames padded to %1 bytes").arg(Number(index.paddedTo())));
    if (index.wav())
        notes.append(tr("in a WAV file"));
    if (index.packing() != quarnel::Packing::Be16)
        notes.append(PackingText(index.packing()));
    const std::size_t named = std::min(index.problems().size(), quarnel::StreamSummary::kNamedProblems);
    for (std::size_t i = 0; i < named; ++i)
        notes.append(Problem(index.problems()[i]));
    const std::int64_t more = index.problemCount() - static_cast<std::int64_t>(named);
    if (more > 0)
        notes.append((more == 1 ? tr("%1 more problem") : tr("%1 more problems")).arg(Number(more)));
    if (!notes.isEmpty())
        text += QStringLiteral(" · ") + List(notes);
    return text;
}

QString TStreamTexts::Problem(const quarnel::StreamProblem &problem)
{
    using quarnel::ProblemKind;
    const QString from = QString::fromStdString(problem.from);
    const QString to = QString::fromStdString(problem.to);
    const QString offset = Number(problem.offset);
    switch (problem.kind) {
    case ProblemKind::BytesBeforeFirstFrame:
        return (problem.bytes == 1 ? tr("%1 byte before the first frame") : tr("%1 bytes before the first frame"))
            .arg(Number(problem.bytes));
    case ProblemKind::DamagedFrame:
        return tr("damaged frame at byte %1").arg(offset);
    case ProblemKind::PartialFrame:
        return tr("partial frame at byte %1").arg(offset);
    case ProblemKind::SampleRateChange:
        return tr("sample rate changes from %1 to %2 at byte %3").arg(from, to, offset);
    case ProblemKind::ChannelChange:
        return tr("channels change from %1 to %2 at byte %3")
            .arg(ChannelsText(problem.from), ChannelsText(problem.to), offset);
    case ProblemKind::PackingChange:
        return tr("packing changes from %1 to %2 at byte %3")
            .arg(PackingText(problem.from), PackingText(problem.to), offset);
    }
    return QString::fromStdString(problem.text());
}

QString TStreamTexts::Difference(const quarnel::JoinDifference &difference)
{
    // In the order the library names them.
    QStringList parts;
    if (difference.packing)
        parts.append(tr("packings differ (%1 and %2)")
                         .arg(PackingText(difference.packings.first), PackingText(difference.packings.second)));
    if (difference.sampleRate)
        parts.append(tr("sample rates differ (%1 and %2)")
                         .arg(RateText(difference.sampleRates.first), RateText(difference.sampleRates.second)));
    if (difference.channels)
        parts.append(tr("channels differ (%1 and %2)")
                         .arg(ChannelsText(difference.channelArrangements.first),
                              ChannelsText(difference.channelArrangements.second)));
    if (difference.profile)
        parts.append(tr("profiles differ (%1 and %2)")
                         .arg(QString::fromStdString(difference.profiles.first),
                              QString::fromStdString(difference.profiles.second)));
    return List(parts);
}

QString TStreamTexts::PackingText(quarnel::Packing packing)
{
    switch (packing) {
    case quarnel::Packing::Be16:
        return tr("16-bit big-endian");
    case quarnel::Packing::Le16:
        return tr("16-bit little-endian");
    case quarnel::Packing::Be14:
        return tr("14-bit big-endian");
    case quarnel::Packing::Le14:
        return tr("14-bit little-endian");
    }
    const std::string_view name = quarnel::PackingName(packing);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString TStreamTexts::PackingText(const std::string &name)
{
    for (const quarnel::Packing packing : quarnel::kPackings) {
        if (quarnel::PackingName(packing) == name)
            return PackingText(packing);
    }
    return QString::fromStdString(name);
}

QString TStreamTexts::ChannelsText(const std::string &channels)
{
    return channels == "user-defined" ? tr("user-defined") : QString::fromStdString(channels);
}

QString TStreamTexts::RateText(int rate)
{
    return QStringLiteral("%1 Hz").arg(rate);
}

QString TStreamTexts::List(const QStringList &parts)
{
    return parts.join(tr(", ", "between the items of a list"));
}
