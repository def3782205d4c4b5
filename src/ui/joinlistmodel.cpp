// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/joinlistmodel.h"

#include "media/trackstream.h"
#include "stream/frametime.h"
#include "ui/streamtexts.h"
#include "ui/trackopening.h"
#include "writing/delay.h"
#include "writing/joinrules.h"
#include "writing/seamless.h"
#include "writing/writejob.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <utility>

TJoinListModel::TJoinListModel(QObject *parent) : QAbstractTableModel(parent) { }

int TJoinListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: an index with a valid parent is a child, and no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TJoinListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TJoinListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &entry = row(index.row());
    // Each row's stream points into the index of that row's source, so it stays valid as long as
    // the row holds it.
    const quarnel::FrameIndex &stream = *entry.stream;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Number:
            // The number is the row's position from 1, worked out here and not stored; this is why
            // removing a row must refresh the numbers below it.
            return QString::number(index.row() + 1);
        case Path: {
            // A container's track: which one.
            const QString track = TTrackTexts::Summary(*entry.source);
            // The track's summary follows the path in brackets only when the summary is not empty.
            return track.isEmpty() ? entry.path : entry.path + QStringLiteral(" (") + track + u')';
        }
        case Size:
            return QString::number(stream.fileSize());
        case FrameSize:
            return QString::fromStdString(stream.frameSizeText());
        case Frames:
            return QString::number(stream.frameCount());
        case Duration:
            // The time code at the frame count marks where the stream ends, so it gives the
            // stream's whole length.
            return QString::fromStdString(quarnel::FrameTimeCode(stream, stream.frameCount()));
        case Repeats:
            return QString::number(entry.repeats);
        }
        return {};
    case Qt::ToolTipRole:
        // A stream measured by its sync words alone has nothing to add.
        if (const QString track = TTrackTexts::Summary(*entry.source); !track.isEmpty())
            return track + QStringLiteral("; ") + TStreamTexts::Summary(stream);
        // Any track summary comes first, then the stream's own summary. Without a track, an empty
        // string shows no tooltip.
        return stream.fromHeaders() ? TStreamTexts::Summary(stream) : QString();
    case Qt::TextAlignmentRole:
        if (index.column() == Repeats)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant TJoinListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(section == Repeats ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && section == Duration)
        return QCoreApplication::translate("TForm1",
                                           "Hours:minutes:seconds:milliseconds, and in brackets the "
                                           "picture within the second at 25 pictures a second");
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Number:
        return QCoreApplication::translate("TForm1", "序号");
    case Path:
        return QCoreApplication::translate("TForm1", "文件名称");
    case Size:
        return QCoreApplication::translate("TForm1", "文件大小");
    case FrameSize:
        return QCoreApplication::translate("TForm1", "样本大小");
    case Frames:
        return QCoreApplication::translate("TForm1", "样本");
    case Duration:
        return QCoreApplication::translate("TForm1", "时间");
    case Repeats:
        return QStringLiteral("#");
    }
    return {};
}

namespace {

// The aliasing constructor shares ownership of source but points at its index. The index pointer
// therefore keeps the whole source alive.
std::shared_ptr<const quarnel::FrameIndex> FramesOf(const std::shared_ptr<const quarnel::StreamSource> &source)
{
    return {source, &source->index()};
}

} // namespace

void TJoinListModel::Append(const QString &path, std::shared_ptr<const quarnel::StreamSource> source)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    // A new row is written once until its repeats are set.
    m_rows.push_back(Row{path, source, FramesOf(source), 1});
    endInsertRows();
}

void TJoinListModel::Remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // The numbers below it go down by one.
    if (row < rowCount())
        emit dataChanged(index(row, Number), index(rowCount() - 1, Number));
}

void TJoinListModel::Clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

bool TJoinListModel::Move(int row, int delta)
{
    const int other = row + delta;
    // For example, row 0 with delta -1 gives other -1 and returns false.
    if (delta == 0 || row < 0 || row >= rowCount() || other < 0 || other >= rowCount())
        return false;
    std::swap(m_rows[static_cast<std::size_t>(row)], m_rows[static_cast<std::size_t>(other)]);
    const int upper = std::min(row, other);
    // The two rows swap their contents and no rows move, so only a dataChanged covering the upper
    // row and the one after it is sent. The page passes a delta of -1 or +1.
    emit dataChanged(index(upper, 0), index(upper + 1, ColumnCount - 1));
    return true;
}

