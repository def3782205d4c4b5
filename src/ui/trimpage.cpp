// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trimpage.h"

#include "controls/framedetailstrip.h"
#include "controls/sampleselector.h"
#include "controls/waveformstrip.h"
#include "stream/ioerror.h"
#include "stream/position.h"
#include "ui/application.h"
#include "ui/detailcontroller.h"
#include "ui/formhelpers.h"
#include "ui/listencontroller.h"
#include "ui/pagehost.h"
#include "ui/repaircontroller.h"
#include "ui/saveoptions.h"
#include "ui/snapcontroller.h"
#include "ui/spinedit.h"
#include "ui/splitdialog.h"
#include "ui/streamtexts.h"
#include "ui/trackchooser.h"
#include "ui/waveformcontroller.h"
#include "ui/windowtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <filesystem>

using namespace formhelpers;

namespace {

// The tooltip of every field and label that shows a time code.
QString TimeCodeTip()
{
    return TWindowText::tr("Hours:minutes:seconds:milliseconds, and in brackets the picture within the second at 25 "
                           "pictures a second");
}

} // namespace

TTrimPage::TTrimPage(TPageHost *host, const QFont &font) : m_host(host), m_session(new TTrimSession(this))
{
    setObjectName(QStringLiteral("TabSheet1"));
    // Sized in the window's font from the start.
    setFont(font);
    CreateFileRows();
    CreateInfoBoxes();
    CreateCutBox();
    CreateStrips();
    CreateListenRow();
    CreateSaveRow();

    // A file dropped anywhere on the page is the source; its fields take no
    // drops of their own.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAcceptDrops(false);
    setAcceptDrops(true);
    installEventFilter(this);

    m_waveformView = new TWaveformController(m_waveform, m_session, this);
    m_detailView = new TDetailController(m_detail, m_session, this);
    m_listenView = new TListenController(m_listen, m_stop, m_session, this);
    m_repair = new TRepairController(host, this);
    m_snapView = new TSnapController(m_snapLevel, m_session, this);
    Connect();
}

void TTrimPage::CreateFileRows()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    MakeLabel(this, "Label1", QRect(8, 8, 105, 21), TWindowText::tr("DTS 源文件："), right);
    m_sourceName = MakeField(this, "sourcefile", QRect(120, 8, 457, 21));
    SetEditable(m_sourceName, true);
    m_sourceName->setToolTip(TWindowText::tr("Type a file's path and press Enter to open it, or choose it with ..."));
    m_chooseSource = MakeButton(this, "Sclick", QRect(584, 8, 25, 21), QStringLiteral("..."));
    m_chooseSource->setShortcut(QKeySequence::Open);
    m_chooseSource->setToolTip(TWindowText::tr("Choose the source (Ctrl+O)"));
    MakeLabel(this, "Label2", QRect(8, 32, 105, 21), TWindowText::tr("DTS 目标文件："), right);
    m_targetName = MakeField(this, "destfile", QRect(120, 32, 457, 21));
    SetEditable(m_targetName, true);
    m_targetName->setToolTip(TWindowText::tr("Type the path to save to and press Enter, or choose it with ..."));
    m_chooseTarget = MakeButton(this, "Dclick", QRect(584, 32, 25, 21), QStringLiteral("..."), false);
}

void TTrimPage::CreateInfoBoxes()
{
    auto *GroupBox1 = MakeGroup(this, "GroupBox1", QRect(8, 64, 297, 129), TWindowText::tr("源文件信息:"));
    MakeInfoFields(GroupBox1, {"Label3", "Label4", "Label5", "Label6"},
                   {&m_sourceSize, &m_sourceFrameSize, &m_sourceFrames, &m_sourceDuration},
                   {"s_sizefield", "s_samplesizefield", "s_samplesfield", "s_durationfield"});
    auto *GroupBox2 = MakeGroup(this, "GroupBox2", QRect(312, 64, 297, 129), TWindowText::tr("目标文件信息："));
    MakeInfoFields(GroupBox2, {"Label7", "Label8", "Label11", "Label12"},
                   {&m_targetSize, &m_targetFrameSize, &m_targetFrames, &m_targetDuration},
                   {"d_sizefield", "d_samplesizefield", "d_samplesfield", "d_durationfield"});
    for (QLineEdit *field : {m_sourceDuration, m_targetDuration})
        field->setToolTip(TimeCodeTip());
}

