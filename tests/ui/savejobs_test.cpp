// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main.h"
#include "ui/trimpage.h"

#include "stream/handybits.h"

#include "support/assets.h"
#include "support/formchild.h"
#include "support/frames.h"
#include "support/jobwait.h"
#include "support/modalanswer.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The trim and join pages' jobs beyond a plain copy: cores only, other
// packings and DTS-CD WAV files, splits.
class SaveJobsTest : public QObject
{
    Q_OBJECT

private:
    // init makes a fresh temporary directory and window for each test, and cleanup drops them.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<TForm1> m_form;

    // Looks up a child of the window by its object name, as type T.
    template <class T = QWidget>
    T *get(const char *name) const
    {
        return FormChild<T>(m_form.get(), name);
    }

    void page(int index)
    {
        auto *tabs = get<QTabBar>("qt_tabwidget_tabbar");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    // Clicks a button and waits for the jobs it started, so the next step sees their results.
    void click(const char *button)
    {
        QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton);
        QVERIFY(WaitForJobs(m_form.get()));
    }

    // Measures the source and names the target on the trim page; the name
    // the target dialog proposed.
    QString cutTo(const QString &source, const QString &target)
    {
        {
            // The block ends the source's answer before the target's is set up, so each file
            // dialog meets its own answer; the target's answer records the name the dialog
            // proposed.
            const auto answer = modal::ChooseFile(source);
            click("Sclick");
        }
        const auto answer = modal::ChooseFile(target);
        click("Dclick");
        return answer->seen().proposed;
    }

    void chooseTarget(const QString &text)
    {
        auto *box = get<QComboBox>("saveoptions_target");
        // Selects the entry by its visible text; if that text is not offered, findText gives -1,
        // the selection is cleared and the comparison fails.
        box->setCurrentIndex(box->findText(text));
        QCOMPARE(box->currentText(), text);
    }

    std::string read(const char *name) const { return ReadFile(*m_dir / name); }
    QString path(const char *name) const { return Name(*m_dir / name); }

    // The text of the error box that shows next, after the click.
    QString errorOf(const char *button)
    {
        const auto answer = modal::Press(QMessageBox::Ok);
        click(button);
        // A click that opens no box gives "(no error)", so a failed comparison shows that instead
        // of an empty text.
        return answer->answered() ? answer->seen().text : QStringLiteral("(no error)");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        // Each test starts on the trim page, page 0.
        page(0);
    }

    void cleanup()
    {
        // The window is dropped before the directory it wrote into.
        m_form.reset();
        m_dir.reset();
        modal::VerifyNoneUnexpected();
    }

    void coreOnlyWritesTheCores()
    {
        // Trim page: frames 10 to 30 of a DTS-HD stream, each its first 2012 bytes.
        const auto frames = SampleFrames("hd-variable-5.1.dts");
        std::string cores;
        // Frames 10 up to 29, twenty in all: 20 × 2012 = 40240 bytes, the "40.2 kB" of the status
        // message.
        for (std::size_t n = 10; n < 30; ++n)
            cores += frames[n].substr(0, 2012);
        cutTo(Name(SamplePath("hd-variable-5.1.dts")), path("cut.dts"));
        // The selection is a start and a count: {10, 20} is frames 10 to 29, the same range the
        // expected bytes were built from.
        m_form->TrimPage()->SetSelection({10, 20});
        // The figures of the target are those of the cores: what is written.
        QCOMPARE(get<QLineEdit>("d_sizefield")->text(), QString::number(Join(frames, 10, 30).size()));
        // Turning on core only changes the size shown from all the frames' bytes to the cores'
        // 40240, and the frame size to 2012.
        get<QCheckBox>("saveoptions_coreonly")->setChecked(true);
        QCOMPARE(get<QLineEdit>("d_sizefield")->text(), QString::number(cores.size()));
        QCOMPARE(get<QLineEdit>("d_samplesizefield")->text(), QStringLiteral("2012"));
        click("savebutton");
        QCOMPARE(read("cut.dts"), cores);
        QCOMPARE(get<QStatusBar>("sb1")->currentMessage(), QStringLiteral("Saved 20 frames (40.2 kB) to cut.dts."));

        // Join page: a DTS-HD MA stream and a plain one join without a
        // question about their profiles, as cores.
        std::string lossless;
        // Four frames, each a Surround frame followed by an asset block; saved as cores, only the
        // Surround frames are written.
        for (std::size_t n = 0; n < 4; ++n)
            lossless += Surround()[n] + AssetBlock(Asset{0x210, 24, 12, 8, 0x004F}, 400);
        const QString hd = Name(m_dir->write("hd.dts", lossless));
        page(1);
        {
            const auto answer = modal::ChooseFiles({hd, Name(SamplePath("tone-5.1-1509k.dts"))});
            click("c_Add");
        }
        get<QCheckBox>("c_SaveOptions_coreonly")->setChecked(true);
        const auto answer = modal::ChooseFile(path("joined.dts"));
        click("c_Save");
        QVERIFY(answer->answered());
        // The expected file is the four cores followed by the whole second file, unchanged.
        QCOMPARE(read("joined.dts"), Join(Surround(), 0, 4) + ReadFile(SamplePath("tone-5.1-1509k.dts")));

        // Without core only, the profiles need consent.
        get<QCheckBox>("c_SaveOptions_coreonly")->setChecked(false);
        // Cancel declines the question, so nothing more is written.
        const auto question = modal::Press(QMessageBox::Cancel);
        click("c_Save");
        QVERIFY(question->answered());
        QVERIFY(question->seen().text.contains(QStringLiteral("profiles differ (DTS-HD MA and DTS)")));
    }

