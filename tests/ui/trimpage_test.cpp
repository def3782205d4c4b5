/*
 * Exercises the trim page of TForm1 end to end. A DTS source is measured whether chosen by dialog,
 * dropped or typed; its size, frame count and duration, and the chosen range, are then shown in
 * spin edits, the sample selector and fields, and the range is saved to a target. init builds a
 * fresh temporary folder and form for each test and selects the first tab. cleanup destroys them,
 * checks that every prepared dialog answer was used, and checks that no busy cursor was left.
 * Dialog answers are queued through modal helpers before the click that opens the dialog, and
 * click waits for any job it started, so results can be read right after. verifyRange is the
 * common check that every view of the selection agrees.
 */
#include "controls/sampleselector.h"
#include "stream/extended.h"
#include "stream/handybits.h"
#include "ui/elidedlabel.h"
#include "ui/main.h"
#include "ui/savechoices.h"
#include "ui/spinedit.h"
#include "ui/trimpage.h"

#include "support/dragdrop.h"
#include "support/formchild.h"
#include "support/frames.h"
#include "support/jobwait.h"
#include "support/modalanswer.h"
#include "support/statuslog.h"
#include "support/tempdir.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

class TrimPageTest : public QObject
{
    Q_OBJECT

private:
    // Reset after the form in cleanup, so the form is gone before its files' folder is removed.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<TForm1> m_form;

    template <class T = QWidget>
    T *get(const char *name) const
    {
        return FormChild<T>(m_form.get(), name);
    }

    // A QLabel of that name wins; otherwise the name must be a QLineEdit. This lets tests read any
    // field, whichever widget type shows it.
    QString text(const char *name) const
    {
        if (auto *label = m_form->findChild<QLabel *>(QLatin1String(name)))
            return label->text();
        return get<QLineEdit>(name)->text();
    }

    QString status() const { return get<QStatusBar>("sb1")->currentMessage(); }
    TSampleSelector *ss1() const { return get<TSampleSelector>("ss1"); }
    TSpinEdit *spin(const char *name) const { return get<TSpinEdit>(name); }
    // Any override cursor counts as busy. cleanup requires none, so every job, failed or not, must
    // restore the cursor.
    bool busyCursor() const { return QApplication::overrideCursor() != nullptr; }