void TTrimPage::CreateCutBox()
{
    m_cutBox = MakeGroup(this, "GroupBox3", QRect(16, 208, 697, 306), TWindowText::tr("切割："));
    m_cutBox->setEnabled(false);
    MakeCaption(m_cutBox, "Label9", QRect(8, 16, 297, 17), TWindowText::tr("起始位置"));
    MakeCaption(m_cutBox, "Label10", QRect(392, 16, 297, 17), TWindowText::tr("结束位置"));
    auto *FromPanel = MakePanel(m_cutBox, "FromPanel", QRect(8, 32, 297, 73));
    m_fromTime = MakeLabel(FromPanel, "fromlabel", QRect(80, 8, 137, 21), QStringLiteral("---"), Qt::AlignCenter);
    m_from = MakeSpinEdit(FromPanel, "fromspinner", QRect(88, 32, 121, 22), 0, 0, 0);
    auto *ToPanel = MakePanel(m_cutBox, "ToPanel", QRect(392, 32, 297, 73));
    m_toTime = MakeLabel(ToPanel, "tolabel", QRect(80, 8, 137, 21), QStringLiteral("---"), Qt::AlignCenter);
    m_to = MakeSpinEdit(ToPanel, "tospinner", QRect(88, 32, 121, 22), 0, 0, 0);
    for (QLabel *label : {m_fromTime, m_toTime})
        label->setToolTip(TimeCodeTip());
    m_fromTimeEdit = MakeField(FromPanel, "fromtimeedit", QRect(215, 32, 76, 22));
    m_toTimeEdit = MakeField(ToPanel, "totimeedit", QRect(215, 32, 76, 22));
    for (QLineEdit *edit : {m_fromTimeEdit, m_toTimeEdit}) {
        SetEditable(edit, true);
        edit->setPlaceholderText(TWindowText::tr("m:s.fff"));
        edit->setToolTip(TWindowText::tr("Type a time [[H:]M:]S[.fff] (a number alone is seconds) or #N for frame "
                                         "N and press Enter: the marker goes to the first frame that starts at or "
                                         "after it"));
    }
    // The video frame rate the time boxes count in, between the panels.
    m_videoRate = Place(new QComboBox(m_cutBox), "videorate", QRect(312, 84, 73, 22));
    m_videoRate->addItem(TWindowText::tr("m:s.fff"));
    for (const std::string_view name : quarnel::VideoRateNames()) {
        const QString rate = QString::fromUtf8(name.data(), qsizetype(name.size()));
        m_videoRate->addItem(rate, rate);
        if (quarnel::ParseVideoRate(name)->ntsc && name != "23.976")
            m_videoRate->addItem(TWindowText::tr("%1 DF", "drop-frame time codes").arg(rate), rate + u';');
    }
    m_videoRate->setToolTip(TWindowText::tr("The time boxes as times [[H:]M:]S[.fff], or as video time codes "
                                            "HH:MM:SS:FF at a frame rate (DF: drop-frame, HH:MM:SS;FF): each cut "
                                            "point is then the frame boundary nearest the video frame"));
    // As wide as its longest text, within the gap between the panels.
    m_videoRate->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int rateWidth = std::clamp(m_videoRate->sizeHint().width(), 73, 86);
    m_videoRate->setGeometry(349 - rateWidth / 2, 84, rateWidth, 22);
    m_fromOffset =
        MakeLabel(FromPanel, "fromoffset", QRect(4, 32, 82, 22), QString(), Qt::AlignRight | Qt::AlignVCenter);
    m_toOffset = MakeLabel(ToPanel, "tooffset", QRect(4, 32, 82, 22), QString(), Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *offset : {m_fromOffset, m_toOffset})
        offset->setToolTip(TWindowText::tr("How far the cut point, a DTS frame boundary, lies from the video frame "
                                           "in the time box"));
    MakeCaption(m_cutBox, "Label13", QRect(312, 40, 73, 17), TWindowText::tr("移动"));
    m_moveLeft = MakeButton(m_cutBox, "mleft", QRect(312, 56, 33, 25), QStringLiteral("<"));
    m_moveRight = MakeButton(m_cutBox, "mright", QRect(352, 56, 33, 25), QStringLiteral(">"));
    m_update = MakeButton(m_cutBox, "updateled", QRect(336, 88, 25, 25), QString());
    m_update->hide();
    // Above the move buttons, the time code box being below them.
    m_wholeView = MakeButton(m_cutBox, "wholeview", QRect(312, 14, 73, 22), TWindowText::tr("Whole"), false);
    m_wholeView->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    m_wholeView->setToolTip(TWindowText::tr("Show the whole stream on the waveform and the selector again (Ctrl+0); "
                                            "the wheel over them zooms around the pointer"));
    CreateSnapButtons({FromPanel, ToPanel});
}