void TJoinListModel::SetRepeats(int row, int repeats)
{
    // Setting the count a row already has emits no signal.
    if (row < 0 || row >= rowCount() || m_rows[static_cast<std::size_t>(row)].repeats == repeats)
        return;
    m_rows[static_cast<std::size_t>(row)].repeats = repeats;
    emit dataChanged(index(row, Repeats), index(row, Repeats));
}

void TJoinListModel::SetStream(int row, std::shared_ptr<const quarnel::StreamSource> source)
{
    if (row < 0 || row >= rowCount())
        return;
    // The index pointer must be taken from source before source is moved into the row, since the
    // move leaves the argument empty.
    m_rows[static_cast<std::size_t>(row)].stream = FramesOf(source);
    m_rows[static_cast<std::size_t>(row)].source = std::move(source);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

std::int64_t TJoinListModel::TotalFrames() const
{
    std::int64_t total = 0;
    for (const Row &entry : m_rows)
        total += std::int64_t{entry.stream->frameCount()} * entry.repeats;
    return total;
}

std::int64_t TJoinListModel::TotalBytes() const
{
    // Only whole frames are written from a stream measured by its headers.
    std::int64_t total = 0;
    for (const Row &entry : m_rows) {
        const quarnel::FrameIndex &stream = *entry.stream;
        // With headers, the bytes of frames 0 up to the frame count are counted. Otherwise the
        // whole file size is counted.
        const std::int64_t bytes = stream.fromHeaders() ? stream.rangeBytes(0, stream.frameCount()) : stream.fileSize();
        total += bytes * entry.repeats;
    }
    return total;
}

double TJoinListModel::TotalSeconds() const
{
    double total = 0;
    for (const Row &entry : m_rows)
        total += entry.stream->duration() * entry.repeats;
    return total;
}

QString TJoinListModel::TotalTimeCode() const
{
    // The pointers refer to the rows' indexes and are used only during this call.
    std::vector<quarnel::RepeatedStream> streams;
    for (const Row &entry : m_rows)
        streams.push_back({entry.stream.get(), entry.repeats});
    return QString::fromStdString(quarnel::JoinedTimeCode(streams));
}

std::vector<quarnel::JoinEntry> TJoinListModel::Entries() const
{
    std::vector<quarnel::JoinEntry> entries;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row &entry = m_rows[i];
        // QFile::encodeName gives the path in the bytes the file system expects.
        entries.push_back(quarnel::MakeJoinEntry(static_cast<int>(i + 1), QFile::encodeName(entry.path).toStdString(),
                                                 *entry.stream));
        // The writer takes the repeat count as text.
        entries.back().RepeatCount = std::to_string(entry.repeats);
    }
    return entries;
}

TJoinListModel::SaveWork TJoinListModel::Save(const std::filesystem::path &target, quarnel::Replace replace,
                                              bool coreOnly, bool seamless) const
{
    quarnel::WriteJob job;
    job.targets.push_back({target, {}});
    std::vector<quarnel::SeamlessInput> inputs;
    for (const Row &row : m_rows) {
        // A row repeated zero times adds no piece but is still handed to the seamless planner.
        if (row.repeats > 0)
            job.targets.front().pieces.push_back({row.source, 0, quarnel::WritePiece::kAllFrames, row.repeats});
        inputs.push_back({row.source, row.repeats});
    }
    job.format.coreOnly = coreOnly;
    job.replace = replace;
    // The job and inputs are captured by value, and the rows' shared sources keep their streams
    // alive. The worker therefore writes the list as it stood when Save was called, whatever the
    // page does to the rows later. The lambda is mutable because the seamless plan replaces the
    // job's pieces.
    return [job = std::move(job), inputs = std::move(inputs),
            seamless](const quarnel::ProgressCallback &progress) mutable -> Saved {
        Saved saved;
        if (seamless) {
            // Seams are found by reading the streams' ends: here, not in the window's thread.
            quarnel::SeamlessJoin join = quarnel::PlanSeamlessJoin(inputs, {}, quarnel::TrackGapMilliseconds);
            // The plan's pieces take the place of the per-row pieces built above.
            job.targets.front().pieces = std::move(join.pieces);
            saved.seams = quarnel::SeamMessages(join, inputs);
            // Any note about core-only silence is added after the seam messages.
            if (const auto note = quarnel::CoreOnlySilence(job))
                saved.seams.push_back(*note);
        }
        // The job has the one target, so the first result is the only one.
        const quarnel::WrittenTarget written = quarnel::RunWriteJob(job, progress).front();
        saved.frames = written.frames;
        saved.bytes = written.bytes;
        return saved;
    };
}
