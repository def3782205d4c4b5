// SPDX-License-Identifier: GPL-3.0-or-later
// The window opens the DTS tracks of containers as it opens streams.

#include "audio/overview.h"
#include "controls/waveformstrip.h"
#include "ui/elidedlabel.h"
#include "ui/framerangesource.h"
#include "ui/joinlistmodel.h"
#include "ui/joinpage.h"
#include "ui/main.h"
#include "ui/saveoptions.h"
#include "ui/trackchooser.h"
#include "ui/trimpage.h"
#include "ui/waveformcontroller.h"

#include "support/containers.h"
#include "support/formchild.h"
#include "support/frames.h"
#include "support/jobwait.h"
#include "support/modalanswer.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <memory>

namespace {

const char kSurround[] = "tone-5.1-1509k.dts";
const char kStereo[] = "tone-stereo-768k.dts";

// Picks the row-th track in the chooser that shows next, keeping what it listed.
std::unique_ptr<modal::Answer> PickTrack(int row, QList<QStringList> *listed)
{
    return std::make_unique<modal::Answer>(
        [row, listed](QWidget *dialog) {
            auto *tracks = dialog->findChild<QTreeWidget *>(QStringLiteral("trackList"));
            for (int i = 0; tracks && i < tracks->topLevelItemCount(); ++i) {
                QStringList texts;
                for (int column = 0; column < tracks->columnCount(); ++column)
                    texts << tracks->topLevelItem(i)->text(column);
                listed->append(texts);
            }
            if (tracks && row < tracks->topLevelItemCount())
                tracks->setCurrentItem(tracks->topLevelItem(row));
            static_cast<QDialog *>(dialog)->accept();
        },
        &TTrackChooser::staticMetaObject);
}

// Reads the source as an audio sink would, in pieces.
QByteArray ReadAll(FrameRangeSource &source)
{
    QByteArray bytes;
    char piece[4096];
    qint64 got;
    while ((got = source.read(piece, sizeof piece)) > 0)
        bytes.append(piece, got);
    return bytes;
}

} // namespace

class TracksTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<TForm1> m_form;
    std::filesystem::path m_film;

    template <class T = QWidget>
    T *get(const char *name) const
    {
        return FormChild<T>(m_form.get(), name);
    }
    TTrimPage *page() const { return m_form->TrimPage(); }

    // A film of a second and a half: an AC-3 track, then DTS 5.1 in
    // English, then DTS stereo in German that starts 120 ms after the video.
    bool makeFilm()
    {
        m_film = *m_dir / "film.mkv";
        Audio main("-i " + Quoted(SamplePath(kSurround)), "copy", "eng", "Main");
        Audio commentary("-itsoffset 0.12 -i " + Quoted(SamplePath(kStereo)), "copy", "deu", "Kommentar");
        return MakeContainer(m_film, Video(2.2),
                             {Audio("-f lavfi -i sine=frequency=300:duration=2", "ac3", "fra"), main, commentary});
    }

    // Opens the file as the command line does.
    void open(const std::filesystem::path &file)
    {
        m_form->OpenFiles({Name(file)});
        QVERIFY(WaitForJobs(m_form.get()));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_form = std::make_unique<TForm1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        if (!HaveFfmpeg())
            QSKIP("no ffmpeg");
        QVERIFY(makeFilm());
    }

    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
        modal::VerifyNoneUnexpected();
    }

    // The chooser lists the DTS tracks alone; the one picked is measured,
    // named in the summary with its delay, and shows the figures and
    // waveform of the same frames as a file of their own.
    void twoTracksBringTheChooser()
    {
        QList<QStringList> listed;
        const auto answer = PickTrack(1, &listed);
        open(m_film);
        QTRY_VERIFY(answer->answered());
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].mid(0, 4), (QStringList{"1", "English", "Main", "DTS 5.1"}));
        QCOMPARE(listed[1].mid(0, 4), (QStringList{"2", "German", "Kommentar", "DTS 2.0"}));
        QVERIFY2(listed[1][4].startsWith(QStringLiteral("0:0")), qPrintable(listed[1][4]));

        const auto copy = m_dir->write("commentary.dts", StreamCopy(m_film, 2));
        const quarnel::FrameIndex file = quarnel::FrameIndex::Measure(copy);
        TTrimSession *session = page()->Session();
        QCOMPARE(session->SourceFrames(), file.frameCount());
        QCOMPARE(session->SourceSize(), file.fileSize());
        QCOMPARE(get<QLineEdit>("s_samplesfield")->text(), QString::number(file.frameCount()));
        QCOMPARE(get<QLineEdit>("sourcefile")->text(), Name(m_film));
        QCOMPARE(get<TElidedLabel>("summarylabel")->FullText().section(u';', 0, 0),
                 QStringLiteral("track 2 of film.mkv, German, DTS 2.0, starts 120 ms after the video"));

        QSignalSpy shown(page()->Waveform(), &TWaveformController::Shown);
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty() && shown.last().at(0).toBool(), 20000);
        auto *waveform = get<WaveformStrip>("waveform");
        std::vector<quarnel::OverviewColumn> expected;
        quarnel::ComputeOverview(
            *quarnel::StreamSource::Open(copy), 0, file.frameCount(), waveform->trackWidth(),
            [&expected](const std::vector<quarnel::OverviewColumn> &levels, bool) { expected = levels; });
        QVERIFY(waveform->levels() == expected);

        // What the listen buttons play: the same samples as from the file.
        FrameRangeSource fromTrack(session->Stream(), 20, 40);
        FrameRangeSource fromFile(copy, file, 20, 40);
        const QByteArray played = ReadAll(fromTrack);
        QCOMPARE(played.size(), fromFile.totalBytes());
        QVERIFY(played == ReadAll(fromFile));
    }

    // A cut of a track saved as Matroska audio holds the cut's frames as
    // the track's one DTS track, tagged as the source's, and passes the check.
    void cutSavedAsMatroska()
    {
        QList<QStringList> listed;
        const auto picked = PickTrack(0, &listed);
        open(m_film);
        QTRY_VERIFY(picked->answered());
        QVERIFY(WaitForJobs(m_form.get()));
        page()->SetSelection({10, 50});
        auto *target = get<QComboBox>("saveoptions_target");
        target->setCurrentIndex(target->findData(int(TSaveChoices::Target::Matroska)));
        get<QCheckBox>("checksaved")->setChecked(true);
        QCOMPARE(page()->Session()->ProposedTarget(), Name(*m_dir / "film-cut.mka"));
        const QString scene = Name(*m_dir / "scene.mka");
        const auto chosen = modal::ChooseFile(scene);
        QTest::mouseClick(get<QPushButton>("Dclick"), Qt::LeftButton);
        QVERIFY(chosen->answered());
        QSignalSpy checked(page()->Session(), &TTrimSession::SavedFileChecked);
        QTest::mouseClick(get<QPushButton>("savebutton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty(), 20000);
        QVERIFY(checked.first().at(0).toBool());
        QVERIFY(WaitForJobs(m_form.get()));

        const auto probe =
            Probe(scene.toStdString(), "stream=codec_name:stream_tags=language,title:format=format_name");
        QCOMPARE(probe.at("codec_name"), std::string("dts"));
        QCOMPARE(probe.at("format_name"), std::string("matroska,webm"));
        QCOMPARE(probe.at("TAG:language"), std::string("eng"));
        QCOMPARE(probe.at("TAG:title"), std::string("Main"));
        const auto track = m_dir->write("main.dts", StreamCopy(m_film, 1));
        const quarnel::FrameIndex frames = quarnel::FrameIndex::Measure(track);
        const std::string whole = ReadFile(track);
        const auto from = static_cast<std::size_t>(frames.frameOffset(10));
        QVERIFY(StreamCopy(scene.toStdString(), 0)
                == whole.substr(from, static_cast<std::size_t>(frames.frameOffset(60)) - from));
    }

    // A container without a DTS track is refused with its tracks named;
    // the page keeps the stream it had.
    void containerWithoutDtsTrackIsRefused()
    {
        open(SamplePath(kStereo));
        const auto music = *m_dir / "music.mka";
        QVERIFY(MakeContainer(music, "", {Audio("-f lavfi -i sine=duration=1", "ac3", "eng")}));
        const auto error = modal::Press(QMessageBox::Ok);
        open(music);
        QVERIFY(error->answered());
        QVERIFY2(error->seen().text.contains(QStringLiteral("ac3")), qPrintable(error->seen().text));
        QCOMPARE(error->seen().detail, Name(music));
        QCOMPARE(page()->Session()->SourceSize(), std::int64_t(std::filesystem::file_size(SamplePath(kStereo))));
    }

    // On the join list, the chosen track is listed by its container and number.
    void joinListTakesTheChosenTrack()
    {
        QList<QStringList> listed;
        const auto picked = PickTrack(1, &listed);
        m_form->OpenFiles({Name(SamplePath(kStereo)), Name(m_film)});
        QVERIFY(WaitForJobs(m_form.get()));
        QTRY_VERIFY(picked->answered());
        QVERIFY(WaitForJobs(m_form.get()));
        TJoinListModel *model = m_form->JoinPage()->Model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->row(0).path, Name(SamplePath(kStereo)));
        QCOMPARE(model->row(1).path, Name(m_film));
        QVERIFY(model->data(model->index(1, TJoinListModel::Path)).toString().contains("track 2 of film.mkv"));
        const auto copy = m_dir->write("commentary.dts", StreamCopy(m_film, 2));
        QCOMPARE(model->row(1).stream->frameCount(), quarnel::FrameIndex::Measure(copy).frameCount());
    }
};

QUARNEL_UI_TEST_MAIN(TracksTest)
#include "tracks_test.moc"