void TTrimPage::CreateSnapButtons(const std::array<QWidget *, 2> &panels)
{
    const std::array<const char *, 2> names{"snapstart", "snapend"};
    const std::array<const char *, 2> levelNames{"snapstartlevel", "snapendlevel"};
    const std::array<QString, 2> texts{TWindowText::tr("Snap (F8)"), TWindowText::tr("Snap (F9)")};
    const std::array<QString, 2> tips{
        TWindowText::tr("Move the start to the quietest frame boundary within %1 s, judged from the decoded sound, "
                        "and say below how quiet it is (F8)"),
        TWindowText::tr("Move the end to the quietest frame boundary within %1 s, judged from the decoded sound, "
                        "and say below how quiet it is (F9)")};
    const std::array<int, 2> keys{Qt::Key_F8, Qt::Key_F9};
    for (std::size_t i = 0; i < 2; ++i) {
        // Above the time box, the offset from a video frame being left of the frame box.
        m_snap[i] = MakeButton(panels[i], names[i], QRect(215, 6, 76, 22), texts[i]);
        m_snap[i]->setShortcut(QKeySequence(keys[i]));
        m_snap[i]->setToolTip(tips[i].arg(TSnapController::Seconds));
        m_snapLevel[i] = MakeLabel(panels[i], levelNames[i], QRect(8, 55, 281, 16), QString(), Qt::AlignCenter);
        m_snapLevel[i]->setToolTip(TWindowText::tr("How loud the sound is at the boundary the marker was snapped "
                                                   "to: the RMS of a quarter frame on each side, every channel, in "
                                                   "dB below full scale"));
    }
}

void TTrimPage::CreateStrips()
{
    // The selector gets its width before its frame count, so that its scale
    // is that of the placed control; it is bound only once it is set up.
    m_waveform = Place(new WaveformStrip(m_cutBox), "waveform", QRect(8, 110, 681, 48));
    m_selector = Place(new TSampleSelector(m_cutBox), "ss1", QRect(8, 160, 681, 45));
    m_selector->setToolTip(TWindowText::tr("Drag a marker or the range, or press the track beside it. Keys: Left and "
                                           "Right a frame, with Shift a second, with Ctrl ten seconds; Page Up and "
                                           "Page Down a tenth; Home and End; Tab to the other marker. The wheel "
                                           "zooms around the pointer; Ctrl+0 shows the whole stream"));
    m_waveform->setToolTip(TWindowText::tr("The wheel zooms the selector's view around the pointer; Ctrl+0 shows "
                                           "the whole stream"));
    m_selector->SetSamples(10);
    m_selector->SetSel_Min(0);
    m_selector->SetSel_Max(10);
    m_detail = Place(new FrameDetailStrip(m_cutBox), "detailstrip", QRect(8, 209, 681, 60));
    // A few seconds in view at most, so that each view decodes in time.
    m_detail->setMaxFramesShown(2 * FrameDetailStrip::DefaultFramesShown);
    m_detail->setToolTip(TWindowText::tr("Click or drag to put the marker on a frame; the wheel zooms"));
}

void TTrimPage::CreateListenRow()
{
    // Listening: a few seconds at each end of the cut, or all of it.
    const std::array<QString, 3> texts{TWindowText::tr("Play the start (F5)"), TWindowText::tr("Play the end (F6)"),
                                       TWindowText::tr("Play the cut (F7)")};
    const std::array<const char *, 3> names{"playstart", "playend", "playcut"};
    const std::array<int, 3> keys{Qt::Key_F5, Qt::Key_F6, Qt::Key_F7};
    for (int i = 0; i < 3; ++i) {
        m_listen[i] = MakeButton(m_cutBox, names[i], QRect(8 + 170 * i, 275, 164, 25), texts[i]);
        m_listen[i]->setShortcut(QKeySequence(keys[i]));
    }
    m_stop = MakeButton(m_cutBox, "stopplay", QRect(518, 275, 100, 25), TWindowText::tr("Stop (Space)"), false);
    m_stop->setToolTip(TWindowText::tr("Stop playing (Space or Escape, wherever the focus is)"));
}

void TTrimPage::CreateSaveRow()
{
    m_checkSaved =
        Place(new QCheckBox(TWindowText::tr("Check the saved file"), this), "checksaved", QRect(16, 518, 400, 21));
    m_checkSaved->setToolTip(TWindowText::tr("After a save, decode every frame of the saved file and report those "
                                             "the decoder rejects"));
    // The delay the cut is saved with, in whole frames, and how far that is
    // from the delay asked for.
    MakeLabel(this, "delaycaption", QRect(420, 518, 94, 21), TWindowText::tr("Delay (ms):"),
              Qt::AlignRight | Qt::AlignVCenter);
    m_delay = Place(new QDoubleSpinBox(this), "delayspinner", QRect(518, 518, 100, 21));
    m_delay->setRange(-86400000, 86400000);
    m_delay->setDecimals(1);
    m_delay->setToolTip(TWindowText::tr("Save the cut delayed: after the nearest whole number of silent frames, or "
                                        "for a negative delay without its first frames"));
    m_delayRemaining =
        MakeLabel(this, "delayremaining", QRect(622, 518, 91, 21), QString(), Qt::AlignLeft | Qt::AlignVCenter);
    m_save = MakeButton(this, "savebutton", QRect(16, 544, 697, 41), TWindowText::tr("保存剪辑文件"), false);
    m_save->setShortcut(QKeySequence::Save);
    m_save->setToolTip(TWindowText::tr("Save the cut (Ctrl+S)"));
    // Beside the target: how it is written, and the split into parts.
    m_saveOptions = Place(new TSaveOptions(this, "saveoptions", true), "saveoptions", QRect(616, 64, 97, 81));
    m_split = MakeButton(this, "splitbutton", QRect(616, 152, 97, 41), TWindowText::tr("Split..."), false);
    m_split->setToolTip(TWindowText::tr("Split the source into parts at times or chapters"));
    FitSaveColumn();
}