    // Past the size measured whole, frame 1000 lies between the frames
    // sampled, its sync word broken: every way of saving stops there, writes
    // nothing, and the source is measured again so that the next save leaves
    // the frame out.
    void everySaveStopsAtDamageTheMeasurementMissed_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("coreOnly");
        QTest::addColumn<bool>("join");
        using Target = TSaveChoices::Target;
        // The rows cover every target: the source's packing with and without core only, the four
        // packings, DTS-CD WAV, and the join page with and without core only.
        QTest::newRow("as source") << int(Target::AsSource) << false << false;
        QTest::newRow("core only") << int(Target::AsSource) << true << false;
        QTest::newRow("be16") << int(Target::Be16) << false << false;
        QTest::newRow("le16") << int(Target::Le16) << false << false;
        QTest::newRow("be14") << int(Target::Be14) << false << false;
        QTest::newRow("le14") << int(Target::Le14) << false << false;
        QTest::newRow("DTS-CD WAV") << int(Target::DtsCdWav) << false << false;
        QTest::newRow("join") << int(Target::AsSource) << false << true;
        QTest::newRow("join, core only") << int(Target::AsSource) << true << true;
    }

    void everySaveStopsAtDamageTheMeasurementMissed()
    {
        QFETCH(int, target);
        QFETCH(bool, coreOnly);
        QFETCH(bool, join);
        const bool cd = target == int(TSaveChoices::Target::DtsCdWav);
        // 17 × 1024 = 17408 frames, made by repeating the sample frames in turn; the offsets below
        // assume every frame has the first one's size.
        constexpr int kFrames = 17 * 1024;
        const std::vector<std::string> frames = cd ? CdFrames(Stereo44().size()) : Stereo48();
        const std::size_t size = frames.front().size();
        std::string stream;
        stream.reserve(kFrames * size);
        for (int i = 0; i < kFrames; ++i)
            stream += frames[static_cast<std::size_t>(i) % frames.size()];
        // Zeroes the second byte of frame 1000, inside its sync word, at offset 1000 × size + 1.
        stream[1000 * size + 1] = 0;
        const QString source = Name(m_dir->write("long.dts", stream));
        // The offset is 1000 × size; with frames of 2048 bytes, for example, the message would
        // name byte 2048000.
        const QString expected = QStringLiteral("No frame starts at byte %1 (frame 1000)").arg(1000 * size);
        const QString out = path(cd ? "out.wav" : "out.dts");

        QString error;
        // The trim page offers to repair the source once it has read it
        // again.
        std::unique_ptr<modal::Answer> offer;
        if (join) {
            page(1);
            {
                const auto answer = modal::ChooseFiles({source});
                click("c_Add");
            }
            get<QCheckBox>("c_SaveOptions_coreonly")->setChecked(coreOnly);
            const auto answer = modal::ChooseFile(out);
            error = errorOf("c_Save");
        } else {
            auto *box = get<QComboBox>("saveoptions_target");
            box->setCurrentIndex(box->findData(target));
            get<QCheckBox>("saveoptions_coreonly")->setChecked(coreOnly);
            cutTo(source, out);
            // Frames 900 to 1099, so the damaged frame 1000 lies inside the cut.
            m_form->TrimPage()->SetSelection({900, 200});
            // Two answers in a row: the first takes the refusal, and the second takes the offer to
            // repair, which follows only once the source has been read again.
            const auto refusal = modal::Press(QMessageBox::Ok);
            offer = modal::Press(QMessageBox::Ok);
            click("savebutton");
            error = refusal->answered() ? refusal->seen().text : QStringLiteral("(no error)");
        }
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Nothing was written. Every frame has been read again")),
                 qPrintable(error));
        // The directory holds only the source: no partial target was left behind.
        QCOMPARE(Listing(*m_dir), std::vector<std::string>{"long.dts"});

        // Measured again, the next save leaves the damaged frame out.
        QVERIFY(WaitForJobs(m_form.get()));
        if (offer) {
            // QTRY_VERIFY keeps polling, giving the offer time to show.
            QTRY_VERIFY(offer->answered());
            QVERIFY2(offer->seen().text.startsWith(QStringLiteral("The source holds damaged bytes.")),
                     qPrintable(offer->seen().text));
            // The offer's detail names the source file it would repair.
            QCOMPARE(offer->seen().detail, source);
        }
        if (join) {
            const auto answer = modal::ChooseFile(out);
            click("c_Save");
        } else {
            m_form->TrimPage()->SetSelection({900, 200});
            click("savebutton");
        }
        // This time the save succeeds and the target exists.
        QVERIFY(std::filesystem::exists(*m_dir / (cd ? "out.wav" : "out.dts")));
    }

    void writesADtsCdWav()
    {
        // 44.1 kHz frames of 1792 bytes: 2048 in 14-bit packing, a CD's slot.
        std::vector<std::string> frames;
        for (std::size_t i = 0; i < 10; ++i) {
            std::string frame = Stereo44()[i].substr(0, 1792);
            // Writes 1791, one less than the new 1792-byte length as the DTS header's frame-size
            // field holds it, into 14 bits spread over bytes 5 to 7: the top 2 bits into byte 5's
            // lowest two, the next 8 into byte 6, and the lowest 4 into byte 7's top nibble.
            frame[5] = static_cast<char>((frame[5] & 0xFC) | (1791 >> 12));
            frame[6] = static_cast<char>((1791 >> 4) & 0xFF);
            frame[7] = static_cast<char>((frame[7] & 0x0F) | (1791 & 15) << 4);
            frames.push_back(frame);
        }
        const QString source = Name(m_dir->write("fits.dts", Join(frames)));
        {
            const auto answer = modal::ChooseFile(source);
            click("Sclick");
        }
        // The options belong to the source: chosen once it is open.
        chooseTarget(QStringLiteral("DTS-CD WAV"));
        // The target proposed is a WAV file, shown as one.
        const auto answer = modal::ChooseFile(path("cd.wav"));
        click("Dclick");
        // The name proposed is the source's base name with "-cut" and a .wav extension, under a
        // WAV filter.
        QCOMPARE(answer->seen().proposed, path("fits-cut.wav"));
        QCOMPARE(answer->seen().filter, QStringLiteral("WAV Files (*.wav)"));
        // {2, 5} is frames 2 to 6, the same five that cut takes below.
        m_form->TrimPage()->SetSelection({2, 5});
        click("savebutton");
        const std::string wav = read("cd.wav");
        // A RIFF WAVE header, with the sample rate as 4 little-endian bytes at offset 24.
        QCOMPARE(wav.substr(0, 4), std::string("RIFF"));
        QCOMPARE(wav.substr(8, 8), std::string("WAVEfmt "));
        QCOMPARE(wav.substr(24, 4), std::string("\x44\xAC\x00\x00", 4)); // 44100 Hz
        std::vector<std::string> cut(frames.begin() + 2, frames.begin() + 7);
        // Everything after the standard 44-byte header is the five frames repacked as 14-bit
        // little-endian.
        QCOMPARE(wav.substr(44), PackedFrames(cut, 5, quarnel::Packing::Le14));

        // Another packing, back in the source's.
        chooseTarget(QStringLiteral("16-bit little-endian"));
        {
            const auto answer = modal::ChooseFile(path("le16.dts"));
            click("Dclick");
            // The name proposed is the last target's base name with the extension of the new
            // choice.
            QCOMPARE(answer->seen().proposed, path("cd.dts"));
        }
        click("savebutton");
        QCOMPARE(read("le16.dts"), PackedFrames(cut, 5, quarnel::Packing::Le16));

        // Refused: a 48 kHz stream before anything is asked, and frames too
        // large for their slots as they are written.
        // The target's figures say so beforehand: none, and why.
        const auto refused = [this](const char *sample) {
            cutTo(Name(SamplePath(sample)), path("refused.wav"));
            chooseTarget(QStringLiteral("DTS-CD WAV"));
            const QString size = get<QLineEdit>("d_sizefield")->text();
            const QString tip = get<QLineEdit>("d_sizefield")->toolTip();
            const QString why = errorOf("savebutton");
            return size.isEmpty() && tip == why ? why : QStringLiteral("shown: %1, %2").arg(size, tip);
        };
        QCOMPARE(refused("tone-stereo-768k.dts"),
                 QStringLiteral("A DTS CD holds 44100 Hz streams only; this one is 48000 Hz."));
        QCOMPARE(refused("tone-stereo-44k-1411k.dts"),
                 QStringLiteral("The frame at byte 0 takes 2342 bytes in 14-bit little-endian packing, more than "
                                "its slot of 2048 bytes: the bit rate is too high for a DTS CD."));
        // Neither refusal wrote a file.
        QVERIFY(!std::filesystem::exists(*m_dir / "refused.wav"));
    }

    // The delay box: the cut saved after the nearest whole number of silent
    // frames, or without its first frames, and how far that is from the
    // delay asked for beside it.
    void savesTheCutDelayed()
    {
        const auto source = SamplePath("tone-stereo-768k.dts"); // 1024-byte frames of 10.667 ms
        const std::string bytes = ReadFile(source);
        cutTo(Name(source), path("delayed.dts"));
        m_form->TrimPage()->SetSelection({10, 20});
        get<QDoubleSpinBox>("delayspinner")->setValue(100);
        // 100 ms is 9.375 frames of 10.667 ms; the nearest whole number, 9 frames, is 96 ms, 4 ms
        // short of the delay asked.
        QCOMPARE(get<QLabel>("delayremaining")->text(), QStringLiteral("+4.000 ms off"));
        // The target's figures are those of the file written, silence and all.
        QCOMPARE(get<QLineEdit>("d_samplesfield")->text(), QStringLiteral("29"));
        QCOMPARE(get<QLineEdit>("d_sizefield")->text(), QStringLiteral("29696"));
        QCOMPARE(get<QLineEdit>("d_durationfield")->text(),
                 QString::fromStdString(quarnel::FormatTimeCode(29 * 512 / 48000.0)));
        click("savebutton");
        const std::string delayed = read("delayed.dts");
        QCOMPARE(delayed.size(), std::size_t{29 * 1024});
        // The silence fills the first 9 frames; from there on the file is source frames 10 to 29.
        QCOMPARE(delayed.substr(9 * 1024), bytes.substr(10 * 1024, 20 * 1024));
        QCOMPARE(get<QStatusBar>("sb1")->currentMessage(), QStringLiteral("Saved 29 frames (29.7 kB) to delayed.dts."));

        // A delay belongs to the source it was set for.
        cutTo(Name(SamplePath("tone-5.1-1509k.dts")), path("unused.dts"));
        // Opening another source resets the delay to zero.
        QCOMPARE(get<QDoubleSpinBox>("delayspinner")->value(), 0.0);
        cutTo(Name(source), path("earlier.dts"));
        m_form->TrimPage()->SetSelection({10, 20});
        get<QDoubleSpinBox>("delayspinner")->setValue(-50);
        // -50 ms is 4.6875 frames; the nearest whole number, 5 frames, is 53.333 ms, 3.333 ms from
        // the delay asked.
        QCOMPARE(get<QLabel>("delayremaining")->text(), QStringLiteral("+3.333 ms off"));
        click("savebutton");
        // Five frames are left out: the file starts at frame 15 and holds the 15 that remain of
        // the 20 selected.
        QCOMPARE(read("earlier.dts"), bytes.substr(15 * 1024, 15 * 1024));
        get<QDoubleSpinBox>("delayspinner")->setValue(-500);
        // -500 ms is 46.875 frames, more than the 20 selected, so no frame would remain and the
        // save is refused.
        QCOMPARE(get<QLabel>("delayremaining")->text(), QStringLiteral("no frame left"));
        QCOMPARE(errorOf("savebutton"), QStringLiteral("A delay of -500.000 ms leaves out every frame: there are 20."));
        // Set back to zero so the delay does not carry into what follows.
        get<QDoubleSpinBox>("delayspinner")->setValue(0);
    }

    void splitsAtChapters()
    {
        const auto source = SamplePath("tone-stereo-768k.dts"); // 188 frames of 10.667 ms
        const auto chapters = m_dir->write("chapters.txt",
                                           "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n"
                                           "CHAPTER02=00:00:00.500\nCHAPTER02NAME=Two\n"
                                           "CHAPTER03=00:00:01.500\nCHAPTER03NAME=Three\n");
        cutTo(Name(source), path("unused.dts"));
        QStringList plan;
        bool splitEnabled = false;
        // The answer, for a QDialog, fills in the chapters file and the name pattern, then reads
        // every plan row with its columns joined by spaces, notes whether OK is enabled and
        // presses it.
        const auto answer = std::make_unique<modal::Answer>(
            [&](QWidget *dialog) {
                dialog->findChild<QRadioButton *>(QStringLiteral("splitbychapters"))->setChecked(true);
                dialog->findChild<QLineEdit *>(QStringLiteral("splitchapters"))->setText(Name(chapters));
                dialog->findChild<QLineEdit *>(QStringLiteral("splitpattern"))->setText(path("part-%d.dts"));
                auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("splitplan"));
                for (int row = 0; row < list->topLevelItemCount(); ++row) {
                    QStringList columns;
                    for (int column = 0; column < list->columnCount(); ++column)
                        columns.append(list->topLevelItem(row)->text(column));
                    plan.append(columns.join(u' '));
                }
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                splitEnabled = buttons->button(QDialogButtonBox::Ok)->isEnabled();
                buttons->button(QDialogButtonBox::Ok)->click();
            },
            &QDialog::staticMetaObject);
        click("splitbutton");
        QVERIFY(answer->answered());
        QVERIFY(splitEnabled);
        // Each boundary on the first frame at or after it, the rounding shown.
        QCOMPARE(plan,
                 (QStringList{"part-1.dts 0–47 0.000 0.000 +0.000", "part-2.dts 47–141 0.501 0.500 +1.333",
                              "part-3.dts 141–188 1.504 1.500 +4.000"}));
        // Together the parts are the source byte for byte; part 2 holds frames 47 to 140, 94
        // frames of 1024 bytes.
        QCOMPARE(read("part-1.dts") + read("part-2.dts") + read("part-3.dts"), ReadFile(source));
        QCOMPARE(read("part-2.dts").size(), std::size_t{94 * 1024});
        QCOMPARE(get<QStatusBar>("sb1")->currentMessage(), QStringLiteral("Saved 3 parts."));
    }

    void summaryNamesTheFullStream()
    {
        std::string lossless;
        for (std::size_t n = 0; n < 4; ++n)
            lossless += Surround()[n] + AssetBlock(Asset{0x210, 24, 12, 8, 0x004F}, 400);
        cutTo(Name(m_dir->write("hd.dts", lossless)), path("cut.dts"));
        // The lossless stream's summary names the full stream and puts the core's layout and bit
        // rate in brackets; the plain stream below gets no brackets.
        QCOMPARE(m_form->TrimPage()->Session()->Summary(),
                 QStringLiteral("DTS-HD MA 7.1 · 24-bit · 48000 Hz (core 5.1 · 1509 kbit/s) · 4 frames"));
        cutTo(Name(SamplePath("tone-5.1-1509k.dts")), path("cut.dts"));
        QCOMPARE(m_form->TrimPage()->Session()->Summary(),
                 QStringLiteral("DTS 5.1 · 48000 Hz · 1509 kbit/s · 94 frames"));
    }
};

QUARNEL_UI_TEST_MAIN(SaveJobsTest)
#include "savejobs_test.moc"
