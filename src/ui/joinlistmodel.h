// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stream/frameindex.h"
#include "stream/messages.h"
#include "stream/progress.h"
#include "stream/streamsource.h"
#include "writing/joinentry.h"
#include "writing/safeoutput.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

// The join list: the streams to join in their order, each with its measured
// frames and how many times it is written in a row. The texts are for the
// view only; order, repeats and totals are the rows' own.
class TJoinListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Number,
        Path,
        Size,
        FrameSize,
        Frames,
        Duration,
        Repeats,
        ColumnCount
    };

    struct Row
    {
        QString path;
        std::shared_ptr<const quarnel::StreamSource> source; // as opened and measured
        std::shared_ptr<const quarnel::FrameIndex> stream;   // its frames
        int repeats = 1;
    };

    explicit TJoinListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const Row &row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const std::vector<Row> &rows() const { return m_rows; }

    void Append(const QString &path, std::shared_ptr<const quarnel::StreamSource> source);
    void Remove(int row);
    void Clear();
    // Exchanges the row with the one delta rows away (a selection stays
    // where it is); false when there is none.
    bool Move(int row, int delta);
    void SetRepeats(int row, int repeats);
    void SetStream(int row, std::shared_ptr<const quarnel::StreamSource> source);

    // What the join writes: frames, bytes and seconds of every row times its
    // repeats.
    std::int64_t TotalFrames() const;
    std::int64_t TotalBytes() const;
    double TotalSeconds() const;
    // Those seconds as a time code, from exact sample counts where every row
    // plays at one rate, as the rows show their own.
    QString TotalTimeCode() const;

    // The rows as the writer takes them, numbered from 1.
    std::vector<quarnel::JoinEntry> Entries() const;

    // What a save wrote, and what it did at each seam of a seamless join.
    struct Saved
    {
        std::int64_t frames = 0;
        std::int64_t bytes = 0;
        std::vector<quarnel::Message> seams;
    };

    // The join of the rows as they stand, for a worker thread to write into
    // target: every row's frames as each file was measured, each as often as
    // it is repeated, as they are or their cores only; seamless, the frames
    // that repeat across a seam written once and a gap the tracks' times
    // tell filled with silence. Where a copy finds a file other than
    // measured, it fails with an IoError naming that file.
    using SaveWork = std::function<Saved(const quarnel::ProgressCallback &progress)>;
    SaveWork Save(const std::filesystem::path &target, quarnel::Replace replace, bool coreOnly,
                  bool seamless = false) const;

private:
    std::vector<Row> m_rows;
};