void TTrimPage::FitSaveColumn()
{
    // The column beside the target keeps to the right and is as wide as its
    // widest text needs in the font in use; the target's box gives up the
    // room. Polished first, so that its sizes are those of the style in use.
    m_saveOptions->ensurePolished();
    m_split->ensurePolished();
    const int width = std::max({97, m_saveOptions->sizeHint().width(), m_split->sizeHint().width()});
    const int more = width - 97;
    if (more == 0)
        return;
    for (QWidget *widget : {static_cast<QWidget *>(m_saveOptions), static_cast<QWidget *>(m_split)})
        widget->setGeometry(widget->geometry().adjusted(-more, 0, 0, 0));
    auto *target = findChild<QWidget *>(QStringLiteral("GroupBox2"));
    target->resize(target->width() - more, target->height());
    for (QLineEdit *field : {m_targetSize, m_targetFrameSize, m_targetFrames, m_targetDuration})
        field->resize(field->width() - more, field->height());
}

void TTrimPage::Connect()
{
    connect(m_chooseSource, &QPushButton::clicked, this, &TTrimPage::SclickClick);
    connect(m_chooseTarget, &QPushButton::clicked, this, &TTrimPage::DclickClick);
    connect(m_update, &QPushButton::clicked, this, &TTrimPage::updateledClick);
    // The start stays below the end once a value is settled; a number being
    // typed may pass through smaller ones.
    connect(m_from, &TSpinEdit::OnCommit, this, &TTrimPage::fromspinnerChange);
    connect(m_to, &TSpinEdit::OnCommit, this, &TTrimPage::tospinnerChange);
    connect(m_selector, &TSampleSelector::OnChange, this, &TTrimPage::ss1Change);
    connect(m_moveLeft, &QPushButton::clicked, this, &TTrimPage::mleftClick);
    connect(m_moveRight, &QPushButton::clicked, this, &TTrimPage::mrightClick);
    connect(m_selector, &TSampleSelector::ViewChanged, this, [this](int first, int frames) {
        m_waveformView->ShowView(first, frames);
        m_wholeView->setEnabled(m_selector->IsZoomed());
    });
    connect(m_waveform, &WaveformStrip::wheelTurned, this, [this](int x, QPoint angle) {
        m_selector->TurnWheel(m_selector->mapFromGlobal(m_waveform->mapToGlobal(QPoint(x, 0))).x(), angle.y());
    });
    connect(m_wholeView, &QPushButton::clicked, m_selector, &TSampleSelector::ShowWhole);
    for (const TMarker marker : {TMarker::Start, TMarker::End}) {
        connect(m_snap[marker == TMarker::Start ? 0 : 1], &QPushButton::clicked, this, [this, marker] {
            CommitTypedValues();
            m_snapView->Snap(marker);
        });
    }
    connect(m_snapView, &TSnapController::Snapped, this, [this](TMarker marker, int frame) {
        ShowMarkerAt(marker, frame);
        // No word on an earlier entry stays.
        ShowMarkerNotice(marker);
    });
    connect(m_snapView, &TSnapController::Failed, this, &TTrimPage::ShowNotice);
    connect(m_save, &QPushButton::clicked, this, &TTrimPage::savebuttonClick);
    connect(m_split, &QPushButton::clicked, this, &TTrimPage::splitbuttonClick);
    connect(m_fromTimeEdit, &QLineEdit::returnPressed, this, [this] { TimeTyped(m_fromTimeEdit); });
    connect(m_toTimeEdit, &QLineEdit::returnPressed, this, [this] { TimeTyped(m_toTimeEdit); });
    connect(m_videoRate, &QComboBox::currentIndexChanged, this, &TTrimPage::VideoRateChosen);
    for (int i = 0; i < 3; ++i) {
        connect(m_listen[i], &QPushButton::clicked, this, [this, i] {
            CommitTypedValues();
            m_listenView->Play(static_cast<TListenPart>(i));
        });
    }
    const auto choose = [this] { m_session->SetSaveChoices(m_saveOptions->Choices()); };
    connect(m_saveOptions, &TSaveOptions::Changed, this, choose);
    choose();
    connect(m_session, &TTrimSession::SaveChoicesChanged, this,
            [this] { m_saveOptions->SetChoices(m_session->SaveChoices()); });
    connect(m_sourceName, &QLineEdit::returnPressed, this, &TTrimPage::SourceTyped);
    connect(m_targetName, &QLineEdit::returnPressed, this, &TTrimPage::TargetTyped);
    // A path typed and left without Enter is not taken.
    connect(m_sourceName, &QLineEdit::editingFinished, this, [this] {
        if (!m_sourceName->hasFocus())
            m_sourceName->setText(m_session->SourceName());
    });
    connect(m_targetName, &QLineEdit::editingFinished, this, [this] {
        if (!m_targetName->hasFocus())
            m_targetName->setText(m_session->TargetName());
    });
    connect(m_session, &TTrimSession::DelayChanged, this, [this] { m_delay->setValue(m_session->Delay()); });
    connect(m_delay, &QDoubleSpinBox::valueChanged, this, [this](double milliseconds) {
        m_session->SetDelay(milliseconds);
        ShowDelay();
    });

    connect(m_session, &TTrimSession::SourceNamed, this, [this] { m_sourceName->setText(m_session->SourceName()); });
    connect(m_session, &TTrimSession::SourceChanged, this, &TTrimPage::ShowSource);
    connect(m_session, &TTrimSession::SelectionChanged, this, &TTrimPage::ShowSelection);
    connect(m_session, &TTrimSession::TargetChanged, this, [this] {
        m_targetName->setText(m_session->TargetName());
        m_save->setEnabled(!m_session->TargetName().isEmpty());
    });
    connect(m_session, &TTrimSession::CutSaved, this, &TTrimPage::CutSaved);
    connect(m_session, &TTrimSession::SourceDamaged, this, &TTrimPage::ReadDamagedSource);
    connect(m_session, &TTrimSession::TracksFound, this, &TTrimPage::ChooseTrack);
    connect(m_session, &TTrimSession::CheckFailed, this, [this](const QString &text, const QString &fileName) {
        // A repair reads and writes a stream's own file, not a Matroska one.
        if (NamesMatroska(fileName))
            TApplication::ShowError(text, fileName);
        else if (SourceDamaged())
            // The save left the source's damaged bytes out, so a repair of the
            // saved file would keep what follows them early.
            m_repair->OfferRepair(QMessageBox::Critical,
                                  text + QStringLiteral("\n\n")
                                      + TWindowText::tr("The source holds damaged bytes, which the save left out: "
                                                        "what follows them plays early. A repair of the source puts "
                                                        "silence as long as they played in their place; cut the "
                                                        "repaired source to keep every frame's time."),
                                  m_session->SourceName());
        else
            m_repair->OfferRepair(QMessageBox::Critical, text, fileName);
    });
    // A source repaired in place shows what it holds now.
    connect(m_repair, &TRepairController::Repaired, this, [this](const TRepairedStream &repaired) {
        std::error_code ignored;
        if (m_session->Source()
            && std::filesystem::equivalent(m_session->SourcePath(), ToPath(repaired.targetName), ignored))
            MeasureAgain(TMeasureReason::SavedOver, false);
    });
    connect(m_session, &TTrimSession::Notice, this, &TTrimPage::ShowNotice);
    connect(m_session, &TTrimSession::Problem, this, &TApplication::ShowError);
    connect(m_detailView, &TDetailController::MarkerPicked, this, &TTrimPage::MoveMarker);
    connect(m_detailView, &TDetailController::Failed, this, &TTrimPage::ShowNotice);
    connect(m_waveformView, &TWaveformController::Failed, this, &TTrimPage::ShowNotice);
    connect(m_listenView, &TListenController::Notice, this, &TTrimPage::ShowNotice);
    connect(m_listenView, &TListenController::Problem, this, &TApplication::ShowError);
}

