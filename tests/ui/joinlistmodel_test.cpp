// SPDX-License-Identifier: GPL-3.0-or-later
// The join list's model on its own, without a window.
#include "support/tempdir.h"

#include "stream/frameindex.h"
#include "stream/handybits.h"
#include "stream/streamsource.h"
#include "ui/joinlistmodel.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

std::shared_ptr<const quarnel::StreamSource> Stream(const char *name)
{
    return quarnel::StreamSource::Open(SamplePath(name));
}

// A stream measured by its sync words: frames of 100 bytes.
std::shared_ptr<const quarnel::StreamSource> Legacy(int frames)
{
    return std::make_shared<const quarnel::StreamSource>(
        "legacy.dts", std::make_unique<quarnel::MemorySource>(std::span<const unsigned char>()),
        quarnel::FrameIndex::FromStreamInfo(quarnel::MeasureStream(frames * 100, 100)), quarnel::FileIdentity());
}

} // namespace

class JoinListModelTest : public QObject
{
    Q_OBJECT

private:
    static QStringList Column(const TJoinListModel &model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.append(model.index(row, column).data().toString());
        return texts;
    }

private slots:
    void orderRepeatsMovesAndRemoval()
    {
        TJoinListModel model;
        model.Append(QStringLiteral("a.dts"), Legacy(10));
        model.Append(QStringLiteral("b.dts"), Legacy(20));
        model.Append(QStringLiteral("c.dts"), Stream("tone-stereo-768k.dts"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 7);
        QCOMPARE(Column(model, TJoinListModel::Number), (QStringList{"1", "2", "3"}));
        QCOMPARE(Column(model, TJoinListModel::Repeats), (QStringList{"1", "1", "1"}));
        QCOMPARE(Column(model, TJoinListModel::Frames), (QStringList{"10", "20", "188"}));
        QCOMPARE(model.index(2, TJoinListModel::Duration).data().toString(), QStringLiteral("000:00:02:005 (00)"));
        // The summary of a stream whose headers were read; none otherwise.
        QVERIFY(model.index(2, TJoinListModel::Path).data(Qt::ToolTipRole).toString().startsWith("DTS 2.0"));
        QVERIFY(model.index(0, TJoinListModel::Path).data(Qt::ToolTipRole).toString().isEmpty());

        model.SetRepeats(1, 3);
        QVERIFY(model.Move(2, -1));  // c above b
        QVERIFY(!model.Move(0, -1)); // nothing above the first
        QVERIFY(!model.Move(2, +1)); // nor below the last
        QCOMPARE(Column(model, TJoinListModel::Path), (QStringList{"a.dts", "c.dts", "b.dts"}));
        QCOMPARE(Column(model, TJoinListModel::Number), (QStringList{"1", "2", "3"}));
        QCOMPARE(Column(model, TJoinListModel::Repeats), (QStringList{"1", "1", "3"}));

        const std::vector<quarnel::JoinEntry> entries = model.Entries();
        QCOMPARE(entries.size(), std::size_t{3});
        QCOMPARE(entries[2].Path, std::string("b.dts"));
        QCOMPARE(entries[2].RepeatCount, std::string("3"));
        QCOMPARE(entries[2].Number, std::string("3"));

        model.Remove(0);
        QCOMPARE(Column(model, TJoinListModel::Path), (QStringList{"c.dts", "b.dts"}));
        QCOMPARE(Column(model, TJoinListModel::Number), (QStringList{"1", "2"}));
        model.Clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void totalsCountEachRepeat()
    {
        TJoinListModel model;
        model.Append(QStringLiteral("a.dts"), Legacy(10));
        model.Append(QStringLiteral("c.dts"), Stream("tone-stereo-768k.dts"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.SetRepeats(0, 4);
        model.SetRepeats(0, 4); // no change, no signal
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.TotalFrames(), 4 * 10 + 188);
        QCOMPARE(model.TotalBytes(), 4 * 1000 + 188 * 1024);
        QCOMPARE(model.TotalSeconds(), 4 * (10 / 93.75) + 188 * 512 / 48000.0);
        // 228 frames of 512 samples at 48 kHz, counted exactly.
        QCOMPARE(model.TotalTimeCode(), QStringLiteral("000:00:02:432 (10)"));
    }
};

QTEST_GUILESS_MAIN(JoinListModelTest)
#include "joinlistmodel_test.moc"
