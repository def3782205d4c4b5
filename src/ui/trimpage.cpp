// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/trimpage.h"

#include "audio/framedecoder.h"
#include "audio/framelevels.h"
#include "audio/verification.h"
#include "controls/framedetailstrip.h"
#include "controls/sampleselector.h"
#include "controls/waveformstrip.h"
#include "stream/extended.h"
#include "stream/file.h"
#include "stream/frametime.h"
#include "stream/ioerror.h"
#include "stream/position.h"
#include "stream/streamsource.h"
#include "ui/application.h"
#include "ui/audioplayer.h"
#include "ui/backgroundtask.h"
#include "ui/formhelpers.h"
#include "ui/main.h"
#include "ui/saveoptions.h"
#include "ui/spinedit.h"
#include "ui/splitdialog.h"
#include "ui/streamtexts.h"
#include "writing/extract.h"
#include "writing/joinrules.h"
#include "writing/reframe.h"
#include "writing/split.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

#include <cmath>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace formhelpers;
using quarnel::Extended;

TTrimPage::TTrimPage(TForm1 *form) : m_form(form)
{
    setObjectName(QStringLiteral("TabSheet1"));
    // Sized in the window's font from the start.
    setFont(form->font());
    QWidget *page = this;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    MakeLabel(page, "Label1", QRect(8, 8, 105, 21), TForm1::tr("DTS 源文件："), right);
    m_sourceName = MakeField(page, "sourcefile", QRect(120, 8, 457, 21));
    m_chooseSource = MakeButton(page, "Sclick", QRect(584, 8, 25, 21), QStringLiteral("..."));
    MakeLabel(page, "Label2", QRect(8, 32, 105, 21), TForm1::tr("DTS 目标文件："), right);
    m_targetName = MakeField(page, "destfile", QRect(120, 32, 457, 21));
    m_chooseTarget = MakeButton(page, "Dclick", QRect(584, 32, 25, 21), QStringLiteral("..."), false);

    auto *GroupBox1 = MakeGroup(page, "GroupBox1", QRect(8, 64, 297, 129), TForm1::tr("源文件信息:"));
    MakeInfoFields(GroupBox1, {"Label3", "Label4", "Label5", "Label6"},
                   {&m_sourceSize, &m_sourceFrameSize, &m_sourceFrames, &m_sourceDuration},
                   {"s_sizefield", "s_samplesizefield", "s_samplesfield", "s_durationfield"});
    auto *GroupBox2 = MakeGroup(page, "GroupBox2", QRect(312, 64, 297, 129), TForm1::tr("目标文件信息："));
    MakeInfoFields(GroupBox2, {"Label7", "Label8", "Label11", "Label12"},
                   {&m_targetSize, &m_targetFrameSize, &m_targetFrames, &m_targetDuration},
                   {"d_sizefield", "d_samplesizefield", "d_samplesfield", "d_durationfield"});
    const QString timeTip = TForm1::tr("Hours:minutes:seconds:milliseconds, and in brackets the picture within the "
                                       "second at 25 pictures a second");
    for (QLineEdit *field : {m_sourceDuration, m_targetDuration})
        field->setToolTip(timeTip);

    m_cutBox = MakeGroup(page, "GroupBox3", QRect(16, 208, 697, 306), TForm1::tr("切割："));
    m_cutBox->setEnabled(false);
    MakeCaption(m_cutBox, "Label9", QRect(8, 16, 297, 17), TForm1::tr("起始位置"));
    MakeCaption(m_cutBox, "Label10", QRect(392, 16, 297, 17), TForm1::tr("结束位置"));
    auto *FromPanel = MakePanel(m_cutBox, "FromPanel", QRect(8, 32, 297, 73));
    m_fromTime = MakeLabel(FromPanel, "fromlabel", QRect(80, 8, 137, 21), QStringLiteral("---"), Qt::AlignCenter);
    m_from = MakeSpinEdit(FromPanel, "fromspinner", QRect(88, 32, 121, 22), 0, 0, 0);
    auto *ToPanel = MakePanel(m_cutBox, "ToPanel", QRect(392, 32, 297, 73));
    m_toTime = MakeLabel(ToPanel, "tolabel", QRect(80, 8, 137, 21), QStringLiteral("---"), Qt::AlignCenter);
    m_to = MakeSpinEdit(ToPanel, "tospinner", QRect(88, 32, 121, 22), 0, 0, 0);
    for (QLabel *label : {m_fromTime, m_toTime})
        label->setToolTip(timeTip);
    m_fromTimeEdit = MakeField(FromPanel, "fromtimeedit", QRect(215, 32, 76, 22));
    m_toTimeEdit = MakeField(ToPanel, "totimeedit", QRect(215, 32, 76, 22));
    for (QLineEdit *edit : {m_fromTimeEdit, m_toTimeEdit}) {
        edit->setReadOnly(false);
        edit->setPlaceholderText(TForm1::tr("m:s.fff"));
        edit->setToolTip(TForm1::tr("Type a time [[H:]M:]S[.fff] and press Enter: the marker goes to the first "
                                    "frame that starts at or after it"));
    }
    MakeCaption(m_cutBox, "Label13", QRect(312, 40, 73, 17), TForm1::tr("移动"));
    auto *mleft = MakeButton(m_cutBox, "mleft", QRect(312, 56, 33, 25), QStringLiteral("<"));
    auto *mright = MakeButton(m_cutBox, "mright", QRect(352, 56, 33, 25), QStringLiteral(">"));
    auto *updateled = MakeButton(m_cutBox, "updateled", QRect(336, 88, 25, 25), QString());
    updateled->hide();

    // The selector gets its width before its frame count, so that its scale
    // is that of the placed control; it is bound only once it is set up.
    m_waveform = Place(new WaveformStrip(m_cutBox), "waveform", QRect(8, 110, 681, 48));
    m_selector = Place(new TSampleSelector(m_cutBox), "ss1", QRect(8, 160, 681, 45));
    m_selector->SetSamples(10);
    m_selector->SetSel_Min(0);
    m_selector->SetSel_Max(10);
    m_detail = Place(new FrameDetailStrip(m_cutBox), "detailstrip", QRect(8, 209, 681, 60));
    // A few seconds in view at most, so that each view decodes in time.
    m_detail->setMaxFramesShown(2 * FrameDetailStrip::DefaultFramesShown);
    m_detail->setToolTip(TForm1::tr("Click or drag to put the marker on a frame; the wheel zooms"));

    // Listening: a few seconds at each end of the cut, or all of it.
    const std::array<QString, 3> listenTexts{TForm1::tr("Play the start (F5)"), TForm1::tr("Play the end (F6)"),
                                             TForm1::tr("Play the cut (F7)")};
    const std::array<const char *, 3> listenNames{"playstart", "playend", "playcut"};
    const std::array<int, 3> listenKeys{Qt::Key_F5, Qt::Key_F6, Qt::Key_F7};
    for (int i = 0; i < 3; ++i) {
        m_listen[i] = MakeButton(m_cutBox, listenNames[i], QRect(8 + 170 * i, 275, 164, 25), listenTexts[i]);
        m_listen[i]->setShortcut(QKeySequence(listenKeys[i]));
        connect(m_listen[i], &QPushButton::clicked, this, [this, i] { Listen(static_cast<TListenPart>(i)); });
    }
    m_stop = MakeButton(m_cutBox, "stopplay", QRect(518, 275, 100, 25), TForm1::tr("Stop (Space)"), false);
    m_stopKey = new QShortcut(QKeySequence(Qt::Key_Space), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    m_stopKey->setEnabled(false);
    m_player = new AudioPlayer(this);
    connect(m_stop, &QPushButton::clicked, m_player, &AudioPlayer::stop);
    connect(m_stopKey, &QShortcut::activated, m_player, &AudioPlayer::stop);
    connect(m_player, &AudioPlayer::playingChanged, this, &TTrimPage::ShowListenState);
    connect(m_player, &AudioPlayer::deviceChanged, this, &TTrimPage::ShowListenState);

    m_checkSaved = new QCheckBox(TForm1::tr("Check the saved file"), page);
    Place(m_checkSaved, "checksaved", QRect(16, 518, 400, 21));
    m_checkSaved->setToolTip(TForm1::tr("After a save, decode every frame of the saved file and report those the "
                                        "decoder rejects"));

    m_save = MakeButton(page, "savebutton", QRect(16, 544, 697, 41), TForm1::tr("保存剪辑文件"), false);
    m_save->setShortcut(QKeySequence::Save);
    m_chooseSource->setShortcut(QKeySequence::Open);
    m_chooseSource->setToolTip(TForm1::tr("Choose the source (Ctrl+O)"));
    m_save->setToolTip(TForm1::tr("Save the cut (Ctrl+S)"));
    // Beside the target: how it is written, and the split into parts.
    m_saveOptions = Place(new TSaveOptions(page, "saveoptions", true), "saveoptions", QRect(616, 64, 97, 81));
    m_split = MakeButton(page, "splitbutton", QRect(616, 152, 97, 41), TForm1::tr("Split..."), false);
    m_split->setToolTip(TForm1::tr("Split the source into parts at times or chapters"));
    connect(m_split, &QPushButton::clicked, this, &TTrimPage::splitbuttonClick);

    // A file dropped anywhere on the page is the source; its fields take no
    // drops of their own.
    for (QWidget *child : page->findChildren<QWidget *>())
        child->setAcceptDrops(false);
    page->setAcceptDrops(true);
    page->installEventFilter(this);

    connect(m_chooseSource, &QPushButton::clicked, this, &TTrimPage::SclickClick);
    connect(m_chooseTarget, &QPushButton::clicked, this, &TTrimPage::DclickClick);
    connect(updateled, &QPushButton::clicked, this, &TTrimPage::updateledClick);
    // The start stays below the end once a value is settled; a number being
    // typed may pass through smaller ones.
    connect(m_from, &TSpinEdit::OnCommit, this, &TTrimPage::fromspinnerChange);
    connect(m_to, &TSpinEdit::OnCommit, this, &TTrimPage::tospinnerChange);
    connect(m_selector, &TSampleSelector::OnChange, this, &TTrimPage::ss1Change);
    connect(mleft, &QPushButton::clicked, this, &TTrimPage::mleftClick);
    connect(mright, &QPushButton::clicked, this, &TTrimPage::mrightClick);
    connect(m_save, &QPushButton::clicked, this, &TTrimPage::savebuttonClick);

    connect(m_fromTimeEdit, &QLineEdit::returnPressed, this, [this] { TimeTyped(m_fromTimeEdit); });
    connect(m_toTimeEdit, &QLineEdit::returnPressed, this, [this] { TimeTyped(m_toTimeEdit); });
    m_overviewTask = new TBackgroundTask(this);
    m_overviewTimer = new QTimer(this);
    m_overviewTimer->setSingleShot(true);
    m_overviewTimer->setInterval(250);
    connect(m_overviewTimer, &QTimer::timeout, this, &TTrimPage::StartOverview);
    m_waveform->installEventFilter(this);
    m_detailTask = new TBackgroundTask(this);
    connect(m_detail, &FrameDetailStrip::visibleRangeChanged, this, &TTrimPage::RequestDetail);
    connect(m_detail, &FrameDetailStrip::framePicked, this, &TTrimPage::DetailPicked);
    ShowListenState();
}

bool TTrimPage::eventFilter(QObject *watched, QEvent *event)
{
    // A waveform of the new width once the resizing rests.
    if (watched == m_waveform && event->type() == QEvent::Resize) {
        if (m_sourceIndex)
            m_overviewTimer->start();
        return false;
    }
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

void TTrimPage::SclickClick()
{
    if (!ExecFileDialog(m_form->OpenDialog()))
        return;
    MeasureSource(m_form->OpenDialog()->selectedFiles().value(0));
}

void TTrimPage::MeasureSource(const QString &fileName)
{
    const QString wait = TForm1::tr("Please Wait...");

    struct Measured
    {
        bool exists = false;
        TFileStamp stamp;
        std::shared_ptr<const quarnel::FrameIndex> index;
    };
    const auto measured = std::make_shared<Measured>();
    const std::filesystem::path path = ToPath(fileName);
    m_form->RunJob(
        wait, nullptr,
        [path, measured](const quarnel::ProgressCallback &progress) {
            // A name that names no file is shown, and nothing else changes.
            if (!quarnel::FileExists(path))
                return;
            // Taken first: a file changed while it is measured is stale.
            measured->stamp = TFileStamp::Of(path);
            quarnel::MeasureOptions options;
            options.legacy = quarnel::LegacyProbe::ScanFrameSize;
            options.progress = progress;
            // The index keeps the file it was measured through open.
            const auto source = quarnel::StreamSource::Open(path, options);
            measured->index = std::shared_ptr<const quarnel::FrameIndex>(source, &source->index());
            measured->exists = true;
        },
        // After a failure the page goes on showing the stream it measured
        // last, under its own name, so that a save cuts that stream and no
        // other.
        [this, fileName, measured] {
            m_sourceName->setText(fileName);
            if (measured->exists) {
                m_sourceStamp = measured->stamp;
                ShowSource(measured->index);
            }
        });
}

void TTrimPage::ShowSource(std::shared_ptr<const quarnel::FrameIndex> index)
{
    m_sourceIndex = std::move(index);
    m_targetChosen = false;
    // What was computed, decoded or played was the stream before.
    m_player->stop();
    m_detailTask->Stop();
    m_detailLevels.clear();
    const quarnel::StreamInfo info = m_sourceIndex->streamInfo();
    SourceSize = info.Size;
    SourceFrameSize = info.FrameSize;
    SourceFrames = info.Frames;
    SecondsPerFrame = quarnel::ExtendedQuotient(info.Duration, SourceFrames);

    // With the start at or past the new end, setting the frame count would
    // leave the selector's start above its end; the end spin edit and the
    // selector would then push each other back and forth for ever. The
    // range starts at frame 0 afterwards anyway.
    if (m_selector->Sel_Min() >= SourceFrames)
        m_selector->SetSel_Min(0);
    m_selector->SetSamples(SourceFrames);
    m_selector->SetSel_Min(0);
    m_selector->SetSel_Max(SourceFrames);

    m_from->SetMinValue(0);
    m_from->SetMaxValue(SourceFrames);
    m_from->SetValue(0);
    m_to->SetMinValue(0);
    m_to->SetMaxValue(SourceFrames);
    m_to->SetValue(SourceFrames);

    m_sourceSize->setText(Decimal(SourceSize));
    m_sourceFrameSize->setText(QString::fromStdString(m_sourceIndex->frameSizeText()));
    m_sourceFrames->setText(Decimal(SourceFrames));
    m_sourceDuration->setText(TimeAt(SourceFrames));

    m_waveform->setFrameCount(SourceFrames);
    m_waveform->setLevels({}); // they were the stream's before
    m_detail->setFrameCount(SourceFrames);
    m_detail->setLevels(0, 1, {});
    StartOverview();

    // The spin edits' routines recompute the target only when a value
    // changed; a new stream of as many frames needs it all the same.
    updateledClick();
    emit SummaryChanged();

    m_cutBox->setEnabled(true);
    m_chooseTarget->setEnabled(true);
    m_split->setEnabled(m_sourceIndex->fromHeaders());
    m_detailMarker = TMarker::Start;
    CentreDetail();
    RequestDetail(m_detail->firstVisibleFrame(), m_detail->visibleFrameCount());
    ShowListenState();
}

QString TTrimPage::Summary() const
{
    // A stream measured by its sync words alone has nothing to tell.
    const bool known = m_sourceIndex && m_sourceIndex->fromHeaders();
    return known ? TStreamTexts::Summary(*m_sourceIndex) : QString();
}

QString TTrimPage::TimeAt(std::int32_t frame) const
{
    // Frames whose headers were read play as long as they say, timed from
    // exact sample counts; the others all as long as the average.
    if (m_sourceIndex && m_sourceIndex->fromHeaders())
        return QString::fromStdString(quarnel::FrameTimeCode(*m_sourceIndex, frame));
    return QString::fromStdString(quarnel::FormatTimeCode(quarnel::ExtendedProduct(frame, SecondsPerFrame)));
}

QString TTrimPage::RangeTime(std::int32_t from, std::int32_t to) const
{
    if (m_sourceIndex && m_sourceIndex->fromHeaders())
        return QString::fromStdString(quarnel::RangeTimeCode(*m_sourceIndex, from, to));
    const Extended end = Extended(to) * SecondsPerFrame;
    const Extended start = Extended(from) * SecondsPerFrame;
    return QString::fromStdString(quarnel::FormatTimeCode(static_cast<double>(end - start)));
}

void TTrimPage::DclickClick()
{
    // Beside the source and named for it, until a target is chosen for it.
    QString proposal;
    if (!m_targetChosen && !m_sourceName->text().isEmpty()) {
        const QFileInfo source(m_sourceName->text());
        proposal =
            source.absolutePath() + u'/' + source.completeBaseName() + QStringLiteral("-cut") + m_saveOptions->Suffix();
    } else if (const QFileInfo target(m_targetName->text()); m_targetChosen
               && u'.' + target.suffix() != m_saveOptions->Suffix()
               && (target.suffix() == QStringLiteral("dts") || target.suffix() == QStringLiteral("wav"))) {
        // The name chosen, its suffix following the choice of a WAV file or a stream.
        proposal = target.absolutePath() + u'/' + target.completeBaseName() + m_saveOptions->Suffix();
    }
    const QString fileName = m_form->ChooseTarget(proposal);
    if (fileName.isEmpty())
        return;
    m_targetChosen = true;
    m_targetName->setText(fileName);
    m_save->setEnabled(true);
}

void TTrimPage::SetSelection(TFrameSelection selection)
{
    const std::int32_t first = std::clamp(selection.first, 0, std::max(SourceFrames - 1, 0));
    const std::int32_t end = std::clamp(selection.end(), first + 1, std::max(SourceFrames, first + 1));
    // The end first when the run moves up, so that the start stays below it.
    if (first >= m_to->Value()) {
        m_to->SetValue(end);
        m_from->SetValue(first);
    } else {
        m_from->SetValue(first);
        m_to->SetValue(end);
    }
}

void TTrimPage::updateledClick()
{
    const std::int32_t from = m_from->Value();
    const std::int32_t to = m_to->Value();
    const TFrameSelection before = m_selection;
    m_selection = {from, to - from};
    TargetFrames = std::int64_t{to} - from;
    TargetFrameSize = SourceFrameSize;
    const bool fromHeaders = m_sourceIndex && m_sourceIndex->fromHeaders();
    TargetSize = fromHeaders ? m_sourceIndex->rangeBytes(from, to - from) : TargetFrames * SourceFrameSize;
    m_targetFrames->setText(Decimal(TargetFrames));
    m_targetSize->setText(Decimal(TargetSize));
    m_targetFrameSize->setText(fromHeaders ? QString::fromStdString(m_sourceIndex->frameSizeText(from, to - from))
                                           : Decimal(TargetFrameSize));
    m_fromTime->setText(TimeAt(from));
    m_toTime->setText(TimeAt(to));
    m_targetDuration->setText(RangeTime(from, to));
    FollowSelection(before);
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

void TTrimPage::CommitTypedValues()
{
    // A number typed but not yet settled (no Enter, the focus still in its
    // box) is what the box shows, so it is what is saved.
    m_from->Commit();
    m_to->Commit();
}

void TTrimPage::savebuttonClick()
{
    const QString wait = TForm1::tr("Please wait...");

    CommitTypedValues();
    const QString targetName = m_targetName->text();
    const std::filesystem::path source = ToPath(m_sourceName->text());
    const std::filesystem::path target = ToPath(targetName);
    // Unless the source is still the file that was measured, a cut would not
    // hold the frames the page promises.
    try {
        if (TFileStamp::Of(source) != m_sourceStamp)
            throw quarnel::IoError::SourceChanged(source);
    } catch (const quarnel::IoError &error) {
        TApplication::ShowError(TApplication::ErrorText(error), TApplication::ErrorFile(error));
        return;
    }
    // Frames written other than as they are go through the rewrite, which
    // refuses a stream a DTS CD can't hold before anything is asked.
    std::optional<quarnel::FrameFormat> format;
    try {
        if (m_saveOptions->Rewrites())
            format = m_saveOptions->Format(*m_sourceIndex, source);
    } catch (const quarnel::IoError &error) {
        TApplication::ShowError(TApplication::ErrorText(error), TApplication::ErrorFile(error));
        return;
    }
    std::error_code ignored;
    const bool ontoSource = std::filesystem::equivalent(source, target, ignored);
    if (!m_form->MayWriteTarget(targetName, ontoSource))
        return;

    const TFrameSelection selection = m_selection;
    const std::int64_t bytes = TargetSize;
    // Where the copy finds the source other than measured, every frame of it
    // is read again, so that the page shows what it holds and the next save
    // leaves the damage out.
    struct Remeasured
    {
        TFileStamp stamp;
        std::shared_ptr<const quarnel::FrameIndex> index;
    };
    const auto remeasured = std::make_shared<Remeasured>();
    const bool newTarget = !std::filesystem::exists(target, ignored);
    m_form->RunJob(
        wait, m_save,
        [source, target, stamp = m_sourceStamp, selection, index = m_sourceIndex, remeasured, newTarget,
         format](const quarnel::ProgressCallback &progress) {
            // Once more: the question may have stood a while.
            if (TFileStamp::Of(source) != stamp)
                throw quarnel::IoError::SourceChanged(source);
            // A target that did not exist when asked is never put in place
            // of a file that appeared meanwhile.
            const quarnel::Replace replace = newTarget ? quarnel::Replace::Never : quarnel::Replace::Allowed;
            try {
                if (format) {
                    const quarnel::FramePiece piece{index.get(), source, selection.first, selection.count, 1};
                    quarnel::WriteFrames(target, {&piece, 1}, *format, progress, replace);
                    return;
                }
                quarnel::ExtractFrameRange(*index, source, target, selection.first, selection.count, progress, replace);
            } catch (const quarnel::IoError &error) {
                if (!error.isFrameFault())
                    throw;
                quarnel::MeasureOptions options;
                options.legacy = quarnel::LegacyProbe::ScanFrameSize;
                options.full = true;
                options.progress = progress;
                remeasured->stamp = TFileStamp::Of(source);
                remeasured->index =
                    std::make_shared<const quarnel::FrameIndex>(quarnel::FrameIndex::Measure(source, options));
                throw;
            }
        },
        // The fields then show what the source holds now.
        [this, ontoSource, selection, bytes, target, targetName, rewritten = format.has_value()] {
            // A rewrite is as large as what it wrote.
            m_form->ShowSaved(selection.count, rewritten ? QFileInfo(targetName).size() : bytes, targetName);
            // Once the window has dealt with the save's end.
            if (m_checkSaved->isChecked())
                QTimer::singleShot(
                    0, this, [this, target, targetName, ontoSource] { CheckSaved(target, targetName, ontoSource); });
            else if (ontoSource)
                MeasureSource(m_sourceName->text());
        },
        [this, remeasured] {
            if (!remeasured->index)
                return;
            m_sourceStamp = remeasured->stamp;
            ShowSource(remeasured->index);
        });
}

void TTrimPage::splitbuttonClick()
{
    const QString wait = TForm1::tr("Please wait...");

    if (!m_sourceIndex)
        return;
    TSplitDialog dialog(m_form, m_sourceIndex, m_sourceName->text());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::vector<quarnel::SplitPart> parts = dialog.Parts();
    const std::filesystem::path source = ToPath(m_sourceName->text());
    try {
        if (TFileStamp::Of(source) != m_sourceStamp)
            throw quarnel::IoError::SourceChanged(source);
    } catch (const quarnel::IoError &error) {
        TApplication::ShowError(TApplication::ErrorText(error), TApplication::ErrorFile(error));
        return;
    }
    // Each part that would replace a file is asked about; none replaces a
    // file that appears meanwhile unless one was asked about.
    bool replaces = false;
    for (const quarnel::SplitPart &part : parts) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(part.path.string()));
        std::error_code ignored;
        if (!std::filesystem::exists(part.path, ignored))
            continue;
        if (!m_form->MayWriteTarget(name, std::filesystem::equivalent(part.path, source, ignored)))
            return;
        replaces = true;
    }
    const auto count = static_cast<qint64>(parts.size());
    m_form->RunJob(
        wait, m_split,
        [source, parts, index = m_sourceIndex, stamp = m_sourceStamp,
         replaces](const quarnel::ProgressCallback &progress) {
            if (TFileStamp::Of(source) != stamp)
                throw quarnel::IoError::SourceChanged(source);
            quarnel::WriteSplit(*index, source, parts, progress,
                                replaces ? quarnel::Replace::Allowed : quarnel::Replace::Never);
        },
        [this, count] {
            m_form->ShowNotice((count == 1 ? TForm1::tr("Saved %1 part.") : TForm1::tr("Saved %1 parts.")).arg(count));
        });
}

std::filesystem::path TTrimPage::SourcePath() const
{
    return ToPath(m_sourceName->text());
}

QString TTrimPage::TypedTime(std::int32_t frame) const
{
    if (!m_sourceIndex)
        return {};
    const quarnel::FrameIndex &index = *m_sourceIndex;
    // The boxes may still hold the last stream's frames for a moment.
    frame = std::clamp(frame, 0, index.frameCount());
    // Whole milliseconds that still name this frame: at or below its start,
    // above the start of the one before.
    auto ms = static_cast<std::int64_t>(std::floor(index.startTime(frame) * 1000));
    while (ms > 0 && index.frameAtOrAfter(static_cast<double>(ms) / 1000) > frame)
        --ms;
    while (index.frameAtOrAfter(static_cast<double>(ms) / 1000) < frame)
        ++ms;
    const std::int64_t hours = ms / 3'600'000;
    const QString rest = QStringLiteral("%1:%2.%3")
                             .arg(ms / 60'000 % 60, hours ? 2 : 1, 10, QLatin1Char('0'))
                             .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    return hours ? QString::number(hours) + u':' + rest : rest;
}

void TTrimPage::TimeTyped(QLineEdit *edit)
{
    if (!m_sourceIndex)
        return;
    const QString text = edit->text().trimmed();
    const auto position = quarnel::ParsePosition(text.toStdString());
    // A number alone is seconds here.
    std::optional<double> seconds;
    if (position && position->isTime)
        seconds = position->seconds;
    else if (position && position->frame >= 0)
        seconds = static_cast<double>(position->frame);
    const bool start = edit == m_fromTimeEdit;
    if (!seconds) {
        m_form->ShowNotice(TForm1::tr("\"%1\" is not a time [[H:]M:]S[.fff].").arg(text));
        edit->setText(TypedTime(start ? m_selection.first : m_selection.end()));
        return;
    }
    const std::int32_t frame = m_sourceIndex->frameAtOrAfter(*seconds);
    m_detailMarker = start ? TMarker::Start : TMarker::End;
    if (start)
        m_from->SetValue(std::min(frame, m_to->Value() - 1));
    else
        m_to->SetValue(std::max(frame, m_from->Value() + 1));
    // Also when the frame is the one the box had.
    edit->setText(TypedTime(start ? m_selection.first : m_selection.end()));
    CentreDetail();
}

void TTrimPage::FollowSelection(const TFrameSelection &before)
{
    m_waveform->setSelection(m_selection.first, m_selection.end());
    m_fromTimeEdit->setText(TypedTime(m_selection.first));
    m_toTimeEdit->setText(TypedTime(m_selection.end()));
    // The detail strip shows the marker that moved; a run moved whole keeps
    // the one it showed.
    const bool firstMoved = m_selection.first != before.first;
    const bool endMoved = m_selection.end() != before.end();
    if (firstMoved != endMoved)
        m_detailMarker = firstMoved ? TMarker::Start : TMarker::End;
    CentreDetail();
}

void TTrimPage::CentreDetail()
{
    const int frame = m_detailMarker == TMarker::Start ? m_selection.first : m_selection.end();
    m_detail->setMarkerFrame(frame);
    // A pick on the strip leaves the view where it is, under the mouse.
    const int first = m_detail->firstVisibleFrame();
    if (!m_picking || frame < first || frame >= first + m_detail->visibleFrameCount())
        m_detail->setCenterFrame(frame);
}

void TTrimPage::DetailPicked(int frame)
{
    m_picking = true;
    if (m_detailMarker == TMarker::Start)
        m_from->SetValue(std::min(frame, m_to->Value() - 1));
    else
        m_to->SetValue(std::max(frame, m_from->Value() + 1));
    m_picking = false;
    // Where the frame was out of bounds the marker goes back to its own.
    CentreDetail();
}

void TTrimPage::RequestDetail(int first, int count)
{
    if (!m_sourceIndex || count <= 0)
        return;
    bool cached = true;
    for (int frame = first; cached && frame < first + count; ++frame)
        cached = m_detailLevels.contains(frame);
    if (cached) {
        m_detailTask->Stop();
        ShowDetailLevels(first, count);
        return;
    }
    // A bound on the memory of a long session of zooming and scrolling.
    if (m_detailLevels.size() > 200'000)
        m_detailLevels.clear();
    m_detailTask->Start([this, path = SourcePath(), index = m_sourceIndex, first,
                         count](std::stop_token stop, const TBackgroundTask::Post &post) {
        quarnel::DecoderOptions options;
        options.coreOnly = true;
        quarnel::FrameDecoder decoder(path, *index, options);
        std::vector<quarnel::OverviewColumn> levels;
        if (!quarnel::ComputeFrameLevels(decoder, first, count, DetailBars, levels, stop))
            return false;
        post([this, first, count, levels = std::move(levels)] {
            const auto frames = static_cast<int>(levels.size() / DetailBars);
            for (int i = 0; i < frames; ++i)
                std::copy_n(levels.begin() + std::ptrdiff_t{i} * DetailBars, DetailBars,
                            m_detailLevels[first + i].begin());
            ShowDetailLevels(first, count);
        });
        return true;
    });
}

void TTrimPage::ShowDetailLevels(int first, int count)
{
    // As many bars to a frame as fit, each at least a pixel wide.
    const int shown = std::max(m_detail->framesShown(), 1);
    int bars = 1;
    while (bars < DetailBars && m_detail->width() >= 2 * bars * shown)
        bars *= 2;
    const int group = DetailBars / bars;
    std::vector<quarnel::OverviewColumn> levels(static_cast<std::size_t>(count) * bars);
    for (int i = 0; i < count; ++i) {
        const auto found = m_detailLevels.find(first + i);
        if (found == m_detailLevels.end())
            continue;
        for (int bar = 0; bar < bars; ++bar) {
            float peak = 0.0f;
            double squares = 0.0;
            for (int j = 0; j < group; ++j) {
                const quarnel::OverviewColumn &level = found->second[bar * group + j];
                peak = std::max(peak, level.peak);
                squares += double{level.rms} * level.rms;
            }
            levels[static_cast<std::size_t>(i) * bars + bar] = {peak, static_cast<float>(std::sqrt(squares / group))};
        }
    }
    m_detail->setLevels(first, bars, std::move(levels));
    emit DetailShown();
}

QString TTrimPage::OverviewKey(int columns) const
{
    const TFileStamp &stamp = m_sourceStamp;
    return QStringLiteral("%1|%2|%3|%4|%5.%6|%7")
        .arg(m_sourceName->text())
        .arg(stamp.Device)
        .arg(stamp.Inode)
        .arg(stamp.Size)
        .arg(stamp.ModifiedSeconds)
        .arg(stamp.ModifiedNanoseconds)
        .arg(columns);
}

void TTrimPage::StartOverview()
{
    m_overviewTimer->stop();
    if (!m_sourceIndex)
        return;
    const int columns = m_waveform->trackWidth();
    const QString key = OverviewKey(columns);
    if (key == m_overviewKey && (m_overviewTask->IsRunning() || !m_waveform->levels().empty()))
        return;
    m_overviewKey = key;
    if (const auto found = m_overviews.constFind(key); found != m_overviews.cend()) {
        m_overviewTask->Stop();
        m_waveform->setLevels(*found);
        emit OverviewShown(true);
        return;
    }
    // Levels of another width meanwhile stay, stretched to the new one.
    m_overviewTask->Start([this, path = SourcePath(), index = m_sourceIndex, columns,
                           key](std::stop_token stop, const TBackgroundTask::Post &post) {
        return quarnel::ComputeOverview(
            path, *index, 0, index->frameCount(), columns,
            [&](const std::vector<quarnel::OverviewColumn> &levels, bool complete) {
                post([this, levels, complete, key] {
                    if (complete)
                        m_overviews.insert(key, levels);
                    m_waveform->setLevels(levels);
                    emit OverviewShown(complete);
                });
            },
            stop);
    });
}

TFrameSelection TTrimPage::ListenRange(TListenPart part) const
{
    const TFrameSelection selection = m_selection;
    if (!m_sourceIndex || part == TListenPart::Selection)
        return selection;
    const quarnel::FrameIndex &index = *m_sourceIndex;
    if (part == TListenPart::Start) {
        const std::int32_t end =
            std::min(index.frameAtOrAfter(index.startTime(selection.first) + ListenSeconds), selection.end());
        return {selection.first, std::max(end - selection.first, 1)};
    }
    // As long as the start's: from the last frame that starts at or before
    // the time.
    const double from = index.startTime(selection.end()) - ListenSeconds;
    std::int32_t first = index.frameAtOrAfter(from);
    if (first > 0 && index.startTime(first) > from)
        --first;
    first = std::max(first, selection.first);
    return {first, selection.end() - first};
}

void TTrimPage::Listen(TListenPart part)
{
    if (!m_sourceIndex)
        return;
    CommitTypedValues();
    const TFrameSelection range = ListenRange(part);
    if (m_player->play(SourcePath(), *m_sourceIndex, range.first, range.count))
        return;
    switch (m_player->lastFailure()) {
    case AudioPlayer::Failure::None:
        break;
    case AudioPlayer::Failure::NoDevice:
        ShowListenState();
        m_form->ShowNotice(TForm1::tr("No audio output device was found."));
        break;
    case AudioPlayer::Failure::FormatUnsupported:
        m_form->ShowNotice(TForm1::tr("The audio output cannot play this stream's sample rate."));
        break;
    case AudioPlayer::Failure::CannotRead:
        TApplication::ShowError(QString::fromStdString(m_player->failureText()), m_sourceName->text());
        break;
    }
}

void TTrimPage::ShowListenState()
{
    const bool device = m_player->hasDevice();
    const bool playing = m_player->isPlaying();
    const int seconds = static_cast<int>(ListenSeconds);
    const std::array<QString, 3> tips{TForm1::tr("Play the first %1 seconds of the cut (F5)").arg(seconds),
                                      TForm1::tr("Play the last %1 seconds of the cut (F6)").arg(seconds),
                                      TForm1::tr("Play the whole cut (F7); Space stops")};
    const QString noDevice = TForm1::tr("No audio output device was found, so nothing can be played.");
    for (std::size_t i = 0; i < m_listen.size(); ++i) {
        m_listen[i]->setEnabled(device && m_sourceIndex);
        m_listen[i]->setToolTip(device ? tips[i] : noDevice);
    }
    m_stop->setEnabled(playing);
    m_stopKey->setEnabled(playing);
}

void TTrimPage::CheckSaved(const std::filesystem::path &target, const QString &targetName, bool remeasure)
{
    // The source saved over is measured again however the check ends.
    if (remeasure) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_form, &TForm1::JobFinished, this, [this, once] {
            disconnect(*once);
            QTimer::singleShot(0, this, [this] { MeasureSource(m_sourceName->text()); });
        });
    }
    const auto checked = std::make_shared<quarnel::Verification>();
    m_form->RunJob(
        TForm1::tr("Checking the saved file..."), m_save,
        [target, checked](const quarnel::ProgressCallback &progress) {
            quarnel::MeasureOptions options;
            options.legacy = quarnel::LegacyProbe::ScanFrameSize;
            options.full = true;
            const auto index = quarnel::FrameIndex::Measure(target, options);
            *checked = quarnel::VerifyStream(target, index, progress);
        },
        [this, checked, targetName] {
            const quarnel::Verification &result = *checked;
            if (result.passed()) {
                m_form->ShowNotice(
                    TForm1::tr("The saved file passed the check: its %1 frames decoded.").arg(result.frames));
                emit SavedFileChecked(true);
                return;
            }
            m_form->ShowNotice(TForm1::tr("The saved file failed the check."));
            QStringList lines;
            if (!result.rejected.empty()) {
                lines << TForm1::tr("The decoder rejected %1 of the saved file's %2 frames:")
                             .arg(result.rejected.size())
                             .arg(result.frames);
                constexpr std::size_t kListed = 10;
                for (std::size_t i = 0; i < std::min(result.rejected.size(), kListed); ++i)
                    lines << TForm1::tr("frame %1 at byte %2")
                                 .arg(result.rejected[i].frame)
                                 .arg(result.rejected[i].offset);
                if (result.rejected.size() > kListed)
                    lines << TForm1::tr("and %1 more").arg(result.rejected.size() - kListed);
            }
            if (result.damaged)
                lines << TForm1::tr("The saved file holds damaged bytes or a partial frame.");
            TApplication::ShowError(lines.join(u'\n'), targetName);
            emit SavedFileChecked(false);
        });
}