bool TTrimPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    auto *drop = static_cast<QDropEvent *>(event);
    // The page measures one source.
    const QStringList fileNames = DroppedFiles(drop);
    if (fileNames.size() != 1) {
        drop->ignore();
        return true;
    }
    // A copy, never a move: the file stays where it is.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop)
        MeasureSource(fileNames.first());
    return true;
}

void TTrimPage::ShowNotice(const QString &text)
{
    m_host->ShowNotice(text);
}

void TTrimPage::SclickClick()
{
    const QString fileName = m_host->ChooseSource();
    if (!fileName.isEmpty())
        MeasureSource(fileName);
}

void TTrimPage::MeasureSource(const QString &fileName, bool full)
{
    m_host->RunJob(TWindowText::tr("Please Wait..."), nullptr, m_session->MeasureJob(fileName, full));
}

void TTrimPage::MeasureAgain(TMeasureReason reason, bool full)
{
    // After a save the status bar keeps saying what was saved.
    const QString status = reason == TMeasureReason::SavedOver ? QString() : TWindowText::tr("Please Wait...");
    // The same track again, unless the file was saved over.
    const std::optional<int> track = reason == TMeasureReason::SavedOver ? std::nullopt : m_session->SourceTrack();
    m_host->RunJob(status, nullptr, m_session->MeasureJob(m_session->SourceName(), full, reason, track));
}