    // Clicks and waits for the job the click started, if any.
    void click(const char *button)
    {
        QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton);
        // QVERIFY inside this void helper returns only from the helper; a failure is still
        // recorded against the test.
        QVERIFY(WaitForJobs(m_form.get()));
    }

    QString write(const char *name, const std::string &bytes) const { return Name(m_dir->write(name, bytes)); }

    // Picks the source in its dialog; false when no such dialog showed.
    bool measure(const QString &fileName)
    {
        const auto answer = modal::ChooseFile(fileName);
        click("Sclick");
        // False also when a dialog other than the source dialog answered, which is told by its
        // title.
        return answer->answered() && answer->seen().title == QStringLiteral("打开DTS文件");
    }

    bool chooseTarget(const QString &fileName)
    {
        const auto answer = modal::ChooseFile(fileName);
        click("Dclick");
        // Same check for the target dialog, again by its title.
        return answer->answered() && answer->seen().title == QStringLiteral("目标文件名称");
    }

    // Types into a spin edit over its whole text, as a user would, and
    // presses Enter unless told not to.
    void type(const char *name, const QString &keys, bool enter = true)
    {
        TSpinEdit *edit = spin(name);
        // Select all first, so the keys replace the whole text instead of being appended to it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, keys);
        // Without Enter, the typed value stays pending, as savesAPendingTypedValue and
        // typingAnEndBelowTheStartOnTheWay need.
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }

    // The range as the spin edits, the selector and the target fields show it.
    void verifyRange(int from, int to, std::int64_t frameSize)
    {
        QCOMPARE(spin("fromspinner")->Value(), from);
        QCOMPARE(spin("tospinner")->Value(), to);
        QCOMPARE(ss1()->Sel_Min(), from);
        QCOMPARE(ss1()->Sel_Max(), to);
        // Count and size are derived from the range: for example, frames 234 to 1000 of 10-byte
        // frames give 766 frames and 7660 bytes.
        QCOMPARE(text("d_samplesfield"), QString::number(to - from));
        QCOMPARE(text("d_sizefield"), QString::number((to - from) * frameSize));
        QCOMPARE(text("d_samplesizefield"), QString::number(frameSize));
        // Builds the expected label for a frame from the session's seconds per frame,
        // independently of the label's own text.
        const auto time = [this](int frame) {
            return QString::fromStdString(quarnel::FormatTimeCode(
                quarnel::ExtendedProduct(frame, m_form->TrimPage()->Session()->SecondsPerFrame())));
        };
        QCOMPARE(text("fromlabel"), time(from));
        QCOMPARE(text("tolabel"), time(to));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto *tabs = get<QTabBar>("qt_tabwidget_tabbar");
        // Clicks the first tab, so the trim page's sheet is the one shown. The tab bar is found by
        // the object name Qt gives a QTabWidget's bar.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(get<QWidget>("TabSheet1")->isVisible(), true);
    }

    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
        modal::VerifyNoneUnexpected();
        QVERIFY(!busyCursor());
    }

    void measuresTheSource_data()
    {
        QTest::addColumn<QString>("fileName"); // empty: the 940-byte stream
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("time");

        // 94 frames of 10 bytes make 940 bytes.
        QTest::newRow("940 bytes, a sync word every 10") << QString() << "940" << 10 << 94 << "000:00:01:002 (00)";
        // 192512 bytes in 1024-byte frames is exactly 188 frames.
        QTest::newRow("sample stream") << Name(SamplePath("tone-stereo-768k.dts")) << "192512" << 1024 << 188
                                       << "000:00:02:005 (00)";
    }

    void measuresTheSource()
    {
        QFETCH(QString, fileName);
        QFETCH(int, frameSize);
        QFETCH(int, frames);
        QFETCH(QString, time);
        if (fileName.isEmpty())
            fileName = write("source.dts", MakeStream(94, 10));

        // Created before the measurement, so it records each status message and whether the wait
        // cursor showed when it was painted.
        StatusLog log(m_form.get(), "savebutton");
        QVERIFY(measure(fileName));

        QCOMPARE(text("sourcefile"), fileName);
        QTEST(text("s_sizefield"), "size");
        QCOMPARE(text("s_samplesizefield"), QString::number(frameSize));
        QCOMPARE(text("s_samplesfield"), QString::number(frames));
        QCOMPARE(text("s_durationfield"), time);
        QCOMPARE(ss1()->Samples(), frames);
        // A fresh measurement selects the whole stream, 0 to the frame count.
        verifyRange(0, frames, frameSize);
        QCOMPARE(text("d_durationfield"), time);
        for (const char *name : {"fromspinner", "tospinner"}) {
            QCOMPARE(spin(name)->MinValue(), 0);
            QCOMPARE(spin(name)->MaxValue(), frames);
        }

        QVERIFY(get<QGroupBox>("GroupBox3")->isEnabled());
        QVERIFY(get<QPushButton>("mleft")->isEnabled());
        QVERIFY(get<QPushButton>("Dclick")->isEnabled());
        // Save stays disabled until a target is chosen.
        QVERIFY(!get<QPushButton>("savebutton")->isEnabled());

        // "Please Wait..." was painted while the hourglass showed.
        QCOMPARE(log.messages(), (QStringList{"Please Wait...", "Ready..."}));
        QVERIFY(log.painted.first().waitCursor);
        QVERIFY(!log.painted.last().waitCursor);
        QCOMPARE(status(), QStringLiteral("Ready..."));
    }

    void droppedFileIsMeasuredAsTheSource()
    {
        const QString fileName = write("source.dts", MakeStream(94, 10));
        StatusLog log(m_form.get(), "savebutton");
        // Onto a field: the field itself takes no drop, its page does.
        const DragOutcome outcome = DragFiles(get("sourcefile"), {fileName});
        QVERIFY(outcome.accepted && outcome.dropped);
        QVERIFY(WaitForJobs(m_form.get()));

        QCOMPARE(text("sourcefile"), fileName);
        QCOMPARE(text("s_sizefield"), QStringLiteral("940"));
        QCOMPARE(text("s_durationfield"), QStringLiteral("000:00:01:002 (00)"));
        verifyRange(0, 94, 10);
        QVERIFY(get<QGroupBox>("GroupBox3")->isEnabled());
        QVERIFY(get<QPushButton>("Dclick")->isEnabled());
        QCOMPARE(log.messages(), (QStringList{"Please Wait...", "Ready..."}));
    }

    void dropsThatAreRefused_data()
    {
        QTest::addColumn<QStringList>("files"); // names in the test's folder, or URLs
        QTest::addColumn<bool>("busy");

        QTest::newRow("two files") << QStringList{"a.dts", "b.dts"} << false;
        QTest::newRow("not a local file") << QStringList{"https://example.org/a.dts"} << false;
        QTest::newRow("while a job runs") << QStringList{"a.dts"} << true;
    }

    void dropsThatAreRefused()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, busy);
        // Names without "://" are written as real streams, so a refusal comes from the count, the
        // URL or the busy job, never from a missing file.
        for (QString &file : files) {
            if (!file.contains(QLatin1String("://")))
                file = write(qPrintable(file), MakeStream(94, 10));
        }
        std::atomic<bool> release{false};
        if (busy) {
            // A job that spins until released keeps the form busy while the drop is tried. The
            // flag is atomic because the job polls it while this thread sets it.
            m_form->RunJob(QString(), nullptr, [&release](const quarnel::ProgressCallback &) {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            QVERIFY(m_form->IsBusy());
        }
        const DragOutcome outcome = DragFiles(get("ss1"), files, true, true);
        // Released before waiting, otherwise WaitForJobs would never see the job end.
        release = true;
        QVERIFY(WaitForJobs(m_form.get()));

        // The drop is refused and nothing is measured: no name, no frames, and the range group
        // stays disabled.
        QVERIFY(!outcome.accepted && !outcome.dropped);
        QCOMPARE(text("sourcefile"), QString());
        QCOMPARE(m_form->TrimPage()->Session()->SourceFrames(), 0);
        QVERIFY(!get<QGroupBox>("GroupBox3")->isEnabled());
    }

    void startTimeAtFrame234()
    {
        // 1000 frames of 10 bytes; a start of 234 leaves 1000 − 234 = 766 frames.
        QVERIFY(measure(write("source.dts", MakeStream(1000, 10))));
        type("fromspinner", "234");
        QCOMPARE(text("fromlabel"), QStringLiteral("000:00:02:495 (12)"));
        QCOMPARE(ss1()->Sel_Min(), 234);
        QCOMPARE(text("d_samplesfield"), QStringLiteral("766"));
    }

    void draggingTheStartMarkerOntoTheEnd()
    {
        QVERIFY(measure(write("source.dts", MakeStream(10, 10))));
        // At 681 pixels a frame is 65.1 pixels: frame 0 at x 15, frame 10 at x 666.
        // The start marker's grip hangs left of x 15.
        QTest::mousePress(ss1(), Qt::LeftButton, {}, QPoint(10, 35));
        QTest::mouseMove(ss1(), QPoint(680, 35));
        QTest::mouseRelease(ss1(), Qt::LeftButton, {}, QPoint(680, 35));
        // The start dragged onto the end stops one frame below it: 9 to 10.
        verifyRange(9, 10, 10);
    }

    void typedRangesAreKeptInOrder_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("spinEdit");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");

        // The end of 500 is clamped to the stream's 375 frames.
        QTest::newRow("end past the stream") << 375 << "tospinner"
                                             << "500" << 0 << 375;
        // A start of 200 in 100 frames becomes 99, one frame before the end.
        QTest::newRow("start past the end") << 100 << "fromspinner"
                                            << "200" << 99 << 100;
        // An end of 0 is put one frame above the start of 0.
        QTest::newRow("end before the start") << 100 << "tospinner"
                                              << "0" << 0 << 1;
        QTest::newRow("start within") << 100 << "fromspinner"
                                      << "42" << 42 << 100;
    }

    void typedRangesAreKeptInOrder()
    {
        QFETCH(int, frames);
        QFETCH(QString, spinEdit);
        QFETCH(QString, keys);
        QFETCH(int, from);
        QFETCH(int, to);
        QVERIFY(measure(write("source.dts", MakeStream(frames, 10))));
        type(qPrintable(spinEdit), keys);
        verifyRange(from, to, 10);
    }

    // The end may pass below the start while a number is typed; the start
    // is kept below it once the number is settled.
    void typingAnEndBelowTheStartOnTheWay()
    {
        QVERIFY(measure(write("source.dts", MakeStream(1000, 10))));
        type("fromspinner", "100");
        QStringList seen;
        connect(spin("tospinner"), &TSpinEdit::OnChange, this,
                [&seen](TSpinEdit *edit) { seen.append(QString::number(edit->Value())); });
        // No Enter, so 600 stays pending while each keystroke is seen.
        type("tospinner", "600", false);
        // OnChange fires for each prefix, while the start stays 100 and the selector's end stays
        // at 1000, because nothing is settled yet.
        QCOMPARE(seen, (QStringList{"6", "60", "600"}));
        QCOMPARE(spin("fromspinner")->Value(), 100);
        QCOMPARE(ss1()->Sel_Max(), 1000);

        // Enter settles the end, and every view shows 100 to 600.
        QTest::keyClick(spin("tospinner"), Qt::Key_Return);
        verifyRange(100, 600, 10);

        // Deleting a digit is typing too; a settled end below the start is not kept.
        QTest::keyClick(spin("tospinner"), Qt::Key_End);
        // Backspace after End turns 600 into 60, below the start of 100.
        QTest::keyClick(spin("tospinner"), Qt::Key_Backspace);
        QCOMPARE(spin("tospinner")->Value(), 60);
        QTest::keyClick(spin("tospinner"), Qt::Key_Return);
        // Settling an end of 60 below the start of 100 leaves the range 100 to 101: the end is
        // moved one frame past the start.
        verifyRange(100, 101, 10);
    }

    void nudgeButtons_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("newFrom");
        QTest::addColumn<int>("newTo");

        // Both ends move together by one frame, and neither moves past the stream's bounds.
        QTest::newRow("left") << 10 << 50 << "mleft" << 9 << 49;
        QTest::newRow("left at the start") << 0 << 50 << "mleft" << 0 << 50;
        QTest::newRow("right") << 10 << 50 << "mright" << 11 << 51;
        QTest::newRow("right at the end") << 50 << 100 << "mright" << 50 << 100;
        // A one-frame range at 98 to 99 moves right to 99 to 100, the stream's end.
        QTest::newRow("one frame, right") << 98 << 99 << "mright" << 99 << 100;
    }

    void nudgeButtons()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, button);
        QVERIFY(measure(write("source.dts", MakeStream(100, 10))));
        // The end is typed before the start, so each row's range is set in that order.
        type("tospinner", QString::number(to));
        type("fromspinner", QString::number(from));
        verifyRange(from, to, 10);

        click(qPrintable(button));
        QFETCH(int, newFrom);
        QFETCH(int, newTo);
        verifyRange(newFrom, newTo, 10);
    }

    // A typed end still pending (no Enter, the focus still in its box) is
    // committed before the save reads the range: the file holds what the
    // boxes show, and the fields agree.
    void savesAPendingTypedValue()
    {
        // 188 frames of 10 bytes. Frames 10 to 100 are bytes 100 to 1000, hence substr(100, 900)
        // below.
        const std::string bytes = MakeStream(188, 10);
        QVERIFY(measure(write("source.dts", bytes)));
        QVERIFY(chooseTarget(Name(*m_dir / "cut.dts")));
        type("fromspinner", "10");
        spin("tospinner")->setFocus();
        // setFocus then no Enter: the end is typed but not committed.
        type("tospinner", "100", false);
        QCOMPARE(spin("tospinner")->Value(), 100);
        // 188 − 10 = 178, the count before the typed end is applied.
        QCOMPARE(text("d_samplesfield"), QStringLiteral("178")); // not yet applied

        // As a shortcut would, without the focus leaving the box.
        m_form->TrimPage()->savebuttonClick();
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(ReadFile(*m_dir / "cut.dts"), bytes.substr(100, 900));
        verifyRange(10, 100, 10);
        // A selection is a first frame and a count: 10 + 90 = 100.
        QCOMPARE(m_form->TrimPage()->Session()->Selection(), (TFrameSelection{10, 90}));
        QCOMPARE(status(), QStringLiteral("Saved 90 frames (900 bytes) to cut.dts."));
    }

    // One selection, whichever control sets it: typed, dragged on the
    // selector, stepped from the keyboard, or set by the page.
    void oneSelectionWhateverSetsIt()
    {
        QVERIFY(measure(write("source.dts", MakeStream(100, 10))));
        TTrimPage *page = m_form->TrimPage();
        // Checks every view against the session's selection, whichever control last set it.
        const auto shown = [&] {
            verifyRange(page->Session()->Selection().first, page->Session()->Selection().end(), 10);
            QCOMPARE(text("d_samplesfield"), QString::number(page->Session()->Selection().count));
        };
        type("fromspinner", "20");
        // Start 20 in a 100-frame stream gives first 20 and count 80.
        QCOMPARE(page->Session()->Selection(), (TFrameSelection{20, 80}));
        shown();
        ss1()->SetSel_Max(60);
        // Moving the selector's end to 60 gives 20 to 60, a count of 40.
        QCOMPARE(page->Session()->Selection(), (TFrameSelection{20, 40}));
        shown();
        spin("tospinner")->setFocus();
        QTest::keyClick(spin("tospinner"), Qt::Key_Up);
        QTest::keyClick(spin("fromspinner"), Qt::Key_Down);
        // Up moves the end from 60 to 61, and Down moves the start from 20 to 19; 19 to 61 is a
        // count of 42.
        QCOMPARE(page->Session()->Selection(), (TFrameSelection{19, 42}));
        shown();
        page->SetSelection({70, 30});
        // A selection set by the page is kept as given when it fits: 70 to 100.
        QCOMPARE(page->Session()->Selection(), (TFrameSelection{70, 30}));
        shown();
        page->SetSelection({5, 500}); // kept within the stream
        QCOMPARE(page->Session()->Selection(), (TFrameSelection{5, 95}));
        shown();
    }

    // Times from exact sample counts: a frame that starts on a whole
    // millisecond shows that millisecond, and a run of frames plays as long
    // wherever it lies.
    void wholeMillisecondsAreNotShownShort()
    {
        QVERIFY(measure(Name(SamplePath("tone-stereo-768k.dts"))));
        type("fromspinner", "45");
        QCOMPARE(text("fromlabel"), QStringLiteral("000:00:00:480 (12)"));
        // Every start position gives the same duration for 87 frames.
        for (const int from : {0, 3, 10, 45, 100}) {
            m_form->TrimPage()->SetSelection({from, 87});
            QCOMPARE(text("d_durationfield"), QStringLiteral("000:00:00:928 (23)"));
        }
        // The start label carries a tooltip.
        QVERIFY(!get("fromlabel")->toolTip().isEmpty());
    }

    void savesTheChosenFrames()
    {
        // 30 frames of 50 bytes. Frames 10 to 20 are bytes 500 to 1000, 500 bytes in all.
        const std::string bytes = MakeStream(30, 50);
        QVERIFY(measure(write("source.dts", bytes)));
        const QString target = Name(*m_dir / "cut.dts");
        QVERIFY(chooseTarget(target));
        QCOMPARE(text("destfile"), target);
        QVERIFY(get<QPushButton>("savebutton")->isEnabled());
        type("tospinner", "20");
        type("fromspinner", "10");
        QCOMPARE(text("d_sizefield"), QStringLiteral("500"));

        // Made after the measurement, so it records only the save's messages and paints.
        StatusLog log(m_form.get(), "savebutton");
        click("savebutton");
        QCOMPARE(ReadFile(*m_dir / "cut.dts"), bytes.substr(500, 500));

        // During the copy: its status, the hourglass, the button disabled and
        // the progress shown, all painted at once.
        QVERIFY2(log.saveFault().isEmpty(), qPrintable(log.saveFault()));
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
        const std::string bytes = MakeStream(30, 50);
        QVERIFY(measure(write("source.dts", bytes)));
        const QString target = write("cut.dts", "old");
        QVERIFY(chooseTarget(target));

        StatusLog log(m_form.get(), "savebutton");
        // Queued before the click, because the question shows during the click.
        const auto question = modal::Press(QMessageBox::StandardButton(answer));
        click("savebutton");
        QVERIFY(question->answered());
        QCOMPARE(question->seen().title, QStringLiteral("Warning"));
        QCOMPARE(question->seen().text, QStringLiteral("File Exists - Overwrite?"));
        // On Cancel, the target keeps its "old" bytes and no message is logged. On OK, all 30
        // frames, the whole source, are written.
        QCOMPARE(ReadFile(*m_dir / "cut.dts"), written ? bytes : std::string("old"));
        QCOMPARE(log.messages().isEmpty(), !written);
        // What was written, by name; the file is named beneath the question.
        QCOMPARE(status(),
                 written ? QStringLiteral("Saved 30 frames (1.5 kB) to cut.dts.") : QStringLiteral("Ready..."));
        QCOMPARE(question->seen().detail, target);
    }

    void targetNamingTheSource()
    {
        const std::string bytes = MakeStream(30, 50);
        const QString source = write("source.dts", bytes);
        QVERIFY(measure(source));
        // The target chosen is the source itself.
        QVERIFY(chooseTarget(source));
        type("tospinner", "20");
        type("fromspinner", "10");

        // Not const, because it is replaced for the second save below.
        auto question = modal::Press(QMessageBox::Ok);
        click("savebutton");
        QVERIFY(question->answered());
        // The question keeps its text and names the file, saying it is the source.
        QCOMPARE(question->seen().text, QStringLiteral("File Exists - Overwrite?"));
        QCOMPARE(question->seen().detail, source + QStringLiteral("\nThis file is also a source of what is saved."));
        // The source now holds the 10 frames cut from it, bytes 500 to 1000.
        QCOMPARE(ReadFile(*m_dir / "source.dts"), bytes.substr(500, 500));
        // Measured again, the status still says what was saved.
        QCOMPARE(status(), QStringLiteral("Saved 10 frames (500 bytes) to source.dts."));

        // The page shows the source as it is now, and cuts from that.
        QCOMPARE(text("s_sizefield"), QStringLiteral("500"));
        // Measured again after the save: 500 bytes in 10 frames of 50.
        QCOMPARE(text("s_samplesfield"), QStringLiteral("10"));
        verifyRange(0, 10, 50);
        type("tospinner", "5");
        type("fromspinner", "2");
        question = modal::Press(QMessageBox::Ok);
        click("savebutton");
        QVERIFY(question->answered());
        // Frames 2 to 5 of the new source are the original frames 12 to 15: bytes 600 to 750, so
        // substr(600, 150).
        QCOMPARE(ReadFile(*m_dir / "source.dts"), bytes.substr(600, 150));
    }

    void refusesASourceChangedSinceMeasured_data()
    {
        QTest::addColumn<bool>("replaced"); // otherwise grown
        QTest::newRow("grown") << false;
        // Same size, so the size alone cannot show that the file changed.
        QTest::newRow("replaced by a file of the same size") << true;
    }

    void refusesASourceChangedSinceMeasured()
    {
        QFETCH(bool, replaced);
        const QString source = write("source.dts", MakeStream(30, 50));
        QVERIFY(measure(source));
        QVERIFY(chooseTarget(Name(*m_dir / "cut.dts")));
        if (replaced) {
            write("other.dts", MakeStream(30, 50));
            // A freshly written file of the same size is renamed over the measured one.
            std::filesystem::rename(*m_dir / "other.dts", *m_dir / "source.dts");
        } else {
            // Appending 4 bytes grows the source past its measured size.
            std::ofstream(source.toStdString(), std::ios::app) << "more";
        }

        StatusLog log(m_form.get(), "savebutton");
        const auto error = modal::Press(QMessageBox::Ok);
        click("savebutton");
        QVERIFY(error->answered());
        QCOMPARE(error->seen().text,
                 QStringLiteral("The file has changed since it was measured: nothing was "
                                "written, and it is measured again."));
        QCOMPARE(error->seen().detail, source);
        // The refusal comes before anything is written.
        QVERIFY(!std::filesystem::exists(*m_dir / "cut.dts"));

        // Measured again, it is cut.
        QVERIFY(WaitForJobs(m_form.get()));
        click("savebutton");
        QVERIFY(std::filesystem::exists(*m_dir / "cut.dts"));
    }

    void damageTheMeasurementMissedIsFoundByTheSave()
    {
        // Past the size measured whole: frame 1000 lies between the frames
        // sampled, its sync word broken.
        constexpr int kFrames = 17 * 1024;
        std::string stream;
        // The offsets below take each frame as 1024 bytes.
        stream.reserve(std::size_t{kFrames} * 1024);
        for (int i = 0; i < kFrames; ++i)
            stream += Stereo48()[static_cast<std::size_t>(i) % Stereo48().size()];
        // Zeroes a byte inside frame 1000's sync word, at 1000 × 1024 + 1.
        stream[1000 * 1024 + 1] = 0;
        QVERIFY(measure(write("long.dts", stream)));
        // The measurement still counts every frame, so it missed the damage.
        QCOMPARE(text("s_samplesfield"), QString::number(kFrames));
        QVERIFY(chooseTarget(Name(*m_dir / "cut.dts")));
        // The range 900 to 1100 covers the damaged frame 1000.
        type("tospinner", "1100");
        type("fromspinner", "900");

        const auto error = modal::Press(QMessageBox::Ok);
        const auto offer = modal::Press(QMessageBox::Ok); // the repair, once read again
        click("savebutton");
        QVERIFY(error->answered());
        // 1000 × 1024 = 1024000, the start of the damaged frame.
        QVERIFY2(error->seen().text.startsWith(QStringLiteral("No frame starts at byte 1024000")),
                 qPrintable(error->seen().text));
        QTRY_VERIFY(offer->answered());
        QCOMPARE(offer->seen().detail, Name(*m_dir / "long.dts"));
        // The target is not written when the save fails.
        QVERIFY(!std::filesystem::exists(*m_dir / "cut.dts"));

        // Every frame was then read: the page shows the damage, and the next
        // save leaves it out.
        QCOMPARE(text("s_samplesfield"), QString::number(kFrames - 1));
        type("tospinner", "1100");
        type("fromspinner", "900");
        click("savebutton");
        // The same numbers now index the repaired stream, whose frame 1000 is the old frame 1001:
        // old frames 900 to 999, then old frames 1001 to 1100, 100 frames each.
        QCOMPARE(ReadFile(*m_dir / "cut.dts"),
                 stream.substr(900 * 1024, 100 * 1024) + stream.substr(1001 * 1024, 100 * 1024));
    }

    void sourceThatNamesNoFile()
    {
        QVERIFY(measure(write("source.dts", MakeStream(30, 50))));
        type("fromspinner", "5");
        QVERIFY(chooseTarget(Name(*m_dir / "cut.dts")));

        const QString missing = Name(*m_dir / "missing.dts");
        QVERIFY(measure(missing));
        // The name shown changes to the missing file, while the size and the range 5 to 30 stay
        // from the previous measurement.
        QCOMPARE(text("sourcefile"), missing);
        QCOMPARE(text("s_sizefield"), QStringLiteral("1500"));
        verifyRange(5, 30, 50);
        QCOMPARE(status(), QStringLiteral("Ready..."));

        // The save opens the name shown, and fails.
        const auto error = modal::Press(QMessageBox::Ok);
        click("savebutton");
        QVERIFY(error->answered());
        QCOMPARE(error->seen().title, QStringLiteral("Quarnel"));
        QCOMPARE(error->seen().text, QStringLiteral("File not found."));
        QCOMPARE(error->seen().detail, missing);
        QVERIFY(!std::filesystem::exists(*m_dir / "cut.dts"));
        QCOMPARE(status(), QStringLiteral("Ready..."));
        // After the failure, the save can be tried again and no busy cursor is left.
        QVERIFY(get<QPushButton>("savebutton")->isEnabled());
        QVERIFY(!busyCursor());

        // The window goes on working.
        QVERIFY(measure(write("other.dts", MakeStream(7, 10))));
        verifyRange(0, 7, 10);
    }

    void failedMeasurementKeepsThePreviousSource_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The command line's words, with a full stop.
        const QString noFrameSize = QStringLiteral("Not a DTS stream: there is no second sync word, so no frame size.");
        QTest::newRow("one byte") << QByteArray("\x7F", 1) << noFrameSize;
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Not a DTS stream: the file is empty.");
        // A single 100-byte frame: no second sync word follows to size it.
        QTest::newRow("one frame, no second sync word") << QByteArray::fromStdString(MakeStream(1, 100)) << noFrameSize;
    }

    void failedMeasurementKeepsThePreviousSource()
    {
        QFETCH(QByteArray, bytes);
        const QString previous = write("source.dts", MakeStream(30, 50));
        QVERIFY(measure(previous));
        // A range set before the failure, which must survive it.
        type("fromspinner", "5");

        const auto error = modal::Press(QMessageBox::Ok);
        QVERIFY(measure(write("bad.dts", bytes.toStdString())));
        QVERIFY(error->answered());
        QCOMPARE(error->seen().title, QStringLiteral("Quarnel"));
        QTEST(error->seen().text, "message");

        QCOMPARE(text("sourcefile"), previous);
        QCOMPARE(text("s_sizefield"), QStringLiteral("1500"));
        QCOMPARE(text("s_samplesizefield"), QStringLiteral("50"));
        // The range 5 to 30 and the enabled group show the previous source kept whole.
        verifyRange(5, 30, 50);
        QVERIFY(get<QGroupBox>("GroupBox3")->isEnabled());
        QCOMPARE(status(), QStringLiteral("Ready..."));
        QVERIFY(!busyCursor());
    }

    void failedFirstMeasurementLeavesThePageAsAtStart()
    {
        const auto error = modal::Press(QMessageBox::Ok);
        // With no earlier source, a failed measurement leaves every field empty and the controls
        // disabled.
        QVERIFY(measure(write("bad.dts", "\x7F")));
        QVERIFY(error->answered());
        QCOMPARE(text("sourcefile"), QString());
        QCOMPARE(text("s_sizefield"), QString());
        QVERIFY(!get<QGroupBox>("GroupBox3")->isEnabled());
        QVERIFY(!get<QPushButton>("Dclick")->isEnabled());
    }

    void refusesMoreFramesThanItCanShow()
    {
        // A sync word at offset 1 gives one-byte frames; the file is sparse.
        const auto path = m_dir->write("huge.dts", "\x7F\x7F\xFE\x80\x01");
        // 2³¹ + 8 bytes of one-byte frames is more frames than an int can hold, 2³¹ − 1.
        std::filesystem::resize_file(path, (std::int64_t{1} << 31) + 8);

        const auto error = modal::Press(QMessageBox::Ok);
        QVERIFY(measure(Name(path)));
        QVERIFY(error->answered());
        QVERIFY2(error->seen().text.startsWith(QStringLiteral("Too many frames")), qPrintable(error->seen().text));
        QCOMPARE(text("sourcefile"), QString());
        QVERIFY(!get<QGroupBox>("GroupBox3")->isEnabled());
    }

    void remeasuring_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("newFrames");
        QTest::addColumn<int>("newFrameSize");

        QTest::newRow("same frame count, other frame size") << 94 << 0 << 94 << 20;
        // A start of 500 beyond the new 300 frames; the rows after it put the start exactly at,
        // and one below, the new count.
        QTest::newRow("fewer frames than the start") << 1000 << 500 << 300 << 10;
        QTest::newRow("as many frames as the start") << 1000 << 300 << 300 << 10;
        QTest::newRow("one frame more than the start") << 1000 << 300 << 301 << 10;
        QTest::newRow("more frames") << 100 << 50 << 1000 << 10;
    }

    void remeasuring()
    {
        QFETCH(int, frames);
        QFETCH(int, start);
        QFETCH(int, newFrames);
        QFETCH(int, newFrameSize);
        QVERIFY(measure(write("first.dts", MakeStream(frames, 10))));
        // Types only when the start is not already 0.
        if (start)
            type("fromspinner", QString::number(start));
        QCOMPARE(ss1()->Sel_Min(), start);

        QVERIFY(measure(write("second.dts", MakeStream(newFrames, newFrameSize))));
        QCOMPARE(ss1()->Samples(), newFrames);
        // Whatever the old start was, a new source selects its whole length.
        verifyRange(0, newFrames, newFrameSize);
        for (const char *name : {"fromspinner", "tospinner"}) {
            QCOMPARE(spin(name)->MinValue(), 0);
            QCOMPARE(spin(name)->MaxValue(), newFrames);
        }
        QCOMPARE(text("d_samplesizefield"), QString::number(newFrameSize));
    }

    void cancelledDialogsChangeNothing()
    {
        // Queued before the click; the cancelled dialog must leave the page as it was at start.
        auto cancel = modal::Cancel();
        click("Sclick");
        QVERIFY(cancel->answered());
        QCOMPARE(text("sourcefile"), QString());
        // The status text is still the page's initial one.
        QCOMPARE(status(), QStringLiteral("准备就绪..."));
        QVERIFY(!get<QGroupBox>("GroupBox3")->isEnabled());

        QVERIFY(measure(write("source.dts", MakeStream(10, 10))));
        cancel = modal::Cancel();
        click("Dclick");
        QVERIFY(cancel->answered());
        QCOMPARE(text("destfile"), QString());
        // With no target chosen, save stays disabled.
        QVERIFY(!get<QPushButton>("savebutton")->isEnabled());
    }

    // Streams whose headers are read: real times, the frame size range, and
    // the summary beside the status text, which stays as it was.
    void headerStreams_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("frameSize");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("frame47"); // when frame 47 starts
        QTest::addColumn<QString>("from47");  // the cut from frame 47 to the end
        QTest::addColumn<QString>("size47");  // its frames' sizes
        QTest::addColumn<QString>("summary");

        QTest::newRow("44.1 kHz") << "tone-stereo-44k-1411k.dts"
                                  << "354304"
                                  << "2048" << 173 << "000:00:02:008 (00)"
                                  << "000:00:00:545 (13)"
                                  << "000:00:01:462 (11)"
                                  << "2048"
                                  << "DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 frames";
        QTest::newRow("44.1 kHz, 14-bit") << "tone-stereo-44k-1411k-be14.dts"
                                          << "405166"
                                          << "2342" << 173 << "000:00:02:008 (00)"
                                          << "000:00:00:545 (13)"
                                          << "000:00:01:462 (11)"
                                          << "2342"
                                          << "DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 frames · 14-bit big-endian";
        QTest::newRow("DTS-HD, sizes vary")
            << "hd-variable-5.1.dts"
            << "708944"
            << "4264 (2424–5192)" << 188 << "000:00:02:005 (00)"
            << "000:00:00:501 (12)"
            << "000:00:01:504 (12)"
            << "3240 (2424–5180)"
            << "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames · DTS-HD, frame sizes vary";
    }

    void headerStreams()
    {
        QFETCH(QString, sample);
        QFETCH(int, frames);
        QFETCH(QString, duration);
        QFETCH(QString, frameSize);
        QFETCH(QString, summary);
        // Made before the measurement, so both of its status messages are logged.
        StatusLog log(m_form.get(), "savebutton");
        QVERIFY(measure(Name(SamplePath(sample.toStdString()))));

        QTEST(text("s_sizefield"), "size");
        QCOMPARE(text("s_samplesizefield"), frameSize);
        QCOMPARE(text("s_samplesfield"), QString::number(frames));
        QCOMPARE(text("s_durationfield"), duration);
        QCOMPARE(ss1()->Samples(), frames);
        QCOMPARE(text("tolabel"), duration);
        QCOMPARE(text("d_durationfield"), duration);
        QCOMPARE(text("d_samplesizefield"), frameSize);
        // The whole stream is selected, so the cut's size is the source's size.
        QCOMPARE(text("d_sizefield"), text("s_sizefield"));

        type("fromspinner", "47");
        QTEST(text("fromlabel"), "frame47");
        QTEST(text("d_durationfield"), "from47");
        QCOMPARE(text("d_samplesfield"), QString::number(frames - 47));
        QTEST(text("d_samplesizefield"), "size47");

        // The summary goes to its own label; the status text follows the usual two messages.
        QCOMPARE(log.messages(), (QStringList{"Please Wait...", "Ready..."}));
        auto *label = get<TElidedLabel>("summarylabel");
        QCOMPARE(label->FullText(), summary);
        QCOMPARE(label->toolTip(), summary);
        QVERIFY(label->isVisible());
        QCOMPARE(status(), QStringLiteral("Ready..."));
    }

    // The summary keeps off the status text and fits the bar, cut short
    // with its whole text in the tooltip when it is too long; it belongs
    // to the trim page, and a stream known by its sync words alone has none.
    void summaryFitsTheStatusBar()
    {
        // The "abc" prefix puts 3 bytes before the first frame.
        std::string bytes = "abc" + WithExtensions({3000, 2500, 4000, 2424, 5192, 3100, 2800, 3300, 4100, 2600});
        // Three frames cut short in the middle: damage, each reported.
        for (const std::size_t at : {30000u, 20000u, 10000u})
            bytes.erase(at, 700);
        QVERIFY(measure(write("damaged.dts", bytes)));

        auto *label = get<TElidedLabel>("summarylabel");
        auto *bar = get<QStatusBar>("sb1");
        const QString full = label->FullText();
        QVERIFY2(full.contains(QStringLiteral("3 bytes before the first frame")), qPrintable(full));
        QVERIFY2(full.contains(QStringLiteral("damaged frame at byte")), qPrintable(full));
        QCOMPARE(label->toolTip(), full);
        QVERIFY(label->isVisible());
        QVERIFY(label->geometry().right() < bar->width());
        // The label lies inside the bar and to the right of the status text.
        QVERIFY(label->x() > bar->fontMetrics().horizontalAdvance(status()));
        // When too wide, the label text ends in an ellipsis and is shorter than the full text;
        // otherwise it is the full text.
        if (label->fontMetrics().horizontalAdvance(full) > label->contentsRect().width())
            QVERIFY2(label->text().endsWith(QChar(0x2026)) && label->text().size() < full.size(),
                     qPrintable(label->text()));
        else
            QCOMPARE(label->text(), full);

        auto *tabs = get<QTabBar>("qt_tabwidget_tabbar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // The summary is hidden on the other tab and shown again on the trim tab.
        QVERIFY(!label->isVisible());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY(label->isVisible());

        QVERIFY(measure(write("source.dts", MakeStream(94, 10))));
        // A stream measured by its sync words alone has no summary.
        QVERIFY(!label->isVisible());
    }

    // A cut of a stream whose frames differ in size: exactly the frames
    // chosen, from one sync word up to the next.
    void cutsAVaryingStreamOnItsFrames()
    {
        const std::string source = ReadFile(SamplePath("hd-variable-5.1.dts"));
        QVERIFY(measure(Name(SamplePath("hd-variable-5.1.dts"))));
        QVERIFY(chooseTarget(Name(*m_dir / "cut.dts")));
        type("tospinner", "141");
        type("fromspinner", "47");

        StatusLog log(m_form.get(), "savebutton");
        click("savebutton");
        QVERIFY2(log.saveFault().isEmpty(), qPrintable(log.saveFault()));
        const std::string cut = ReadFile(*m_dir / "cut.dts");
        QCOMPARE(QString::number(cut.size()), text("d_sizefield"));

        // Where the core frames start (the extension blocks have sync words
        // of their own): the cut runs from frame 47's to frame 141's.
        const std::string sync("\x7F\xFE\x80\x01", 4);
        std::vector<std::size_t> starts;
        // Collects each occurrence, searching again from one byte past the last match.
        for (std::size_t pos = source.find(sync); pos != std::string::npos; pos = source.find(sync, pos + 1))
            starts.push_back(pos);
        // 188 matches, one per core frame, so index n is where frame n starts.
        QCOMPARE(starts.size(), std::size_t(188));
        // Frames 47 to 140, from frame 47's sync word up to frame 141's.
        QCOMPARE(cut, source.substr(starts[47], starts[141] - starts[47]));
    }

    // A source changed where its stamp can't tell: the cut finds no frame
    // where the page promised one, says so and writes nothing.
    void cutStopsWhereNoFrameStarts()
    {
        std::string bytes = WithExtensions({3000, 2500, 4000, 2424, 5192});
        const auto path = m_dir->write("source.dts", bytes);
        QVERIFY(measure(Name(path)));
        QVERIFY(chooseTarget(Name(*m_dir / "cut.dts")));
        type("fromspinner", "2");

        const auto written = std::filesystem::last_write_time(path);
        // 2012 + 3000 + 2012 + 2500 = 9524, the byte named in the error below.
        bytes[2012 + 3000 + 2012 + 2500] = 0; // the sync word of frame 2
        m_dir->write("source.dts", bytes);
        // Restoring the modification time, with the size unchanged, leaves the stamp unable to
        // show the change.
        std::filesystem::last_write_time(path, written);

        const auto error = modal::Press(QMessageBox::Ok);
        const auto offer = modal::Press(QMessageBox::Ok);
        click("savebutton");
        QVERIFY(error->answered());
        QTRY_VERIFY(offer->answered());
        QCOMPARE(error->seen().title, QStringLiteral("Quarnel"));
        QVERIFY2(error->seen().text.startsWith(QStringLiteral("No frame starts at byte 9524")),
                 qPrintable(error->seen().text));
        QVERIFY(!std::filesystem::exists(*m_dir / "cut.dts"));
        // Read again, the stream keeps the range by its times, never wider,
        // and says so: frames 2 to 5 were chosen, frame 2 is now damage.
        QVERIFY2(status().startsWith(QStringLiteral("The source was read again; the range")), qPrintable(status()));
        // The re-read finds 4 frames, and frame 2's damage leaves the kept range at 2 frames
        // starting at frame 2.
        QCOMPARE(m_form->TrimPage()->Session()->SourceFrames(), 4);
        QCOMPARE(m_form->TrimPage()->Session()->Selection(), (TFrameSelection{2, 2}));
        QCOMPARE(ss1()->Sel_Min(), 2);
        QCOMPARE(ss1()->Sel_Max(), 4);
    }

    // A field that ignores typing looks it: the window's colour behind
    // its text; every one that takes typing, the colour of a box to type in.
    void fieldsLookAsEditableAsTheyAre()
    {
        // Colours that tell the two apart, whatever the platform's.
        const QPalette platform = QApplication::palette();
        QPalette distinct = platform;
        distinct.setColor(QPalette::Base, Qt::white);
        distinct.setColor(QPalette::Window, QColor(0xd0, 0xd0, 0xd0));
        QApplication::setPalette(distinct);
        // Restores the platform palette even when a check returns from the test early.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(platform); });
        // A new form, built after the palette is set so that its widgets take the distinct
        // colours; it replaces the form made by init.
        m_form = std::make_unique<TForm1>();
        m_form->show();
        int readOnly = 0, editable = 0;
        for (QLineEdit *edit : m_form->findChildren<QLineEdit *>()) {
            // A spin box's own edit is drawn by the spin box.
            if (!edit->isVisibleTo(m_form.get()) || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                continue;
            const QPalette &colours = edit->palette();
            // Looks read-only exactly when its Base colour equals its Window colour.
            const bool looksReadOnly = colours.color(QPalette::Base) == colours.color(QPalette::Window);
            QVERIFY2(looksReadOnly == edit->isReadOnly(),
                     qPrintable(edit->objectName() + u' ' + colours.color(QPalette::Base).name() + u' '
                                + colours.color(QPalette::Window).name()));
            ++(edit->isReadOnly() ? readOnly : editable);
        }
        // Lower bounds on the counts, so the loop cannot pass by checking no fields at all.
        QVERIFY(readOnly >= 8);
        QVERIFY(editable >= 4);
    }

    // The source and target fields take a typed path with Enter: the source
    // is measured, the target chosen, a bare name beside the source; a path
    // left without Enter is not taken.
    void typedPathsAreTaken()
    {
        const QString source = write("typed.dts", MakeStream(20, 10));
        auto *sourceField = get<QLineEdit>("sourcefile");
        auto *targetField = get<QLineEdit>("destfile");
        QVERIFY(!sourceField->isReadOnly() && !targetField->isReadOnly());
        sourceField->setFocus();
        QTest::keyClicks(sourceField, source);
        // Enter takes the typed path, and the source is measured from it.
        QTest::keyClick(sourceField, Qt::Key_Return);
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(m_form->TrimPage()->Session()->SourceName(), source);
        QCOMPARE(m_form->TrimPage()->Session()->SourceFrames(), 20);

        targetField->setFocus();
        QTest::keyClicks(targetField, QStringLiteral("typed-out.dts"));
        QTest::keyClick(targetField, Qt::Key_Return);
        // A bare name is placed in the source's folder.
        QCOMPARE(m_form->TrimPage()->Session()->TargetName(), Name(*m_dir / "typed-out.dts"));
        QCOMPARE(targetField->text(), Name(*m_dir / "typed-out.dts"));
        QVERIFY(get<QPushButton>("savebutton")->isEnabled());

        QTest::keyClicks(targetField, QStringLiteral("x"));
        spin("fromspinner")->setFocus();
        // Typing "x" and leaving without Enter puts the last taken path back.
        QCOMPARE(targetField->text(), Name(*m_dir / "typed-out.dts"));
    }

    void targetDialogProposesANameFromTheSourceThenTheLastName()
    {
        QVERIFY(measure(write("source.dts", MakeStream(10, 10))));
        QStringList proposed;
        for (const char *name : {"one.dts", "two.dts"}) {
            const auto answer = modal::ChooseFile(Name(*m_dir / name));
            click("Dclick");
            proposed.append(QFileInfo(answer->seen().proposed).fileName());
        }
        // First beside the source and named for it, then the name chosen last.
        QCOMPARE(proposed, (QStringList{"source-cut.dts", "one.dts"}));
        QCOMPARE(text("destfile"), Name(*m_dir / "two.dts"));

        // The target belongs to its source: another source has none, nor
        // its save options those chosen for the one before.
        get<QCheckBox>("saveoptions_coreonly")->setChecked(true);
        QVERIFY(measure(write("other.dts", MakeStream(20, 10))));
        QCOMPARE(text("destfile"), QString());
        QVERIFY(!get<QPushButton>("savebutton")->isEnabled());
        // A new source clears the target and resets the save choices to their defaults.
        QVERIFY(!get<QCheckBox>("saveoptions_coreonly")->isChecked());
        QVERIFY(m_form->TrimPage()->Session()->SaveChoices() == TSaveChoices());
        const auto answer = modal::Cancel();
        click("Dclick");
        QCOMPARE(QFileInfo(answer->seen().proposed).fileName(), QStringLiteral("other-cut.dts"));
    }

    // The name chosen follows the kind of file chosen after it, so that a
    // Matroska file is not saved under a stream's name; other names stay.
    void targetNameFollowsTheKindOfFile()
    {
        QVERIFY(measure(Name(SamplePath("tone-stereo-768k.dts"))));
        auto *kind = get<QComboBox>("saveoptions_target");
        // Sets the kind of file to save and returns the target's file name as it then stands.
        const auto choose = [&](TSaveChoices::Target target) {
            kind->setCurrentIndex(kind->findData(int(target)));
            return QFileInfo(text("destfile")).fileName();
        };
        QVERIFY(chooseTarget(Name(*m_dir / "scene.dts")));
        QCOMPARE(choose(TSaveChoices::Target::Matroska), QStringLiteral("scene.mka"));
        QCOMPARE(choose(TSaveChoices::Target::DtsCdWav), QStringLiteral("scene.wav"));
        QCOMPARE(choose(TSaveChoices::Target::AsSource), QStringLiteral("scene.dts"));
        // The extension follows each kind chosen: .mka, .wav, back to .dts, then .mka again.
        QCOMPARE(choose(TSaveChoices::Target::Matroska), QStringLiteral("scene.mka"));
        click("savebutton");
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(ReadFile(*m_dir / "scene.mka").substr(0, 4), std::string("\x1A\x45\xDF\xA3")); // Matroska's mark
        QVERIFY(!std::filesystem::exists(*m_dir / "scene.dts"));

        QVERIFY(chooseTarget(Name(*m_dir / "scene.bin")));
        // A name whose extension is not one these kinds set stays as it was.
        QCOMPARE(choose(TSaveChoices::Target::Be16), QStringLiteral("scene.bin"));
    }
};

QUARNEL_UI_TEST_MAIN(TrimPageTest)
#include "trimpage_test.moc"
