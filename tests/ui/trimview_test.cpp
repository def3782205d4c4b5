// SPDX-License-Identifier: GPL-3.0-or-later
// The trim page's views of the audio: the waveform, the detail strip, the
// listen buttons, typed times and the check of a saved file.
#include "audio/framedecoder.h"
#include "audio/overview.h"
#include "audio/silence.h"
#include "controls/framedetailstrip.h"
#include "controls/sampleselector.h"
#include "controls/waveformstrip.h"
#include "ui/audioplayer.h"
#include "ui/detailcontroller.h"
#include "ui/framerangesource.h"
#include "ui/main.h"
#include "ui/snapcontroller.h"
#include "ui/spinedit.h"
#include "ui/splitdialog.h"
#include "ui/trimpage.h"
#include "ui/waveformcontroller.h"

#include "support/formchild.h"
#include "support/jobwait.h"
#include "support/modalanswer.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

std::string Repeated(const char *sample, int times)
{
    const std::string bytes = ReadFile(SamplePath(sample));
    std::string out;
    for (int i = 0; i < times; ++i)
        out += bytes;
    return out;
}

// Answers the next message box with its Repair... button.
std::unique_ptr<modal::Answer> PressRepair()
{
    return std::make_unique<modal::Answer>(
        [](QWidget *dialog) {
            for (auto *button : dialog->findChildren<QAbstractButton *>()) {
                if (button->text() == QStringLiteral("Repair..."))
                    return button->click();
            }
            dialog->close();
        },
        &QMessageBox::staticMetaObject);
}

} // namespace