void TTrimPage::ChooseTrack(const TMeasuredSource &measured)
{
    // Once the window has dealt with the measurement's end.
    QTimer::singleShot(0, this, [this, measured] {
        const std::optional<int> track =
            TTrackChooser::Choose(window(), measured.fileName, measured.tracks, measured.hasVideo);
        if (track)
            m_host->RunJob(TWindowText::tr("Please Wait..."), nullptr,
                           m_session->MeasureJob(measured.fileName, measured.full, measured.reason, track));
    });
}

bool TTrimPage::SourceDamaged() const
{
    // A container's track is not repaired: a repair takes a stream's own file.
    const auto &index = m_session->Source();
    return index && !m_session->SourceTrack()
        && std::ranges::any_of(index->problems(), [](const quarnel::StreamProblem &problem) {
               return problem.kind == quarnel::ProblemKind::DamagedFrame;
           });
}

void TTrimPage::ReadDamagedSource()
{
    const std::optional<int> track = m_session->SourceTrack();
    TJob job = m_session->MeasureJob(m_session->SourceName(), true, TMeasureReason::Reread, track);
    job.Finally([this, track] {
        QTimer::singleShot(0, this, [this, track] {
            // A container's track is read again; a repair takes a stream's own file.
            if (track || !SourceDamaged())
                return;
            m_repair->OfferRepair(QMessageBox::Warning,
                                  TWindowText::tr("The source holds damaged bytes. The next save leaves them out; a "
                                                  "repair puts silence as long as they played in their place, so "
                                                  "that every later frame keeps its time."),
                                  m_session->SourceName());
        });
    });
    m_host->RunJob(TWindowText::tr("Please Wait..."), nullptr, std::move(job));
}

void TTrimPage::SourceTyped()
{
    const QString fileName = m_sourceName->text().trimmed();
    if (!fileName.isEmpty())
        MeasureSource(QFileInfo(fileName).absoluteFilePath());
}

void TTrimPage::TargetTyped()
{
    QString fileName = m_targetName->text().trimmed();
    if (fileName.isEmpty()) {
        m_targetName->setText(m_session->TargetName());
        return;
    }
    // A bare name lands beside the source.
    if (QFileInfo(fileName).isRelative() && !m_session->SourceName().isEmpty())
        fileName = QFileInfo(m_session->SourceName()).absoluteDir().filePath(fileName);
    m_session->SetTargetName(QFileInfo(fileName).absoluteFilePath());
    m_targetName->setText(m_session->TargetName());
}

void TTrimPage::ShowSource()
{
    // What was decoded or played was the stream before.
    m_listenView->Stop();
    m_detailView->ShowSource();
    const std::int32_t frames = m_session->SourceFrames();

    // The range the session starts the stream with: the whole of it, or the
    // one kept from before it was read again.
    const TFrameSelection selection = m_session->Selection();

    // With the start at or past the new end, setting the frame count would
    // leave the selector's start above its end; the end spin edit and the
    // selector would then push each other back and forth for ever. The
    // range starts at frame 0 (or at most the kept start) afterwards anyway.
    if (m_selector->Sel_Min() >= frames)
        m_selector->SetSel_Min(0);
    m_selector->SetSamples(frames);
    m_selector->SetFramesPerSecond(m_session->SecondsPerFrame() > 0 ? 1.0 / m_session->SecondsPerFrame() : 0.0);
    m_selector->SetSel_Min(0);
    m_selector->SetSel_Max(selection.end());
    m_selector->SetSel_Min(selection.first);

    m_from->SetMinValue(0);
    m_from->SetMaxValue(frames);
    m_from->SetValue(0);
    m_to->SetMinValue(0);
    m_to->SetMaxValue(frames);
    m_to->SetValue(selection.end());
    m_from->SetValue(selection.first);

    m_sourceSize->setText(Decimal(m_session->SourceSize()));
    m_sourceFrameSize->setText(m_session->SourceFrameSizeText());
    m_sourceFrames->setText(Decimal(frames));
    m_sourceDuration->setText(m_session->TimeAt(frames));
    m_waveformView->ShowSource();

    // The spin edits' routines set the selection only when a value changed;
    // a new stream of as many frames needs it all the same.
    updateledClick();

    m_cutBox->setEnabled(true);
    m_chooseTarget->setEnabled(true);
    m_split->setEnabled(m_session->Source()->fromHeaders());
    m_detailView->SetMarker(TMarker::Start);
    m_detailView->Centre();
    m_detailView->Update();
    m_listenView->ShowState();
}

void TTrimPage::DclickClick()
{
    const QString fileName = m_host->ChooseTarget(m_session->ProposedTarget());
    if (fileName.isEmpty())
        return;
    m_session->SetTargetName(fileName);
}

void TTrimPage::SetSelection(TFrameSelection selection)
{
    selection = m_session->Clamped(selection);
    // The end first when the run moves up, so that the start stays below it.
    if (selection.first >= m_to->Value()) {
        m_to->SetValue(selection.end());
        m_from->SetValue(selection.first);
    } else {
        m_from->SetValue(selection.first);
        m_to->SetValue(selection.end());
    }
}

