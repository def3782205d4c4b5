#include "stream/handybits.h"
#include "stream/streamsource.h"
#include "ui/joinlistmodel.h"
#include "ui/joinpage.h"
#include "ui/main.h"
#include "ui/spinedit.h"
#include "ui/trimpage.h"

#include "support/dragdrop.h"
#include "support/formchild.h"
#include "support/jobwait.h"
#include "support/listcell.h"
#include "support/modalanswer.h"
#include "support/statuslog.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A file's bytes that are not there until the window's job has been asked
// to stop: a save reading them waits until then, and goes on to find that
// it is cancelled.
class HeldBack : public quarnel::ByteSource
{
public:
    HeldBack(const std::filesystem::path &path, const TJobRunner *jobs)
        : m_file(path)
        , m_bytes(m_file)
        , m_jobs(jobs) { }

    std::int64_t size() const override { return m_bytes.size(); }
    const std::filesystem::path &path() const override { return m_bytes.path(); }
    std::size_t readAt(std::int64_t offset, unsigned char *into, std::size_t count) override
    {
        while (!m_jobs->IsCancelling())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_bytes.readAt(offset, into, count);
    }

private:
    quarnel::InputFile m_file;
    quarnel::FileSource m_bytes;
    const TJobRunner *m_jobs;
};

} // namespace

class JoinPageTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<TForm1> m_form;

    template <class T = QWidget>
    T *get(const char *name) const
    {
        return FormChild<T>(m_form.get(), name);
    }

    QTableView *lv1() const { return get<QTableView>("lv1"); }
    QString fullName() const { return get<QLabel>("fullnamelabel")->text(); }
    TSpinEdit *repeatfield() const { return get<TSpinEdit>("repeatfield"); }
    QString status() const { return get<QStatusBar>("sb1")->currentMessage(); }
    bool busyCursor() const { return QApplication::overrideCursor() != nullptr; }

    // Clicks and waits for the job the click started, if any.
    void click(const char *button)
    {
        QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton);
        QVERIFY(WaitForJobs(m_form.get()));
    }

    QString write(const char *name, const std::string &bytes) const { return Name(m_dir->write(name, bytes)); }

    // Streams of distinct contents: frame size 10 + i, 5 + i frames.
    QStringList writeStreams(int count) const
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(write(qPrintable(QStringLiteral("%1.dts").arg(i + 1, 2, 10, QLatin1Char('0'))),
                               MakeStream(5 + i, 10 + i)));
        return names;
    }

    // The window gets the keyboard back, as it does from the window manager
    // when a dialog closes: the offscreen platform leaves it with the dialog.
    bool activate()
    {
        QApplication::setActiveWindow(m_form.get());
        return QTest::qWaitForWindowActive(m_form.get());
    }

    // Chooses the files in opd2 with c_Add; false when no such dialog showed.
    bool add(const QStringList &fileNames)
    {
        const auto answer = modal::ChooseFiles(fileNames);
        click("c_Add");
        return answer->answered() && answer->seen().title == QStringLiteral("打开DTS文件") && activate();
    }

    // Names the target in savd1 with c_Save; false when no such dialog showed.
    bool save(const QString &fileName)
    {
        const auto answer = modal::ChooseFile(fileName);
        click("c_Save");
        return answer->answered() && answer->seen().title == QStringLiteral("目标文件名称");
    }

    void clickRow(int row)
    {
        const QModelIndex item = lv1()->model()->index(row, 1);
        lv1()->scrollTo(item);
        QTest::mouseClick(lv1()->viewport(), Qt::LeftButton, {}, lv1()->visualRect(item).center());
    }

    // Gives the row a repeat count as a user would: select it, type the
    // count, press 确定.
    void setRepeat(int row, const QString &count)
    {
        clickRow(row);
        repeatfield()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(repeatfield(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(repeatfield(), count);
        click("EnterRepeatBut");
    }

    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < lv1()->model()->rowCount(); ++row)
            texts.append(Cell(lv1(), row, column));
        return texts;
    }

    std::optional<int> selectedRow() const
    {
        const QModelIndexList rows = lv1()->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().row();
    }

    // The page's controls that can be used: enabled buttons and a shown RepeatBox.
    QStringList usable() const
    {
        QStringList names;
        for (const char *name : {"c_Clear", "c_Add", "c_Delete", "MoveUpBut", "MoveDownBut"}) {
            if (get<QPushButton>(name)->isEnabled())
                names.append(QLatin1String(name));
        }
        if (get<QGroupBox>("RepeatBox")->isVisibleTo(get("GroupBox4")))
            names.append(QStringLiteral("RepeatBox"));
        if (get<QPushButton>("c_Save")->isEnabled())
            names.append(QStringLiteral("c_Save"));
        return names;
    }

    // A row count that agrees with FileCount and numbers 1 to FileCount.
    void verifyNumbered(int count)
    {
        QCOMPARE(m_form->JoinPage()->Model()->rowCount(), count);
        QCOMPARE(lv1()->model()->rowCount(), count);
        QStringList numbers;
        for (int i = 1; i <= count; ++i)
            numbers.append(QString::number(i));
        QCOMPARE(column(0), numbers);
    }

    // The error box the next click shows; check its text after the click.
    static std::unique_ptr<modal::Answer> expectError() { return modal::Press(QMessageBox::Ok); }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(activate());
        auto *tabs = get<QTabBar>("qt_tabwidget_tabbar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(get("TabSheet2")->isVisible());
    }

    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
        modal::VerifyNoneUnexpected();
        QVERIFY(!busyCursor());
    }

    void addsStreamsAndSkipsOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("middle");
        QTest::newRow("first byte not 0x7F") << QByteArray::fromStdString("\x7E" + MakeStream(4, 10).substr(1));
        // The second sync word ends at the last byte: not found.
        QTest::newRow("no second sync word") << QByteArray::fromStdString(MakeStream(2, 10).substr(0, 14));
    }

    void addsStreamsAndSkipsOtherFiles()
    {
        QFETCH(QByteArray, middle);
        const QString sample = Name(SamplePath("tone-stereo-768k.dts"));
        const QString other = write("other.dts", MakeStream(375, 20, 7));
        QVERIFY(add({sample, write("middle.dts", middle.toStdString()), other}));

        verifyNumbered(2);
        QCOMPARE(column(1), (QStringList{sample, other}));
        QCOMPARE(column(2), (QStringList{"192512", "7507"}));
        QCOMPARE(column(3), (QStringList{"1024", "20"}));
        QCOMPARE(column(4), (QStringList{"188", "375"}));
        QCOMPARE(column(5), (QStringList{"000:00:02:005 (00)", "000:00:04:000 (00)"}));
        QCOMPARE(column(6), (QStringList{"1", "1"}));
        QCOMPARE(CellData(lv1(), 0, 6, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(!selectedRow());
        QCOMPARE(usable(), (QStringList{"c_Clear", "c_Add", "c_Save"}));
    }

    // Files that hold no stream are left out, named with why, and the list's
    // totals show beneath it.
    void filesLeftOutAreNamed()
    {
        const QStringList files = writeStreams(2);
        const QString text = write("notes.txt", "not a stream");
        const QString single = write("single.dts", MakeStream(1, 100));
        QVERIFY(add({files[0], text, files[1], single}));
        verifyNumbered(2);
        QCOMPARE(status(),
                 QStringLiteral("Left out, as they hold no stream: notes.txt (Not a DTS stream: no frame header in "
                                "its first 64 KiB, and its first byte is not 0x7F), single.dts (Not a DTS stream: "
                                "there is no second sync word, so no frame size)"));
        // 5 frames of 10 bytes and 6 of 11; then the first twice.
        QCOMPARE(get<QLabel>("totalslabel")->text(),
                 QStringLiteral("Joined: 11 frames\n116 bytes\n")
                     + QString::fromStdString(quarnel::FormatTimeCode(11 / 93.75)));
        setRepeat(0, "2");
        QVERIFY(get<QLabel>("totalslabel")->text().startsWith(QStringLiteral("Joined: 16 frames\n166 bytes")));
        click("c_Clear");
        QCOMPARE(get<QLabel>("totalslabel")->text(), QString());
        QCOMPARE(fullName(), QString());
    }

    // The keyboard: Enter applies a repeat count, Delete removes the row.
    void keyboard()
    {
        const QStringList files = writeStreams(3);
        QVERIFY(add(files));
        QVERIFY(activate());
        clickRow(1);
        repeatfield()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(repeatfield(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(repeatfield(), "4");
        QTest::keyClick(repeatfield(), Qt::Key_Return);
        QCOMPARE(column(6), (QStringList{"1", "4", "1"}));
        lv1()->setFocus();
        QTest::keyClick(lv1(), Qt::Key_Delete);
        verifyNumbered(2);
        QCOMPARE(column(1), (QStringList{files[0], files[2]}));
    }

    void droppedFilesAreAddedInTheirOrder()
    {
        const QStringList files = writeStreams(2);
        const QString other = write("other.dts", "not a stream");
        QVERIFY(add({files[0]}));
        const DragOutcome outcome = DragFiles(lv1()->viewport(), {files[1], other, files[0]});
        QVERIFY(outcome.accepted && outcome.dropped);
        QVERIFY(WaitForJobs(m_form.get()));

        // As the add button does: appended, numbered on, others left out.
        verifyNumbered(3);
        QCOMPARE(column(1), (QStringList{files[0], files[1], files[0]}));
        QCOMPARE(column(4), (QStringList{"5", "6", "5"}));
        QCOMPARE(usable(), (QStringList{"c_Clear", "c_Add", "c_Save"}));
    }

    void noDropWhileAJobRuns()
    {
        const QStringList files = writeStreams(1);
        std::atomic<bool> release{false};
        m_form->RunJob(QString(), nullptr, [&release](const quarnel::ProgressCallback &) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        const DragOutcome outcome = DragFiles(lv1()->viewport(), files, true, true);
        release = true;
        QVERIFY(WaitForJobs(m_form.get()));
        QVERIFY(!outcome.accepted && !outcome.dropped);
        verifyNumbered(0);

        // Afterwards the list takes drops again.
        QVERIFY(DragFiles(lv1()->viewport(), files).dropped);
        QVERIFY(WaitForJobs(m_form.get()));
        verifyNumbered(1);
    }

    void sameFileTwiceAndNumbersGoOn()
    {
        const QStringList files = writeStreams(2);
        QVERIFY(add({files[0]}));
        QVERIFY(add({files[0]}));
        verifyNumbered(2);
        QCOMPARE(column(1), (QStringList{files[0], files[0]}));

        QVERIFY(add({files[1]}));
        verifyNumbered(3);
        QCOMPARE(column(1), (QStringList{files[0], files[0], files[1]}));
    }

    void cancelledDialogsChangeNothing()
    {
        auto cancel = modal::Cancel();
        click("c_Add");
        QVERIFY(cancel->answered());
        verifyNumbered(0);
        QCOMPARE(usable(), QStringList{"c_Add"});

        QVERIFY(add(writeStreams(1)));
        cancel = modal::Cancel();
        click("c_Save");
        QVERIFY(cancel->answered());
        QCOMPARE(QDir(Name(m_dir->path())).entryList(QDir::Files), QStringList{"01.dts"});
        QCOMPARE(status(), QStringLiteral("准备就绪..."));
    }

    void movingRows()
    {
        const QStringList files = writeStreams(3);
        QVERIFY(add(files));
        clickRow(2);

        click("MoveUpBut");
        verifyNumbered(3);
        QCOMPARE(column(1), (QStringList{files[0], files[2], files[1]}));
        QCOMPARE(selectedRow(), 1);
        QCOMPARE(fullName(), files[2]);
        QCOMPARE(usable(),
                 (QStringList{"c_Clear", "c_Add", "c_Delete", "MoveUpBut", "MoveDownBut", "RepeatBox", "c_Save"}));

        click("MoveUpBut");
        QCOMPARE(column(1), (QStringList{files[2], files[0], files[1]}));
        QCOMPARE(selectedRow(), 0);
        QVERIFY(!get<QPushButton>("MoveUpBut")->isEnabled());

        click("MoveDownBut");
        click("MoveDownBut");
        verifyNumbered(3);
        QCOMPARE(column(1), (QStringList{files[0], files[1], files[2]}));
        QCOMPARE(selectedRow(), 2);
        QVERIFY(!get<QPushButton>("MoveDownBut")->isEnabled());
    }

    void twelveRowsStayInNumberOrder()
    {
        const QStringList files = writeStreams(12);
        QVERIFY(add(files));
        verifyNumbered(12);
        QCOMPARE(column(1), files);

        // Rows 9 and 10 change places, and row 10 goes on to the end.
        clickRow(8);
        click("MoveDownBut");
        click("MoveDownBut");
        click("MoveDownBut");
        click("MoveDownBut");
        verifyNumbered(12);
        QStringList moved = files;
        moved.move(8, 11);
        QCOMPARE(column(1), moved);
        QCOMPARE(selectedRow(), 11);

        // ... and back up past row 9.
        for (int i = 0; i < 3; ++i)
            click("MoveUpBut");
        verifyNumbered(12);
        QCOMPARE(column(1), files);
        QCOMPARE(selectedRow(), 8);
    }

    void deletingRenumbers()
    {
        const QStringList files = writeStreams(3);
        QVERIFY(add(files));
        clickRow(1);
        QCOMPARE(fullName(), files[1]);

        click("c_Delete");
        verifyNumbered(2);
        QCOMPARE(column(1), (QStringList{files[0], files[2]}));
        QVERIFY(!selectedRow());
        QCOMPARE(fullName(), QString());
        QCOMPARE(usable(), (QStringList{"c_Clear", "c_Add", "c_Save"}));

        // The page goes on working with the rows left.
        clickRow(1);
        click("MoveUpBut");
        QCOMPARE(column(1), (QStringList{files[2], files[0]}));
    }

    void emptyingTheList_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("clear") << "c_Clear";
        QTest::newRow("delete the only row") << "c_Delete";
    }

    void emptyingTheList()
    {
        QFETCH(QString, button);
        const QStringList files = writeStreams(1);
        QVERIFY(add(files));
        clickRow(0);
        click(qPrintable(button));

        verifyNumbered(0);
        // Clear clears the name too; a deleted row's name stays.
        QCOMPARE(fullName(), button == u"c_Clear" ? QString() : files[0]);
        QCOMPARE(usable(), QStringList{"c_Add"});

        // Numbers start at 1 again.
        QVERIFY(add(files));
        verifyNumbered(1);
    }

    void buttonsFollowTheListAndSelection_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("selected"); // -1: none
        QTest::addColumn<QStringList>("usable");

        const QString all[] = {"c_Clear", "c_Add", "c_Delete", "MoveUpBut", "MoveDownBut", "RepeatBox", "c_Save"};
        const auto without = [&all](const QStringList &missing) {
            QStringList names;
            for (const QString &name : all)
                if (!missing.contains(name))
                    names.append(name);
            return names;
        };
        QTest::newRow("empty") << 0 << -1 << QStringList{"c_Add"};
        QTest::newRow("rows, none selected") << 3 << -1 << QStringList{"c_Clear", "c_Add", "c_Save"};
        QTest::newRow("first of three") << 3 << 0 << without({"MoveUpBut"});
        QTest::newRow("middle of three") << 3 << 1 << without({});
        QTest::newRow("last of three") << 3 << 2 << without({"MoveDownBut"});
        QTest::newRow("the only row") << 1 << 0 << without({"MoveUpBut", "MoveDownBut"});
    }

    void buttonsFollowTheListAndSelection()
    {
        QFETCH(int, rows);
        QFETCH(int, selected);
        if (rows > 0)
            QVERIFY(add(writeStreams(rows)));
        if (selected >= 0)
            clickRow(selected);
        QTEST(usable(), "usable");
    }

    void selectingShowsPathAndRepeatCount()
    {
        const QStringList files = writeStreams(3);
        QVERIFY(add(files));
        setRepeat(0, "5");
        QCOMPARE(column(6), (QStringList{"5", "1", "1"}));

        clickRow(2);
        QCOMPARE(fullName(), files[2]);
        QCOMPARE(repeatfield()->Value(), 1);
        clickRow(0);
        QCOMPARE(fullName(), files[0]);
        QCOMPARE(repeatfield()->Value(), 5);

        // From the keyboard only the path and the count follow; the buttons
        // stay as they were for the first row.
        lv1()->setFocus();
        QTest::keyClick(lv1(), Qt::Key_Down);
        QTest::keyClick(lv1(), Qt::Key_Down);
        QCOMPARE(selectedRow(), 2);
        QCOMPARE(fullName(), files[2]);
        QCOMPARE(repeatfield()->Value(), 1);
        QVERIFY(!get<QPushButton>("MoveUpBut")->isEnabled());
        QVERIFY(get<QPushButton>("MoveDownBut")->isEnabled());

        // The stale button can't move the last row past the end.
        click("MoveDownBut");
        verifyNumbered(3);
        QCOMPARE(column(1), files);
        QCOMPARE(selectedRow(), 2);
        QVERIFY(get<QPushButton>("MoveUpBut")->isEnabled());
        QVERIFY(!get<QPushButton>("MoveDownBut")->isEnabled());
    }

    void staleButtonsWithNothingSelected()
    {
        const QStringList files = writeStreams(2);
        QVERIFY(add(files));
        clickRow(1);
        // Ctrl+Space takes the selection off the row, from the keyboard.
        lv1()->setFocus();
        QTest::keyClick(lv1(), Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(!selectedRow());
        QVERIFY(get<QPushButton>("c_Delete")->isEnabled());
        QVERIFY(get<QGroupBox>("RepeatBox")->isVisible());

        repeatfield()->SetValue(7);
        click("EnterRepeatBut");
        QCOMPARE(column(6), (QStringList{"1", "1"}));
        click("c_Delete");
        verifyNumbered(2);
        QCOMPARE(column(1), files);
        QCOMPARE(usable(), (QStringList{"c_Clear", "c_Add", "c_Save"}));
    }

    void repeatCountIsKeptInRange_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("3") << "3"
                           << "3";
        QTest::newRow("0") << "0"
                           << "1";
        QTest::newRow("-2") << "-2"
                            << "1";
        QTest::newRow("above the maximum") << "123456"
                                           << "99999";
    }

    void repeatCountIsKeptInRange()
    {
        QFETCH(QString, typed);
        QVERIFY(add(writeStreams(2)));
        setRepeat(1, typed);
        QFETCH(QString, stored);
        QCOMPARE(column(6), (QStringList{"1", stored}));
        QCOMPARE(repeatfield()->Value(), stored.toInt());
    }

    void savesTheFilesInOrderWithTheirRepeats()
    {
        const std::string a = MakeStream(30, 50, 3);
        const std::string b = MakeStream(7, 64);
        const QString fileA = write("a.dts", a);
        const QString fileB = write("b.dts", b);
        QVERIFY(add({fileB, fileA}));
        clickRow(1);
        click("MoveUpBut");
        setRepeat(0, "3");
        QCOMPARE(column(1), (QStringList{fileA, fileB}));

        StatusLog log(m_form.get(), "c_Save");
        QVERIFY(save(Name(*m_dir / "joined.dts")));
        QCOMPARE(ReadFile(*m_dir / "joined.dts"), a + a + a + b);
        QVERIFY2(log.saveFault().isEmpty(), qPrintable(log.saveFault()));
        QVERIFY2(status().startsWith(QStringLiteral("Saved ")) && status().endsWith(QStringLiteral(" to joined.dts.")),
                 qPrintable(status()));
        // The list is as it was.
        QCOMPARE(column(6), (QStringList{"3", "1"}));
    }

    // Overlapping pieces of a stream whose frames are all unlike join into
    // it again, each seam said.
    void seamlessJoinWritesRepeatedFramesOnce()
    {
        const std::string hd = ReadFile(SamplePath("hd-variable-5.1.dts"));
        const auto whole = quarnel::StreamSource::Open(SamplePath("hd-variable-5.1.dts"));
        const auto offset = [&](std::int32_t n) { return static_cast<std::size_t>(whole->index().frameOffset(n)); };
        QVERIFY(add({write("a.dts", hd.substr(0, offset(100))), write("b.dts", hd.substr(offset(90)))}));
        get<QCheckBox>("c_Seamless")->setChecked(true);
        const auto seams = modal::Press(QMessageBox::Ok);
        QVERIFY(save(Name(*m_dir / "joined.dts")));
        QVERIFY(ReadFile(*m_dir / "joined.dts") == hd);
        QVERIFY(seams->answered());
        QVERIFY(seams->seen().detail.contains(QStringLiteral("10")));
        QVERIFY(status().contains(QString::number(whole->index().frameCount())));
    }

    void savesWholeFramesOnly()
    {
        const std::string stream = ReadFile(SamplePath("tone-stereo-768k.dts"));
        const QStringList files{write("clean.dts", stream), write("junk.dts", "xyz" + stream + stream.substr(0, 100))};
        QVERIFY(add(files));
        QVERIFY(save(Name(*m_dir / "joined.dts")));
        QCOMPARE(ReadFile(*m_dir / "joined.dts"), stream + stream);

        // A file changed since it was added is not joined.
        m_dir->write("junk.dts", "xy" + stream);
        const auto question = modal::Press(QMessageBox::Ok);
        const auto error = expectError();
        QVERIFY(save(Name(*m_dir / "joined.dts")));
        QVERIFY(question->answered());
        QVERIFY(error->answered());
        QCOMPARE(error->seen().text,
                 QStringLiteral("The file has changed since it was measured: nothing was "
                                "written, and it is measured again."));
        QCOMPARE(ReadFile(*m_dir / "joined.dts"), stream + stream);
        // Measured again, it is joined as it is now.
        QVERIFY(WaitForJobs(m_form.get()));
        const auto again = modal::Press(QMessageBox::Ok);
        QVERIFY(save(Name(*m_dir / "joined.dts")));
        QVERIFY(again->answered());
        QCOMPARE(ReadFile(*m_dir / "joined.dts"), stream + stream);
    }

    void asksBeforeOverwriting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("OK") << int(QMessageBox::Ok) << true;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    }

    void asksBeforeOverwriting()
    {
        QFETCH(int, answer);
        QFETCH(bool, written);
        const std::string a = MakeStream(10, 20);
        QVERIFY(add({write("a.dts", a)}));
        const QString target = write("joined.dts", "old");

        StatusLog log(m_form.get(), "c_Save");
        const auto question = modal::Press(QMessageBox::StandardButton(answer));
        QVERIFY(save(target));
        QVERIFY(question->answered());
        QCOMPARE(question->seen().title, QStringLiteral("Warning"));
        QCOMPARE(question->seen().text, QStringLiteral("File Exists - Overwrite?"));
        QCOMPARE(ReadFile(*m_dir / "joined.dts"), written ? a : std::string("old"));
        QCOMPARE(log.messages().isEmpty(), !written);
        QCOMPARE(question->seen().detail, target);
    }

    void targetIsOneOfTheListedFiles_data()
    {
        QTest::addColumn<int>("targetRow");
        QTest::newRow("the first, repeated") << 0;
        QTest::newRow("the last") << 1;
    }

    void targetIsOneOfTheListedFiles()
    {
        QFETCH(int, targetRow);
        const std::string a = MakeStream(30, 50);
        const std::string b = MakeStream(7, 64);
        const QStringList files{write("a.dts", a), write("b.dts", b)};
        QVERIFY(add(files));
        setRepeat(0, "2");

        const auto question = modal::Press(QMessageBox::Ok);
        QVERIFY(save(files[targetRow]));
        QVERIFY(question->answered());
        QCOMPARE(ReadFile(files[targetRow].toStdString()), a + a + b);
        QCOMPARE(QDir(Name(m_dir->path())).entryList(QDir::Files), (QStringList{"a.dts", "b.dts"}));

        // The written row shows what its file holds now: 3448 bytes in
        // frames of 50, its place and count as they were.
        verifyNumbered(2);
        QCOMPARE(column(1), files);
        QCOMPARE(column(2)[targetRow], QStringLiteral("3448"));
        QCOMPARE(column(3)[targetRow], QStringLiteral("50"));
        QCOMPARE(column(4)[targetRow], QStringLiteral("68"));
        QCOMPARE(column(2)[1 - targetRow], QString::number(targetRow ? a.size() : b.size()));
        QCOMPARE(column(6), (QStringList{"2", "1"}));
    }

    // A save stopped midway, by the Cancel button or by closing the window.
    void cancellingASave_data()
    {
        QTest::addColumn<bool>("byClosing");
        QTest::newRow("Cancel button") << false;
        QTest::newRow("closing the window") << true;
    }

    void cancellingASave()
    {
        QFETCH(bool, byClosing);
        const QStringList files{write("a.dts", MakeStream(30, 50)), write("b.dts", MakeStream(7, 64))};
        QVERIFY(add(files));
        const QString target = write("joined.dts", "old");
        // The save copies the first file, then waits at the second until the
        // job is asked to stop.
        const std::filesystem::path held = files[1].toStdString();
        auto *model = get<TJoinListModel>("joinListModel");
        model->SetStream(1,
                         std::make_shared<const quarnel::StreamSource>(
                             held, std::make_unique<HeldBack>(held, get<TJobRunner>("jobs")),
                             quarnel::FrameIndex::Measure(held), *quarnel::IdentityOf(held)));

        StatusLog log(m_form.get(), "c_Save");
        const auto answer = modal::ChooseFile(target);
        const auto question = modal::Press(QMessageBox::Ok);
        QTest::mouseClick(get<QPushButton>("c_Save"), Qt::LeftButton);
        QVERIFY(answer->answered() && question->answered());
        QVERIFY(m_form->IsBusy());

        // Clicks meanwhile start nothing, then or later.
        QTest::mouseClick(get<QPushButton>("c_Save"), Qt::LeftButton);
        QTest::mouseClick(get<QPushButton>("c_Add"), Qt::LeftButton);
        auto *tabs = get<QTabBar>("qt_tabwidget_tabbar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());

        if (byClosing)
            m_form->close();
        else
            QTest::mouseClick(get<QPushButton>("cancelbutton"), Qt::LeftButton);
        QVERIFY(WaitForJobs(m_form.get()));

        QCOMPARE(ReadFile(target.toStdString()), std::string("old"));
        QStringList left;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir->path()))
            left.append(QString::fromStdString(entry.path().filename().string()));
        left.sort();
        QCOMPARE(left, (QStringList{"a.dts", "b.dts", "joined.dts"}));
        QVERIFY(!busyCursor());
        if (byClosing)
            return;
        QCOMPARE(get<QTabWidget>("PageControl1")->currentIndex(), 1);
        verifyNumbered(2);
        QCOMPARE(status(), QStringLiteral("Cancelled."));
        QTRY_COMPARE(status(), QStringLiteral("Ready..."));
        QCOMPARE(log.messages(), (QStringList{"Please wait...", "Cancelled.", "Ready..."}));
        QVERIFY(get<QPushButton>("c_Save")->isEnabled());
        QVERIFY(!get("cancelbutton")->isVisible());
    }

    void failedSaveLeavesTheTargetAlone_data()
    {
        // A file is read through what opened it when it was added, so a file
        // made unreadable since is still joined; one deleted or changed is not.
        QTest::addColumn<bool>("changed"); // otherwise deleted
        QTest::addColumn<QString>("message");
        QTest::newRow("a listed file vanished") << false << "File not found.";
        QTest::newRow("a listed file changed")
            << true << "The file has changed since it was measured: nothing was written, and it is measured again.";
    }

    void failedSaveLeavesTheTargetAlone()
    {
        QFETCH(bool, changed);
        namespace fs = std::filesystem;
        const QStringList files{write("a.dts", MakeStream(30, 50)), write("b.dts", MakeStream(7, 64))};
        QVERIFY(add(files));
        const QString target = write("joined.dts", "old");
        const fs::path b = files[1].toStdString();
        if (changed)
            std::ofstream(b, std::ios::app) << "more";
        else
            fs::remove(b);
        const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
        const auto filesBefore = openFiles();

        const auto question = modal::Press(QMessageBox::Ok);
        const auto error = expectError();
        QVERIFY(save(target));
        QVERIFY(question->answered());
        QVERIFY(error->answered());
        QCOMPARE(error->seen().title, QStringLiteral("Quarnel"));
        QTEST(error->seen().text, "message");

        QCOMPARE(ReadFile(target.toStdString()), std::string("old"));
        QVERIFY(WaitForJobs(m_form.get()));
        QStringList left{"a.dts", "joined.dts"};
        if (changed)
            left.insert(1, QStringLiteral("b.dts"));
        QCOMPARE(QDir(Name(m_dir->path())).entryList(QDir::Files | QDir::Hidden), left);
        QCOMPARE(openFiles(), filesBefore);
        QCOMPARE(status(), QStringLiteral("Ready..."));
        QVERIFY(get<QPushButton>("c_Save")->isEnabled());
        QVERIFY(!busyCursor());
        verifyNumbered(2);
    }

    void unreadableFilesDoNotEndAnAdd_data()
    {
        QTest::addColumn<bool>("twoUnreadable");
        QTest::newRow("one") << false;
        QTest::newRow("two") << true;
    }

    void unreadableFilesDoNotEndAnAdd()
    {
        QFETCH(bool, twoUnreadable);
        namespace fs = std::filesystem;
        const QStringList files = writeStreams(3);
        const QString text = write("notes.txt", "not a stream");
        const QString empty = write("empty.dts", std::string());
        const QString locked = write("locked.dts", MakeStream(3, 10));
        const QString shut = write("shut.dts", MakeStream(3, 10));
        fs::permissions(m_dir->path(), fs::perms::all);
        fs::permissions(locked.toStdString(), fs::perms::none);
        fs::permissions(shut.toStdString(), fs::perms::none);
        QVERIFY(add({files[0]}));

        QStringList chosen{text, files[1], empty, locked, files[2]};
        if (twoUnreadable)
            chosen.insert(3, shut);
        std::optional<Unprivileged> user;
        user.emplace();
        const auto error = expectError();
        QVERIFY(add(chosen));
        user.reset();

        // One box at the end, naming each file that failed (not the files
        // that hold no stream, named in the status bar), and every stream added.
        QVERIFY(error->answered());
        QCOMPARE(error->seen().title, QStringLiteral("Quarnel"));
        if (twoUnreadable) {
            QCOMPARE(error->seen().text, "File access denied.\n" + shut + "\n\nFile access denied.\n" + locked);
            QCOMPARE(error->seen().detail, QString());
        } else {
            QCOMPARE(error->seen().text, QStringLiteral("File access denied."));
            QCOMPARE(error->seen().detail, locked);
        }
        QVERIFY2(status().contains(QStringLiteral("notes.txt")) && status().contains(QStringLiteral("empty.dts")),
                 qPrintable(status()));
        verifyNumbered(3);
        QCOMPARE(column(1), files);
        QCOMPARE(usable(), (QStringList{"c_Clear", "c_Add", "c_Save"}));
    }

    // What the headers say: the frame size range in its column, real times,
    // and the summary as the row's tooltip; a stream known by its sync words
    // alone has none.
    void rowsShowWhatTheHeadersSay()
    {
        const QStringList files{Name(SamplePath("hd-variable-5.1.dts")), Name(SamplePath("tone-stereo-44k-1411k.dts")),
                                write("plain.dts", MakeStream(5, 10))};
        QVERIFY(add(files));
        verifyNumbered(3);
        QCOMPARE(column(3), (QStringList{"4264 (2424–5192)", "2048", "10"}));
        QCOMPARE(column(4), (QStringList{"188", "173", "5"}));
        QCOMPARE(column(5), (QStringList{"000:00:02:005 (00)", "000:00:02:008 (00)", "000:00:00:053 (01)"}));

        const QString hd = QStringLiteral("DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames · DTS-HD, frame sizes vary");
        const QStringList tips{hd, QStringLiteral("DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 frames"), QString()};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < lv1()->model()->columnCount(); ++column)
                QCOMPARE(Cell(lv1(), row, column, Qt::ToolTipRole), tips[row]);
        }

        // The frame size column widens to show the range whole, taking the
        // room from the full names; the list keeps its width, and clearing
        // it gives the room back.
        const auto widths = [this] {
            QList<int> list;
            for (int column = 0; column < lv1()->model()->columnCount(); ++column)
                list.append(lv1()->columnWidth(column));
            return list;
        };
        const auto total = [](const QList<int> &list) { return std::accumulate(list.begin(), list.end(), 0); };
        const QList<int> wide = widths();
        lv1()->resizeColumnToContents(3);
        QCOMPARE(lv1()->columnWidth(3), wide[3]);
        lv1()->setColumnWidth(3, wide[3]);
        click("c_Clear");
        const QList<int> narrow = widths();
        QVERIFY(wide[3] > narrow[3]);
        QCOMPARE(total(wide), total(narrow));
    }

    // Streams of other sample rates or channels are joined only when the
    // user says so, asked before the target is chosen.
    void mixedStreamsAskFirst_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");

        const auto row = [](const char *name, const char *second, const char *difference, int answer, bool written) {
            QTest::newRow(name) << second << difference << answer << written;
        };
        row("sample rates, OK", "tone-stereo-44k-1411k.dts", "sample rates differ (48000 Hz and 44100 Hz)",
            QMessageBox::Ok, true);
        row("sample rates, Cancel", "tone-stereo-44k-1411k.dts", "sample rates differ (48000 Hz and 44100 Hz)",
            QMessageBox::Cancel, false);
        row("channels, OK", "tone-5.1-1509k.dts", "channels differ (2.0 and 5.1)", QMessageBox::Ok, true);
    }

    void mixedStreamsAskFirst()
    {
        QFETCH(QString, second);
        QFETCH(QString, difference);
        QFETCH(int, answer);
        QFETCH(bool, written);
        const QString first = Name(SamplePath("tone-stereo-768k.dts"));
        const QString other = Name(SamplePath(second.toStdString()));
        QVERIFY(add({first, other}));

        const auto question = modal::Press(QMessageBox::StandardButton(answer));
        const QString target = Name(*m_dir / "joined.dts");
        if (written)
            QVERIFY(save(target));
        else
            click("c_Save");
        QVERIFY(question->answered());
        QCOMPARE(question->seen().title, QStringLiteral("Warning"));
        QVERIFY2(question->seen().text.contains(difference), qPrintable(question->seen().text));
        QCOMPARE(question->seen().detail, first + u'\n' + other);
        if (written)
            QCOMPARE(ReadFile(*m_dir / "joined.dts"), ReadFile(first.toStdString()) + ReadFile(other.toStdString()));
        else
            QVERIFY(!std::filesystem::exists(*m_dir / "joined.dts"));
        QCOMPARE(status().startsWith(QStringLiteral("Saved ")), written);
        // Nothing said of an earlier save stands.
        if (!written)
            QCOMPARE(status(), QStringLiteral("Not saved."));
    }

    // Streams of other packings are never joined, whatever else is asked:
    // nothing could read the result.
    void mixedPackingsAreRefused()
    {
        const QString big = Name(SamplePath("tone-stereo-768k.dts"));
        const QString little = Name(SamplePath("tone-stereo-768k-le16.dts"));
        QVERIFY(add({big, Name(SamplePath("tone-stereo-44k-1411k.dts")), little}));

        const auto error = expectError();
        click("c_Save");
        QVERIFY(error->answered());
        QCOMPARE(error->seen().title, QStringLiteral("Quarnel"));
        QVERIFY2(
            error->seen().text.contains(QStringLiteral("packings differ (16-bit big-endian and 16-bit little-endian)")),
            qPrintable(error->seen().text));
        QCOMPARE(error->seen().detail, big + u'\n' + little);
        QVERIFY(QDir(Name(m_dir->path())).isEmpty());
        QVERIFY(get<QPushButton>("c_Save")->isEnabled());
    }

    // Each page proposes its own target: the join page never the trim page's.
    void eachPageProposesItsOwnTarget()
    {
        QVERIFY(add(writeStreams(1)));
        const auto first = modal::ChooseFile(Name(*m_dir / "one.dts"));
        click("c_Save");
        QCOMPARE(QFileInfo(first->seen().proposed).fileName(), QStringLiteral("目标文件.dts"));

        const auto onTrimPage = modal::ChooseFile(Name(*m_dir / "two.dts"));
        m_form->TrimPage()->DclickClick();
        QCOMPARE(QFileInfo(onTrimPage->seen().proposed).fileName(), QStringLiteral("目标文件.dts"));

        const auto again = modal::Cancel();
        click("c_Save");
        QCOMPARE(QFileInfo(again->seen().proposed).fileName(), QStringLiteral("one.dts"));
    }
};

QUARNEL_UI_TEST_MAIN(JoinPageTest)
#include "joinpage_test.moc"