class TrimViewTest : public QObject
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
    TTrimPage *page() const { return m_form->TrimPage(); }
    QString status() const { return get<QStatusBar>("sb1")->currentMessage(); }

    QString write(const char *name, const std::string &bytes) const { return Name(m_dir->write(name, bytes)); }

    bool measure(const QString &fileName)
    {
        const auto answer = modal::ChooseFile(fileName);
        QTest::mouseClick(get<QPushButton>("Sclick"), Qt::LeftButton);
        return WaitForJobs(m_form.get()) && answer->answered();
    }

    void typeInto(QWidget *edit, const QString &keys)
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, keys);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    void wheel(QWidget *widget, int notches)
    {
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(at, widget->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto *tabs = get<QTabBar>("qt_tabwidget_tabbar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    }

    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
        modal::VerifyNoneUnexpected();
    }

    // A click or a drag on the detail strip puts the marker it shows on the
    // frame under the mouse, zoomed in or not, and the page's one selection
    // (boxes, selector, waveform) follows.
    void detailStripPlacesTheMarkers()
    {
        QVERIFY(measure(write("long.dts", Repeated("tone-5.1-1509k.dts", 20)))); // 1880 frames
        auto *detail = get<FrameDetailStrip>("detailstrip");
        auto *from = get<TSpinEdit>("fromspinner");
        auto *to = get<TSpinEdit>("tospinner");
        typeInto(from, QStringLiteral("1000"));
        QCOMPARE(page()->Detail()->Marker(), TMarker::Start);
        QCOMPARE(detail->markerFrame(), 1000);
        QVERIFY(detail->firstVisibleFrame() <= 1000 && 1000 < detail->firstVisibleFrame() + detail->framesShown());

        for (const int notches : {0, 3, 6}) {
            wheel(detail, notches);
            const int frame = detail->firstVisibleFrame() + detail->visibleFrameCount() / 3;
            const int x = (detail->xOfFrame(frame) + detail->xOfFrame(frame + 1)) / 2;
            QTest::mouseClick(detail, Qt::LeftButton, {}, QPoint(x, detail->height() / 2));
            QCOMPARE(page()->Session()->Selection().first, frame);
            QCOMPARE(from->Value(), frame);
            QCOMPARE(get<TSampleSelector>("ss1")->Sel_Min(), frame);
            QCOMPARE(get<WaveformStrip>("waveform")->selectionFirst(), frame);
            QCOMPARE(detail->markerFrame(), frame);
        }
        QVERIFY(detail->framesShown() < FrameDetailStrip::DefaultFramesShown / 4);
        // The selector's keys move the marker the strip shows.
        const int picked = page()->Session()->Selection().first;
        get<TSampleSelector>("ss1")->setFocus();
        QTest::keyClick(get<TSampleSelector>("ss1"), Qt::Key_Right);
        QCOMPARE(page()->Session()->Selection().first, picked + 1);
        QCOMPARE(detail->markerFrame(), picked + 1);

        // The end marker, once moved, is the one shown and placed; a drag
        // takes it along.
        typeInto(to, QStringLiteral("1500"));
        QCOMPARE(page()->Detail()->Marker(), TMarker::End);
        QCOMPARE(detail->markerFrame(), 1500);
        const int frame = detail->firstVisibleFrame() + 2;
        QTest::mousePress(detail, Qt::LeftButton, {}, QPoint(detail->xOfFrame(frame + 3), 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(detail->xOfFrame(frame), 5), detail->mapToGlobal(QPointF(0, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(detail, &move);
        QTest::mouseRelease(detail, Qt::LeftButton, {}, QPoint(detail->xOfFrame(frame), 5));
        QCOMPARE(page()->Session()->Selection().end(), frame);
        QCOMPARE(to->Value(), frame);
        QCOMPARE(get<TSampleSelector>("ss1")->Sel_Max(), frame);
    }

    // Half tone, half silence: the waveform's step lies in the column the
    // selector's mapping puts the first silent frame in.
    void waveformShowsTheStepWhereTheSelectorPutsIt()
    {
        const std::string tone = ReadFile(SamplePath("tone-stereo-768k.dts"));
        QVERIFY(
            measure(write("step.dts", Repeated("tone-stereo-768k.dts", 4) + Repeated("silence-stereo-768k.dts", 8))));
        QSignalSpy shown(page()->Waveform(), &TWaveformController::Shown);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toBool(), 20000);

        auto *waveform = get<WaveformStrip>("waveform");
        auto *selector = get<TSampleSelector>("ss1");
        const int toneFrames = 4 * static_cast<int>(tone.size() / 1024); // 752 of 1504
        QCOMPARE(waveform->frameCount(), selector->Samples());
        QCOMPARE(waveform->xOfFrame(toneFrames), selector->XOfFrame(toneFrames));
        const std::vector<quarnel::OverviewColumn> &levels = waveform->levels();
        QCOMPARE(int(levels.size()), waveform->trackWidth());
        const int step = selector->XOfFrame(toneFrames) - WaveformStrip::Margin;
        // The columns either side of the step's own (which the decoder's
        // settling may blur) are tone and silence.
        // Column 0 left out: the decoder's very first frame may come out quiet.
        for (int column = 1; column < step - 1; ++column)
            QVERIFY2(levels[column].rms > 0.05f, qPrintable(QString::number(column)));
        for (int column = step + 1; column < int(levels.size()); ++column)
            QVERIFY2(levels[column].peak < 0.01f, qPrintable(QString::number(column)));
        QVERIFY(levels[step - 1].rms > 0.05f);
        QVERIFY(levels[step + 1].peak < 0.01f);
    }

    // The waveform is computed beside the window, which takes input all the
    // while; a new source stops the computation for the old one.
    void overviewNeverBlocksAndStopsForANewSource()
    {
        QSignalSpy shown(page()->Waveform(), &TWaveformController::Shown);
        QSignalSpy stopped(page()->Waveform(), &TWaveformController::Stopped);
        QVERIFY(measure(write("long.dts", Repeated("tone-5.1-1509k.dts", 120)))); // 2 minutes
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);                        // the coarse pass
        QCOMPARE(shown.last().at(0).toBool(), false);
        QVERIFY(page()->Waveform()->IsComputing());
        QVERIFY(!m_form->IsBusy());
        QVERIFY(get<QWidget>("GroupBox3")->isEnabled());
        // The window answers meanwhile: a typed start is taken at once.
        typeInto(get<TSpinEdit>("fromspinner"), QStringLiteral("7"));
        QCOMPARE(page()->Session()->Selection().first, 7);

        shown.clear();
        QVERIFY(measure(QString::fromStdString(SamplePath("tone-stereo-768k.dts").string())));
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toBool(), 20000);
        QCOMPARE(get<WaveformStrip>("waveform")->frameCount(), 188);
        QVERIFY(!page()->Waveform()->IsComputing());

        // Back to a source of this run: its waveform, kept, shows at once.
        QVERIFY(measure(QString::fromStdString(SamplePath("tone-stereo-768k.dts").string())));
        QVERIFY(!page()->Waveform()->IsComputing());
        QVERIFY(!get<WaveformStrip>("waveform")->levels().empty());
    }

    // A waveform or a detail strip that can't be computed says so in the
    // status bar, and the window goes on. Both read the file through the
    // descriptor it was measured through: cut short, not removed, it fails.
    void failedComputationsReachTheStatusBar()
    {
        QSignalSpy shown(page()->Waveform(), &TWaveformController::Shown);
        QVERIFY(measure(write("shrunk.dts", Repeated("tone-stereo-768k.dts", 10)))); // 1880 frames
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toBool(), 20000);
        std::filesystem::resize_file(m_dir->path() / "shrunk.dts", 1024);

        // Frames not decoded yet come into view.
        typeInto(get<TSpinEdit>("fromspinner"), QStringLiteral("1500"));
        QTRY_COMPARE_WITH_TIMEOUT(
            status(), QStringLiteral("The detail strip could not be shown: Read beyond end of file."), 20000);
        // A new width, a new waveform.
        m_form->resize(m_form->width() + 100, m_form->height());
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("The waveform could not be shown: Read beyond end of file."),
                                  20000);
        QVERIFY(!page()->Waveform()->IsComputing());
        QCOMPARE(page()->Session()->Selection().first, 1500);
    }

    void typedTimesPickFrames_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("48 kHz") << "tone-stereo-768k.dts" << 48000 << "0:01"
                                << "1.5";
        QTest::newRow("44.1 kHz") << "tone-stereo-44k-1411k.dts" << 44100 << "0:01"
                                  << "1.5";
        QTest::newRow("44.1 kHz, seconds alone, a frame's very start")
            << "tone-stereo-44k-1411k.dts" << 44100 << "0.2322"
            << "0:00:01.393";
    }

    // Times typed beside the frame numbers pick the first frame that starts
    // at or after them; the boxes, the selector and the strips follow, and
    // the box shows the time of the frame, which typed back is that frame.
    void typedTimesPickFrames()
    {
        QFETCH(QString, sample);
        QFETCH(int, rate);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QVERIFY(measure(QString::fromStdString(SamplePath(sample.toStdString()).string())));
        const auto frameAt = [rate](const QString &text) {
            double seconds = 0;
            for (const QString &field : text.split(u':'))
                seconds = seconds * 60 + field.toDouble();
            // Exact in samples: frame n starts at n * 512 / rate.
            const auto samples = static_cast<std::int64_t>(std::llround(seconds * 1e6)) * rate;
            return int((samples + 512'000'000 - 1) / 512'000'000);
        };
        auto *fromEdit = get<QLineEdit>("fromtimeedit");
        auto *toEdit = get<QLineEdit>("totimeedit");
        typeInto(toEdit, to);
        typeInto(fromEdit, from);
        QCOMPARE(page()->Session()->Selection().first, frameAt(from));
        QCOMPARE(page()->Session()->Selection().end(), frameAt(to));
        QCOMPARE(get<TSpinEdit>("fromspinner")->Value(), frameAt(from));
        QCOMPARE(get<TSampleSelector>("ss1")->Sel_Max(), frameAt(to));
        QCOMPARE(get<FrameDetailStrip>("detailstrip")->markerFrame(), frameAt(from));

        const TFrameSelection chosen = page()->Session()->Selection();
        const QString shown = fromEdit->text();
        typeInto(fromEdit, shown);
        QCOMPARE(page()->Session()->Selection(), chosen);
        // What is not a time changes nothing, and says so.
        typeInto(fromEdit, QStringLiteral("1:70"));
        QCOMPARE(page()->Session()->Selection(), chosen);
        QCOMPARE(fromEdit->text(), shown);
        QCOMPARE(status(), QStringLiteral("\"1:70\" is not a time [[H:]M:]S[.fff] nor a frame #N."));
        // A valid entry says where the marker went: no word of the last one stays.
        typeInto(fromEdit, shown);
        QVERIFY2(status().startsWith(QStringLiteral("The start is at frame %1, ").arg(chosen.first)),
                 qPrintable(status()));
    }

    // With a video rate the boxes show and take time codes: the marker goes
    // to the frame boundary nearest the picture, and how far it lies from
    // it is shown beside the box and said in the status bar.
    void timeBoxesCountVideoFrames()
    {
        QVERIFY(measure(QString::fromStdString(SamplePath("tone-stereo-768k.dts").string()))); // 512 at 48 kHz
        auto *rate = get<QComboBox>("videorate");
        rate->setCurrentIndex(rate->findData(QStringLiteral("29.97;")));
        auto *fromEdit = get<QLineEdit>("fromtimeedit");
        auto *toEdit = get<QLineEdit>("totimeedit");
        QCOMPARE(fromEdit->text(), QStringLiteral("00:00:00;00"));
        QCOMPARE(fromEdit->placeholderText(), QStringLiteral("HH:MM:SS;FF"));
        // 30 pictures at 29.97 fps: 1.001 s, between frames 93 (0.992 s)
        // and 94 (1.002667 s).
        typeInto(fromEdit, QStringLiteral("00:00:01;00"));
        QCOMPARE(page()->Session()->Selection().first, 94);
        QCOMPARE(fromEdit->text(), QStringLiteral("00:00:01;00"));
        QCOMPARE(get<QLabel>("fromoffset")->text(), QStringLiteral("+1.667 ms"));
        QCOMPARE(status(),
                 QStringLiteral("00:00:01;00 at 29.97 fps: frame 94, which starts at 1.002667 s (+1.667 ms "
                                "from the picture)"));
        // 24 pictures at 23.976 fps: 1.001 s as well, the end box alike.
        rate->setCurrentIndex(rate->findData(QStringLiteral("23.976")));
        typeInto(toEdit, QStringLiteral("00:00:01:12"));
        QCOMPARE(page()->Session()->Selection().end(), 141); // 1.5015 s: 140.77 frames
        QCOMPARE(toEdit->text(), QStringLiteral("00:00:01:12"));
        QCOMPARE(get<QLabel>("tooffset")->text(), QStringLiteral("+2.500 ms"));
        typeInto(toEdit, QStringLiteral("00:00:01:24"));
        QCOMPARE(status(),
                 QStringLiteral("\"00:00:01:24\" is not a time code HH:MM:SS:FF at 23.976 fps, a time "
                                "[[H:]M:]S[.fff] nor a frame #N."));
        // Back to times, the boxes show them as before and no offset.
        rate->setCurrentIndex(0);
        QCOMPARE(fromEdit->text(), page()->Session()->TypedTime(94));
        QVERIFY(get<QLabel>("fromoffset")->text().isEmpty());
    }

    // The listen buttons play exactly these frames, the audio source giving
    // each one's samples; without a device they are off and say why.
    void listenRangesAreTheAskedFrames()
    {
        const auto path = SamplePath("tone-stereo-768k.dts"); // 188 frames
        QVERIFY(measure(QString::fromStdString(path.string())));
        typeInto(get<TSpinEdit>("tospinner"), QStringLiteral("180"));
        typeInto(get<TSpinEdit>("fromspinner"), QStringLiteral("10"));
        // 3 s at 48 kHz: 281.25 frames, so 282; within the selection.
        struct Case
        {
            TListenPart part;
            TFrameSelection frames;
        } const cases[] = {
            {TListenPart::Start, {10, 170}},
            {TListenPart::End, {10, 170}},
            {TListenPart::Selection, {10, 170}},
        };
        for (const Case &c : cases)
            QCOMPARE(page()->Session()->ListenRange(c.part), c.frames);
        QVERIFY(measure(write("long.dts", Repeated("tone-5.1-1509k.dts", 6)))); // 564 frames, 6 s
        typeInto(get<TSpinEdit>("tospinner"), QStringLiteral("500"));
        typeInto(get<TSpinEdit>("fromspinner"), QStringLiteral("100"));
        const Case longer[] = {
            {TListenPart::Start, {100, 282}},
            {TListenPart::End, {500 - 282, 282}},
            {TListenPart::Selection, {100, 400}},
        };
        for (const Case &c : longer) {
            const TFrameSelection range = page()->Session()->ListenRange(c.part);
            QCOMPARE(range, c.frames);
            FrameRangeSource source(m_dir->path() / "long.dts", *page()->Session()->Source(), range.first, range.count);
            QVERIFY(source.open(QIODevice::ReadOnly));
            qint64 bytes = 0;
            char piece[4096];
            for (qint64 got; (got = source.read(piece, sizeof piece)) > 0;)
                bytes += got;
            QCOMPARE(bytes, qint64{range.count} * 512 * 2 * 4); // stereo floats
        }

        const bool device = AudioPlayer().hasDevice();
        for (const char *name : {"playstart", "playend", "playcut"}) {
            auto *button = get<QPushButton>(name);
            QCOMPARE(button->isEnabled(), device);
            QCOMPARE(button->toolTip().contains(QStringLiteral("No audio output device")), !device);
        }
        QVERIFY(!get<QPushButton>("stopplay")->isEnabled());
    }

    // With "Check the saved file" on, a save is followed by a decode of the
    // saved file: passed in the status bar, or the rejected frames named.
    void checksTheSavedFile()
    {
        std::string bytes = ReadFile(SamplePath("tone-stereo-768k.dts"));
        for (std::size_t i = 40; i < 56; ++i) // frame 50's audio data
            bytes[50 * 1024 + i] = static_cast<char>(~bytes[50 * 1024 + i]);
        QVERIFY(measure(write("damaged.dts", bytes)));
        auto *check = get<QCheckBox>("checksaved");
        QVERIFY(!check->isChecked());
        check->setChecked(true);
        QSignalSpy checked(page()->Session(), &TTrimSession::SavedFileChecked);

        const auto save = [this](const char *name, int from, int to) {
            const auto answer = modal::ChooseFile(Name(m_dir->path() / name));
            QTest::mouseClick(get<QPushButton>("Dclick"), Qt::LeftButton);
            // Each run lies below the one before.
            typeInto(get<TSpinEdit>("fromspinner"), QString::number(from));
            typeInto(get<TSpinEdit>("tospinner"), QString::number(to));
            QTest::mouseClick(get<QPushButton>("savebutton"), Qt::LeftButton);
            return answer->answered();
        };
        QVERIFY(save("good.dts", 100, 150));
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 20000);
        QCOMPARE(checked.last().at(0).toBool(), true);
        QCOMPARE(status(), QStringLiteral("The saved file passed the check: its 50 frames decoded."));

        // The failure's box offers a repair beside OK.
        auto error = PressRepair();
        QVERIFY(save("bad.dts", 40, 60));
        const QString repaired = Name(m_dir->path() / "bad-repaired.dts");
        auto target = modal::ChooseFile(repaired);
        auto listed = modal::Press(QMessageBox::Ok);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, 20000);
        QCOMPARE(checked.last().at(0).toBool(), false);
        QVERIFY(error->answered());
        // The frame, and the decoder's reason for it, in its own words.
        const QString prefix = QStringLiteral("The decoder rejected 1 of the saved file's 20 frames:\n"
                                              "frame 10 at byte 10240: ");
        QVERIFY2(error->seen().text.startsWith(prefix) && error->seen().text.size() > prefix.size() + 3,
                 qPrintable(error->seen().text));
        // The repaired copy, proposed beside the file, plays as long: the
        // rejected frame's time is silence, and the box lists it.
        QTRY_VERIFY_WITH_TIMEOUT(listed->answered(), 20000);
        QCOMPARE(target->seen().proposed, repaired);
        QVERIFY2(listed->seen().detail.contains(
                     QStringLiteral(": 1 silent frame for frame 10, which the decoder rejects: ")),
                 qPrintable(listed->seen().detail));
        QVERIFY2(listed->seen().detail.endsWith(
                     QStringLiteral("1 silent frame in all: the repaired stream has 20 frames, playing 0.213333 s")),
                 qPrintable(listed->seen().detail));
        QVERIFY2(status().startsWith(QStringLiteral("Saved 20 frames (")), qPrintable(status()));
        QCOMPARE(std::filesystem::file_size(m_dir->path() / "bad-repaired.dts"), std::uintmax_t{20 * 1024});
    }

    // A saved cut that fails its check, of a source whose damaged bytes the
    // save left out: the repair offered is the source's, which keeps every
    // frame's time, not the saved file's, whose later frames play early.
    void checkOffersTheSourcesRepairWhereTheSaveLeftDamageOut()
    {
        std::string bytes = ReadFile(SamplePath("tone-stereo-768k.dts"));
        for (std::size_t i = 0; i < 4; ++i) // frame 30's sync word
            bytes[30 * 1024 + i] = 0;
        for (std::size_t i = 40; i < 56; ++i) // frame 50's audio data
            bytes[50 * 1024 + i] = static_cast<char>(~bytes[50 * 1024 + i]);
        const QString source = write("torn.dts", bytes);
        QVERIFY(measure(source));
        get<QCheckBox>("checksaved")->setChecked(true);
        QSignalSpy checked(page()->Session(), &TTrimSession::SavedFileChecked);
        {
            const auto answer = modal::ChooseFile(Name(m_dir->path() / "scene.dts"));
            QTest::mouseClick(get<QPushButton>("Dclick"), Qt::LeftButton);
        }
        typeInto(get<TSpinEdit>("tospinner"), QStringLiteral("60"));
        typeInto(get<TSpinEdit>("fromspinner"), QStringLiteral("20"));
        auto error = PressRepair();
        const QString repaired = Name(m_dir->path() / "torn-repaired.dts");
        auto target = modal::ChooseFile(repaired);
        auto listed = modal::Press(QMessageBox::Ok);
        QTest::mouseClick(get<QPushButton>("savebutton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 20000);
        QCOMPARE(checked.last().at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(listed->answered(), 20000);
        QVERIFY2(error->seen().text.contains(QStringLiteral("which the save left out")),
                 qPrintable(error->seen().text));
        QCOMPARE(target->seen().proposed, repaired);
        // As long as the source: the torn frame's time is silence.
        QCOMPARE(std::filesystem::file_size(m_dir->path() / "torn-repaired.dts"), std::uintmax_t{188 * 1024});
    }

    // A left press on the selector's track moves the nearer marker there,
    // on either side of the range, and the page's range follows; a press
    // below the track moves nothing.
    void selectorPressesMoveTheNearerMarker()
    {
        QVERIFY(measure(write("long.dts", Repeated("tone-5.1-1509k.dts", 20)))); // 1880 frames
        auto *selector = get<TSampleSelector>("ss1");
        typeInto(get<TSpinEdit>("tospinner"), QStringLiteral("1200"));
        typeInto(get<TSpinEdit>("fromspinner"), QStringLiteral("500"));
        const auto press = [&](int frame, int y) {
            QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(selector->XOfFrame(frame), y));
            return page()->Session()->Selection();
        };
        const auto x = [&](int frame) { return selector->FrameAtX(selector->XOfFrame(frame)); };
        QCOMPARE(press(1600, 20), (TFrameSelection{500, x(1600) - 500}));
        QCOMPARE(press(200, 20), (TFrameSelection{x(200), x(1600) - x(200)}));
        QCOMPARE(press(1000, 25), (TFrameSelection{x(200), x(1600) - x(200)}));
        QCOMPARE(press(1000, 14), (TFrameSelection{x(200), x(1600) - x(200)}));
        QCOMPARE(get<TSpinEdit>("tospinner")->Value(), x(1600));
    }

    // Space and Escape stop what plays wherever the focus is, a box's
    // text untouched; nothing playing, they are the box's own.
    void spaceAndEscapeStopPlayingWhereverTheFocusIs()
    {
        if (!AudioPlayer().hasDevice())
            QSKIP("no audio output device");
        QVERIFY(measure(write("long.dts", Repeated("tone-5.1-1509k.dts", 20))));
        auto *stop = get<QPushButton>("stopplay");
        auto *fromEdit = get<QLineEdit>("fromtimeedit");
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
            for (QWidget *focus :
                 {static_cast<QWidget *>(fromEdit), static_cast<QWidget *>(get<TSpinEdit>("tospinner")),
                  static_cast<QWidget *>(get<QPushButton>("playcut"))}) {
                get<QPushButton>("playcut")->click();
                QTRY_VERIFY(stop->isEnabled());
                focus->setFocus();
                const QString before = fromEdit->text();
                QTest::keyClick(focus, key);
                QTRY_VERIFY(!stop->isEnabled());
                QCOMPARE(fromEdit->text(), before);
            }
        }
        QTest::keyClick(fromEdit, Qt::Key_End);
        QTest::keyClick(fromEdit, Qt::Key_Space);
        QVERIFY(fromEdit->text().endsWith(u' '));
        // The window closed while it plays.
        get<QPushButton>("playcut")->click();
        QTRY_VERIFY(stop->isEnabled());
    }

    // The split dialog reads its times as every time field does: a bare
    // number is seconds, a frame is written #N.
    void splitTimesAreSeconds()
    {
        const auto index = std::make_shared<const quarnel::FrameIndex>(
            quarnel::FrameIndex::Measure(SamplePath("tone-stereo-768k.dts"))); // 188 frames at 48 kHz
        TSplitDialog dialog(m_form.get(), index, Name(SamplePath("tone-stereo-768k.dts")));
        const struct
        {
            const char *times;
            std::vector<std::int32_t> starts;
        } cases[] = {
            {"0.5, 1, 1.5", {0, 47, 94, 141}},
            {"1, #150", {0, 94, 150}},
            {"0:01", {0, 94}},
        };
        for (const auto &c : cases) {
            dialog.findChild<QLineEdit *>(QStringLiteral("splittimes"))->setText(QString::fromLatin1(c.times));
            std::vector<std::int32_t> starts;
            for (const quarnel::SplitPart &part : dialog.Parts())
                starts.push_back(part.from);
            QVERIFY2(starts == c.starts, c.times);
        }
    }

    // The wheel over the waveform zooms the selector's view around the
    // pointer, and the waveform follows with the levels of the frames in
    // view; a press on the zoomed track puts a marker on the frame under the
    // mouse; Whole shows the whole stream again.
    void waveformWheelZoomsTheSelectorsView()
    {
        const int toneFrames = 4 * 188;
        QVERIFY(
            measure(write("step.dts", Repeated("tone-stereo-768k.dts", 4) + Repeated("silence-stereo-768k.dts", 8))));
        auto *waveform = get<WaveformStrip>("waveform");
        auto *selector = get<TSampleSelector>("ss1");
        auto *whole = get<QPushButton>("wholeview");
        const int frames = selector->Samples();
        QSignalSpy shown(page()->Waveform(), &TWaveformController::Shown);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toBool(), 20000);
        QVERIFY(!whole->isEnabled());
        typeInto(get<TSpinEdit>("tospinner"), QStringLiteral("100"));

        const int x = selector->XOfFrame(toneFrames);
        const int under = selector->FrameAtX(x);
        shown.clear();
        const QPointF at(waveform->mapFromGlobal(selector->mapToGlobal(QPoint(x, 0))).x(), 30);
        QWheelEvent event(at, waveform->mapToGlobal(at), {}, QPoint(0, 5 * 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(waveform, &event);
        QVERIFY(selector->IsZoomed());
        QVERIFY(selector->ViewFrames() < frames / 2);
        QCOMPARE(selector->FrameAtX(x), under);
        QVERIFY(whole->isEnabled());
        QCOMPARE(waveform->viewFirst(), selector->ViewFirst());
        QCOMPARE(waveform->viewFrames(), selector->ViewFrames());
        for (int frame = selector->ViewFirst(); frame <= selector->ViewFirst() + selector->ViewFrames(); frame += 7)
            QCOMPARE(waveform->xOfFrame(frame), selector->XOfFrame(frame));

        // The levels of the view itself, the step where the selector puts it.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toBool(), 20000);
        QCOMPARE(waveform->levelsFirst(), selector->ViewFirst());
        QCOMPARE(waveform->levelsFrames(), selector->ViewFrames());
        const std::vector<quarnel::OverviewColumn> &levels = waveform->levels();
        QCOMPARE(int(levels.size()), waveform->trackWidth());
        const int step = selector->XOfFrame(toneFrames) - WaveformStrip::Margin;
        QVERIFY(step > 4 && step < int(levels.size()) - 4);
        QVERIFY(levels[step - 4].rms > 0.05f);
        QVERIFY(levels[step + 4].peak < 0.01f);

        for (const int frame : {toneFrames + 3, toneFrames + 4, toneFrames + 30}) {
            const int middle = (selector->XOfFrame(frame) + selector->XOfFrame(frame + 1)) / 2;
            QTest::mouseClick(selector, Qt::LeftButton, {}, QPoint(middle, 20));
            QCOMPARE(page()->Session()->Selection().end(), frame);
        }
        QCOMPARE(get<TSpinEdit>("tospinner")->Value(), toneFrames + 30);

        QTest::mouseClick(whole, Qt::LeftButton);
        QVERIFY(!selector->IsZoomed());
        QCOMPARE(selector->ViewFrames(), frames);
        QCOMPARE(waveform->viewFirst(), 0);
        QCOMPARE(waveform->viewFrames(), frames);
        QVERIFY(!whole->isEnabled());
        QCOMPARE(page()->Session()->Selection().end(), toneFrames + 30);
    }

    // Each marker snaps to the quietest frame boundary within a few seconds,
    // as the command line's --snap-silence finds it, by its button or its
    // key; its label says how quiet that is until the marker moves on.
    void snapMovesAMarkerToTheQuietestBoundary()
    {
        const int toneFrames = 4 * 188;
        const QString name = write("gap.dts",
                                   Repeated("tone-stereo-768k.dts", 4) + Repeated("silence-stereo-768k.dts", 8)
                                       + Repeated("tone-stereo-768k.dts", 4));
        QVERIFY(measure(name));
        const int frames = page()->Session()->SourceFrames();
        typeInto(get<TSpinEdit>("tospinner"), QString::number(frames - toneFrames + 100));
        typeInto(get<TSpinEdit>("fromspinner"), QString::number(toneFrames - 100));
        auto *startLevel = get<QLabel>("snapstartlevel");
        auto *endLevel = get<QLabel>("snapendlevel");
        QVERIFY(startLevel->text().isEmpty());

        quarnel::DecoderOptions options;
        options.coreOnly = true;
        quarnel::FrameDecoder decoder(name.toStdString(), *page()->Session()->Source(), options);
        const int end = page()->Session()->Selection().end();
        const quarnel::QuietBoundary start =
            quarnel::FindQuietBoundary(decoder, toneFrames - 100, TSnapController::Seconds, 0, end - 1);
        QVERIFY(start.frame >= toneFrames && start.frame < frames - toneFrames); // in the gap

        QTest::mouseClick(get<QPushButton>("snapstart"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!startLevel->text().isEmpty(), 20000);
        QCOMPARE(page()->Session()->Selection().first, start.frame);
        QCOMPARE(get<TSpinEdit>("fromspinner")->Value(), start.frame);
        QCOMPARE(startLevel->text(), TSnapController::LevelText(start.dbfs));
        QVERIFY(startLevel->text().contains(QStringLiteral("dBFS")));
        QCOMPARE(get<FrameDetailStrip>("detailstrip")->markerFrame(), start.frame);

        const quarnel::QuietBoundary last =
            quarnel::FindQuietBoundary(decoder, end, TSnapController::Seconds, start.frame + 1, frames);
        QVERIFY(last.frame > start.frame && last.frame < frames - toneFrames);
        auto *snapEnd = get<QPushButton>("snapend");
        QCOMPARE(snapEnd->shortcut(), QKeySequence(Qt::Key_F9));
        QTest::mouseClick(snapEnd, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!endLevel->text().isEmpty(), 20000);
        QCOMPARE(page()->Session()->Selection().end(), last.frame);
        QCOMPARE(endLevel->text(), TSnapController::LevelText(last.dbfs));
        QVERIFY(!startLevel->text().isEmpty());
        QVERIFY(status().startsWith(QStringLiteral("The end is at frame %1,").arg(last.frame)));

        // The start moved by hand: its label no longer speaks of it.
        typeInto(get<TSpinEdit>("fromspinner"), QString::number(start.frame + 1));
        QVERIFY(startLevel->text().isEmpty());
        QCOMPARE(endLevel->text(), TSnapController::LevelText(last.dbfs));
    }
};

QUARNEL_UI_TEST_MAIN(TrimViewTest)
#include "trimview_test.moc"