void TTrimPage::updateledClick()
{
    m_session->SetSelection({m_from->Value(), m_to->Value() - m_from->Value()});
}

void TTrimPage::ShowDelay()
{
    const std::optional<quarnel::DelayPlan> plan = m_session->DelayPlan();
    if (!plan) {
        m_delayRemaining->setText(m_session->Delay() == 0 ? QString() : TWindowText::tr("no frame left"));
        m_delayRemaining->setToolTip(QString());
        return;
    }
    m_delayRemaining->setText(
        TWindowText::tr("%1 ms off")
            .arg(QString::fromStdString(quarnel::SignedMilliseconds(plan->remainingMilliseconds()))));
    m_delayRemaining->setToolTip(TStreamTexts::Text(quarnel::DelayMessages(*plan).front()));
}

void TTrimPage::ShowSelection(const TFrameSelection &before)
{
    const TFrameSelection &selection = m_session->Selection();
    // The file the save would write as its options stand; nothing where it
    // would refuse, and why in the tooltip.
    const bool known = m_session->Target().has_value();
    m_targetFrames->setText(Decimal(m_session->TargetFrames()));
    m_targetSize->setText(known ? Decimal(m_session->TargetSize()) : QString());
    m_targetFrameSize->setText(m_session->TargetFrameSizeText());
    for (QLineEdit *field : {m_targetSize, m_targetFrameSize})
        field->setToolTip(m_session->TargetProblem());
    m_fromTime->setText(m_session->TimeAt(selection.first));
    m_toTime->setText(m_session->TimeAt(selection.end()));
    m_targetDuration->setText(m_session->TargetDuration());
    m_waveform->setSelection(selection.first, selection.end());
    ShowTypedTimes();
    ShowDelay();
    m_detailView->Follow(before);
}

void TTrimPage::fromspinnerChange()
{
    if (m_from->Value() > std::int64_t{m_to->Value()} - 1)
        m_from->SetValue(m_to->Value() - 1);
    updateledClick();
    m_selector->SetSel_Min(m_from->Value());
}

void TTrimPage::tospinnerChange()
{
    if (m_to->Value() < std::int64_t{m_from->Value()} + 1)
        m_to->SetValue(m_from->Value() + 1);
    updateledClick();
    m_selector->SetSel_Max(m_to->Value());
}

void TTrimPage::ss1Change()
{
    m_from->SetValue(m_selector->Sel_Min());
    m_to->SetValue(m_selector->Sel_Max());
}

void TTrimPage::mleftClick()
{
    if (m_selector->Sel_Min() >= 1) {
        m_selector->SetSel_Min(m_selector->Sel_Min() - 1);
        m_selector->SetSel_Max(m_selector->Sel_Max() - 1);
    }
}

void TTrimPage::mrightClick()
{
    if (m_selector->Sel_Max() <= m_selector->Samples() - 1) {
        m_selector->SetSel_Max(m_selector->Sel_Max() + 1);
        m_selector->SetSel_Min(m_selector->Sel_Min() + 1);
    }
}

void TTrimPage::MoveMarker(TMarker marker, int frame)
{
    if (marker == TMarker::Start)
        m_from->SetValue(std::min(frame, m_to->Value() - 1));
    else
        m_to->SetValue(std::max(frame, m_from->Value() + 1));
}

void TTrimPage::ShowMarkerAt(TMarker marker, int frame)
{
    m_detailView->SetMarker(marker);
    MoveMarker(marker, frame);
    m_detailView->Centre();
    m_selector->ShowFrame(frame);
}

void TTrimPage::ShowMarkerNotice(TMarker marker)
{
    const TFrameSelection &selection = m_session->Selection();
    const bool start = marker == TMarker::Start;
    const std::int32_t at = start ? selection.first : selection.end();
    ShowNotice(
        (start ? TWindowText::tr("The start is at frame %1, %2.") : TWindowText::tr("The end is at frame %1, %2."))
            .arg(at)
            .arg(m_session->TypedTime(at)));
}

void TTrimPage::TimeTyped(QLineEdit *edit)
{
    if (!m_session->Source())
        return;
    const bool start = edit == m_fromTimeEdit;
    const QString typed = edit->text().trimmed();
    const std::optional<std::int32_t> frame = m_session->FrameAtTypedTime(typed);
    if (frame) {
        m_detailView->SetMarker(start ? TMarker::Start : TMarker::End);
        MoveMarker(m_detailView->Marker(), *frame);
    }
    // The status says where the marker went, so that no word on an entry
    // before stays; a time code with the frame boundary's distance from its
    // picture, as the command line says it.
    if (!frame && m_session->VideoRate())
        ShowNotice(TWindowText::tr("\"%1\" is not a time code HH:MM:SS:FF at %2 fps, a time [[H:]M:]S[.fff] nor a "
                                   "frame #N.")
                       .arg(typed, RateName()));
    else if (!frame)
        ShowNotice(TWindowText::tr("\"%1\" is not a time [[H:]M:]S[.fff] nor a frame #N.").arg(typed));
    else if (const auto position = quarnel::ParseTimeOrFrame(typed.toStdString(), m_session->VideoRate());
             position && position->videoFrame)
        ShowNotice(TStreamTexts::Text(quarnel::VideoFrameMessage(*m_session->Source(), *position, typed.toStdString(),
                                                                 RateName().toStdString())));
    else
        ShowMarkerNotice(start ? TMarker::Start : TMarker::End);
    // Also when the frame is the one the box had.
    ShowTypedTimes();
    if (frame)
        m_detailView->Centre();
}

void TTrimPage::ShowTypedTimes()
{
    const TFrameSelection &selection = m_session->Selection();
    m_fromTimeEdit->setText(m_session->TypedTime(selection.first));
    m_toTimeEdit->setText(m_session->TypedTime(selection.end()));
    m_fromOffset->setText(m_session->PictureOffset(selection.first));
    m_toOffset->setText(m_session->PictureOffset(selection.end()));
}

QString TTrimPage::RateName() const
{
    // Drop-frame entries carry the time code's ';' after the rate.
    return m_videoRate->currentData().toString().remove(u';');
}

void TTrimPage::VideoRateChosen()
{
    m_session->SetVideoRate(quarnel::ParseVideoRate(RateName().toStdString()),
                            m_videoRate->currentData().toString().endsWith(u';'));
    const QString placeholder = !m_session->VideoRate() ? TWindowText::tr("m:s.fff")
        : m_session->DropFrame()                        ? QStringLiteral("HH:MM:SS;FF")
                                                        : QStringLiteral("HH:MM:SS:FF");
    for (QLineEdit *edit : {m_fromTimeEdit, m_toTimeEdit})
        edit->setPlaceholderText(placeholder);
    ShowTypedTimes();
}

void TTrimPage::CommitTypedValues()
{
    // A number typed but not yet settled (no Enter, the focus still in its
    // box) is what the box shows, so it is what is saved.
    m_from->Commit();
    m_to->Commit();
}

void TTrimPage::savebuttonClick()
{
    CommitTypedValues();
    TCutRequest request;
    try {
        request = m_session->CutRequest();
    } catch (const quarnel::IoError &error) {
        Refused(error);
        return;
    }
    if (!m_host->MayWriteTarget(request.targetName, request.ontoSource))
        return;
    m_host->RunJob(TWindowText::tr("Please wait..."), m_save, m_session->SaveJob(request));
}

void TTrimPage::Refused(const quarnel::IoError &error)
{
    TApplication::ShowError(TApplication::ErrorText(error), TApplication::ErrorFile(error));
    // A source that is not what was measured shows what it holds now.
    if (error.isStale())
        MeasureAgain(TMeasureReason::Reread, true);
}

void TTrimPage::CutSaved(const TSavedCut &saved)
{
    m_host->ShowSaved(saved.frames, saved.bytes, saved.targetName);
    // Once the window has dealt with the save's end.
    if (m_checkSaved->isChecked())
        QTimer::singleShot(0, this, [this, saved] { CheckSaved(saved); });
    else if (saved.ontoSource)
        MeasureAgain(TMeasureReason::SavedOver, false);
}

void TTrimPage::CheckSaved(const TSavedCut &saved)
{
    TJob job = m_session->CheckJob(saved);
    // The source saved over is measured again however the check ends.
    if (saved.ontoSource)
        job.Finally(
            [this] { QTimer::singleShot(0, this, [this] { MeasureAgain(TMeasureReason::SavedOver, false); }); });
    m_host->RunJob(TWindowText::tr("Checking the saved file..."), m_save, std::move(job));
}

void TTrimPage::splitbuttonClick()
{
    if (!m_session->Source())
        return;
    TSplitDialog dialog(window(), m_session->Source(), m_session->SourceName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::vector<quarnel::SplitPart> parts = dialog.Parts();
    try {
        m_session->CheckSource();
    } catch (const quarnel::IoError &error) {
        Refused(error);
        return;
    }
    // Each part that would replace a file is asked about; none replaces a
    // file that appears meanwhile unless one was asked about.
    const std::filesystem::path source = m_session->SourcePath();
    bool replaces = false;
    for (const quarnel::SplitPart &part : parts) {
        std::error_code ignored;
        if (!std::filesystem::exists(part.path, ignored))
            continue;
        const QString name = QFile::decodeName(QByteArray::fromStdString(part.path.string()));
        if (!m_host->MayWriteTarget(name, std::filesystem::equivalent(part.path, source, ignored)))
            return;
        replaces = true;
    }
    m_host->RunJob(TWindowText::tr("Please wait..."), m_split, m_session->SplitJob(parts, replaces));
}
