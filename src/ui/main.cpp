#include "ui/main.h"

#include "controls/sampleselector.h"
#include "ui/aboutpictures.h"
#include "ui/application.h"
#include "ui/elidedlabel.h"
#include "ui/formhelpers.h"
#include "ui/joinlistmodel.h"
#include "ui/joinpage.h"
#include "ui/spinedit.h"
#include "ui/trimpage.h"
#include "writing/joinrules.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace formhelpers;

namespace {

// The window's size as laid out below; it grows from there, never shrinks.
constexpr QSize kDefaultSize(736, 640);

// The page the window last closed on.
const QString kPageKey = QStringLiteral("Window/page");

// SimSun at 12 pixels where the machine has it, otherwise the first of a
// fixed list of fonts with the Chinese texts' glyphs, so that the window
// looks the same on machines with the same fonts whatever else they have.
QFont WindowFont()
{
    static const QStringList preferred{QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")};
    const QStringList families = QFontDatabase::families();
    QString family;
    for (const QString &candidate : preferred) {
        if (families.contains(candidate, Qt::CaseInsensitive)) {
            family = candidate;
            break;
        }
    }
    if (family.isEmpty())
        family = QFontDatabase::families(QFontDatabase::SimplifiedChinese).value(0, preferred.first());
    QFont font(family);
    font.setPixelSize(12);
    return font;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Quarnel v1.0 Ostrival汉化版"));
    setFont(WindowFont());
    // Centred on its screen.
    QRect frame(QPoint(0, 0), kDefaultSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    setGeometry(frame);
    setMinimumSize(kDefaultSize);

    // First: the event filter asks it whether a job runs.
    m_jobs = new TJobRunner(this);
    m_jobs->setObjectName(QStringLiteral("jobs"));

    m_statusBar = Place(new QStatusBar(this), "sb1", QRect(0, 621, 736, 19));
    m_statusBar->setSizeGripEnabled(false);
    m_summary = new TElidedLabel(m_statusBar);
    m_summary->setObjectName(QStringLiteral("summarylabel"));
    m_statusBar->addPermanentWidget(m_summary);
    m_summary->hide();
    m_progress = new QProgressBar(m_statusBar);
    m_progress->setObjectName(QStringLiteral("saveprogress"));
    m_progress->setRange(0, 100);
    m_progress->setFixedSize(160, 15);
    m_statusBar->addPermanentWidget(m_progress);
    m_progress->hide();
    m_cancel = new QPushButton(tr("取消"), m_statusBar);
    m_cancel->setObjectName(QStringLiteral("cancelbutton"));
    m_cancel->setFixedSize(60, 17);
    m_statusBar->addPermanentWidget(m_cancel);
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &TForm1::cancelbuttonClick);
    connect(m_statusBar, &QStatusBar::messageChanged, this, &TForm1::FitSummary);
    m_statusBar->showMessage(tr("准备就绪..."));

    CreateDialogs();
    m_pages = Place(new QTabWidget(this), "PageControl1", QRect(0, 0, 736, 621));
    m_trimPage = new TTrimPage(this, font());
    m_joinPage = new TJoinPage(this, font());
    auto *about = new QWidget;
    about->setObjectName(QStringLiteral("TabSheet3"));
    m_pages->addTab(m_trimPage, tr("切割"));
    m_pages->addTab(m_joinPage, tr("合并"));
    m_pages->addTab(about, tr("关于软件"));
    CreateAboutPage(about);
    // The trim page first, or the page last used.
    m_pages->setCurrentIndex(std::clamp(QSettings().value(kPageKey, 0).toInt(), 0, m_pages->count() - 1));
    connect(m_pages, &QTabWidget::currentChanged, this, &TForm1::ShowSummary);
    // A page's status line is its own: none of one page's stays on another.
    m_pageStatus = QList<QString>(m_pages->count(), m_statusBar->currentMessage());
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this](int page) { m_statusBar->showMessage(m_pageStatus.value(page)); });
    connect(m_trimPage->Session(), &TTrimSession::SourceChanged, this, &TForm1::ShowSummary);
    AnchorControls();

    connect(m_jobs, &TJobRunner::Progress, this, &TForm1::ShowProgress);
    m_readyTimer = new QTimer(this);
    m_readyTimer->setSingleShot(true);
    m_readyTimer->setInterval(1500);
    connect(m_readyTimer, &QTimer::timeout, this, [this] { SetStatus(ReadyText()); });
}

TForm1::~TForm1()
{
    // The job's end puts the window back, the cursor among it; an error it
    // ended with can't be shown any more.
    if (m_jobs->IsRunning()) {
        m_jobs->Cancel();
        m_jobs->Wait();
    }
}

void TForm1::OpenFiles(const QStringList &fileNames)
{
    if (fileNames.size() == 1) {
        m_pages->setCurrentIndex(0);
        m_trimPage->MeasureSource(fileNames.first());
    } else if (!fileNames.isEmpty()) {
        m_pages->setCurrentIndex(1);
        m_joinPage->AddFiles(fileNames);
    }
}

void TForm1::CreateAboutPage(QWidget *page)
{
    auto *Image1 = Place(new QLabel(page), "Image1", QRect(8, 8, 200, 141));
    Image1->setPixmap(DrawStreamPicture(font()));

    auto *Memo1 = Place(new QPlainTextEdit(page), "Memo1", QRect(216, 8, 505, 481));
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled, so that it takes no focus, but still easy to read.
    QPalette readable = Memo1->palette();
    readable.setColor(QPalette::Disabled, QPalette::Text, QColor(48, 48, 48));
    Memo1->setPalette(readable);
    Memo1->setPlainText(tr("Quarnel v1.0\n"
                           "\n"
                           "Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。\n"
                           "\n"
                           "切割：选择源文件后，立即显示它的大小、样本大小、样本数和播放时间。"
                           "用下面的滑块、数字框或“<”“>”按钮选定起始和结束位置，再选择目标文件并保存，"
                           "目标文件就是这一段完整的样本。\n"
                           "\n"
                           "合并：把若干个音频流按列表的顺序首尾相接写入一个文件，每个文件可以重复多次。\n"
                           "\n"
                           "切割和合并不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；"
                           "读不到有效帧头时，帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 帧计算。"
                           "音频只在显示波形、试听和检查保存的文件时才解码。\n"
                           "\n"
                           "Quarnel v1.0 Ostrival汉化版"));

    auto *Panel2 = MakePanel(page, "Panel2", QRect(216, 496, 505, 89));
    QPalette white = Panel2->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel2->setPalette(white);
    Panel2->setAutoFillBackground(true);
    auto *Image2 = Place(new QLabel(Panel2), "Image2", QRect(153, 3, 200, 78));
    Image2->setPixmap(DrawEmblem(font()));
}

void TForm1::CreateDialogs()
{
    const QString openTitle = tr("打开DTS文件");
    m_openDialog = MakeFileDialog(this, "opd1", openTitle, QFileDialog::AcceptOpen, QFileDialog::AnyFile);
    m_addDialog = MakeFileDialog(this, "opd2", openTitle, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
    // A container's DTS track opens as a stream does.
    for (QFileDialog *dialog : {m_openDialog, m_addDialog}) {
        QStringList filters = dialog->nameFilters();
        filters.insert(1,
                       tr("Films and containers (*.mkv *.mka *.m2ts *.mts *.ts *.vob *.mpg *.mpeg *.mp4 *.m4v "
                          "*.mov *.avi)"));
        dialog->setNameFilters(filters);
    }
    m_targetDialog = MakeFileDialog(this, "savd1", tr("目标文件名称"), QFileDialog::AcceptSave, QFileDialog::AnyFile);
    QStringList filters = m_targetDialog->nameFilters();
    filters.insert(1, tr("WAV Files (*.wav)"));
    filters.insert(2, tr("Matroska audio (*.mka)"));
    m_targetDialog->setNameFilters(filters);
    // The pages ask before they overwrite.
    m_targetDialog->setOption(QFileDialog::DontConfirmOverwrite);
    m_targetDialog->selectFile(tr("目标文件.dts"));
    // The two open dialogs start where the other was last used, until used
    // themselves.
    for (auto [dialog, other] : {std::pair{m_openDialog, m_addDialog}, std::pair{m_addDialog, m_openDialog}}) {
        if (!QSettings().contains(FolderKey(dialog->objectName())))
            dialog->setDirectory(RememberedFolder(other->objectName()));
    }
}

QString TForm1::ChooseSource()
{
    return ExecFileDialog(m_openDialog) ? m_openDialog->selectedFiles().value(0) : QString();
}

QStringList TForm1::ChooseSources()
{
    return ExecFileDialog(m_addDialog) ? m_addDialog->selectedFiles() : QStringList();
}

QString TForm1::ChooseTarget(const QString &proposal)
{
    // Each page proposes its own name; without one, the dialog's first.
    const QString name = proposal.isEmpty() ? tr("目标文件.dts") : proposal;
    const QFileInfo info(name);
    if (info.isAbsolute())
        m_targetDialog->setDirectory(info.absolutePath());
    // The filter of the kind of file proposed, so that the name shows.
    const QStringList filters = m_targetDialog->nameFilters();
    const auto is = [&info](const char *suffix) {
        return info.suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
    };
    m_targetDialog->selectNameFilter(filters.value(is("wav") ? 1 : is("mka") ? 2 : 0));
    m_targetDialog->selectFile(info.isAbsolute() ? name : info.fileName());
    if (!ExecFileDialog(m_targetDialog))
        return {};
    return m_targetDialog->selectedFiles().value(0);
}

bool TForm1::MayWriteTarget(const QString &fileName, bool isSource)
{
    switch (quarnel::CheckTarget(ToPath(fileName))) {
    case quarnel::TargetProblem::None:
        return true;
    case quarnel::TargetProblem::IsFolder:
        TApplication::ShowError(tr("Is a folder."), fileName);
        return false;
    case quarnel::TargetProblem::Exists:
        break;
    }
    QMessageBox question(QMessageBox::Warning, tr("Warning"), tr("File Exists - Overwrite?"),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    question.setInformativeText(isSource ? fileName + u'\n' + tr("This file is also a source of what is saved.")
                                         : fileName);
    return question.exec() == QMessageBox::Ok;
}

void TForm1::ShowSaved(std::int64_t frames, std::int64_t bytes, const QString &fileName)
{
    const QString size = SizeText(bytes);
    SetStatus((frames == 1 ? tr("Saved %1 frame (%2) to %3.") : tr("Saved %1 frames (%2) to %3."))
                  .arg(frames)
                  .arg(size, QFileInfo(fileName).fileName()));
}

void TForm1::ShowNotice(const QString &text)
{
    SetStatus(text);
}

void TForm1::ShowSummary()
{
    m_summary->SetFullText(m_trimPage->Session()->Summary());
    m_summary->setVisible(!m_summary->FullText().isEmpty() && m_pages->currentIndex() == 0);
    FitSummary();
}

void TForm1::SetStatus(const QString &text)
{
    if (m_pages && m_pages->currentIndex() < m_pageStatus.size())
        m_pageStatus[m_pages->currentIndex()] = text;
    m_statusBar->showMessage(text);
    m_statusBar->repaint();
}

void TForm1::FitSummary()
{
    // The status text keeps the room it needs; the summary may have the rest.
    constexpr int kGaps = 24;
    const int message = m_statusBar->fontMetrics().horizontalAdvance(m_statusBar->currentMessage());
    m_summary->setMaximumWidth(qMax(0, m_statusBar->width() - message - kGaps));
    m_statusBar->layout()->activate();
}

void TForm1::ShowProgress(int percent)
{
    m_progress->setValue(percent);
    m_statusBar->repaint();
}

bool TForm1::IsBusy() const
{
    return m_jobs->IsRunning();
}

void TForm1::RunJob(const QString &status, QPushButton *button, TJob job)
{
    if (m_jobs->IsRunning())
        return;
    const QString cancelled = tr("Cancelled.");

    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (button)
        button->setEnabled(false);
    m_joinPage->SetBusy(true);
    m_readyTimer->stop();
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->show();
    m_statusBar->layout()->activate();
    if (!status.isEmpty())
        SetStatus(status);
    // Input is dropped as it comes rather than queued, so that nothing
    // done meanwhile is taken as a command afterwards.
    qApp->installEventFilter(this);

    m_jobs->Start(std::move(job), [=, this](TJobRunner::Outcome outcome, const std::exception_ptr &error) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        if (button)
            button->setEnabled(true);
        m_joinPage->SetBusy(false);
        m_progress->hide();
        m_cancel->hide();
        if (outcome == TJobRunner::Outcome::Cancelled) {
            SetStatus(cancelled);
            m_readyTimer->start();
        } else if (!status.isEmpty()) {
            SetStatus(ReadyText());
        }
        if (error)
            ShowJobError(error);
    });
}

void TForm1::ShowJobError(const std::exception_ptr &error)
{
    TApplication::ShowError(TApplication::ErrorText(error), TApplication::ErrorFile(error));
}

void TForm1::cancelbuttonClick()
{
    m_jobs->Cancel();
}

bool TForm1::IsBlockedInput(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    const auto *widget = qobject_cast<const QWidget *>(watched);
    return widget && widget->window() == this && widget != m_cancel && !m_cancel->isAncestorOf(widget);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_jobs->IsRunning()) {
        m_jobs->Cancel();
        m_jobs->Wait();
    }
    QSettings().setValue(kPageKey, m_pages->currentIndex());
    QWidget::closeEvent(event);
}

void TForm1::AnchorControls()
{
    const auto anchor = [this](const char *name, Share moveX, Share growX, Share moveY = Share::None,
                               Share growY = Share::None) {
        auto *widget = findChild<QWidget *>(QLatin1String(name));
        Q_ASSERT(widget);
        m_anchors.push_back({widget, widget->geometry(), moveX, growX, moveY, growY});
    };
    using enum Share;
    anchor("sb1", None, All, All, None);
    anchor("PageControl1", None, All, None, All);

    // Trim page: the name fields widen, their buttons keep to the right. The
    // source and target boxes share the width; in the cut box the end keeps
    // to the right and the move buttons to the middle, and the selector
    // spans it. The save button stays at the bottom.
    for (const char *name : {"sourcefile", "destfile"})
        anchor(name, None, All);
    for (const char *name : {"Sclick", "Dclick"})
        anchor(name, All, None);
    anchor("GroupBox1", None, Half);
    for (const char *name : {"s_sizefield", "s_samplesizefield", "s_samplesfield", "s_durationfield"})
        anchor(name, None, Half);
    anchor("GroupBox2", Half, Rest);
    for (const char *name : {"d_sizefield", "d_samplesizefield", "d_samplesfield", "d_durationfield"})
        anchor(name, None, Rest);
    // The cut box takes the height the window gains, the waveform taller
    // and what is below it keeping to its bottom, so that no empty band
    // opens above the save button.
    anchor("GroupBox3", None, All, None, All);
    for (const char *name : {"Label10", "ToPanel"})
        anchor(name, All, None);
    for (const char *name : {"Label13", "mleft", "mright", "updateled", "videorate", "wholeview"})
        anchor(name, Half, None);
    anchor("waveform", None, All, None, All);
    for (const char *name : {"ss1", "detailstrip"})
        anchor(name, None, All, All, None);
    for (const char *name : {"playstart", "playend", "playcut", "stopplay", "checksaved"})
        anchor(name, None, None, All, None);
    anchor("savebutton", None, All, All, None);
    for (const char *name : {"saveoptions", "splitbutton"})
        anchor(name, All, None);

    // Join page: the list, the name panel and the command box follow the
    // page's own layout; their contents follow here.
    anchor("fullnamelabel", None, All);
    anchor("c_Save", All, None);
    anchor("c_SaveOptions", All, None);

    // About page.
    anchor("Memo1", None, All, None, All);
    anchor("Panel2", None, All, All, None);
    anchor("Image2", Half, None);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void TForm1::LayOut()
{
    const int dx = std::max(width() - kDefaultSize.width(), 0);
    const int dy = std::max(height() - kDefaultSize.height(), 0);
    const auto part = [](Share share, int growth) {
        switch (share) {
        case Share::None:
            return 0;
        case Share::Half:
            return growth / 2;
        case Share::Rest:
            return growth - growth / 2;
        case Share::All:
            return growth;
        }
        return 0;
    };
    for (const Anchor &anchor : m_anchors) {
        const QRect &base = anchor.base;
        anchor.widget->setGeometry(base.x() + part(anchor.moveX, dx), base.y() + part(anchor.moveY, dy),
                                   base.width() + part(anchor.growX, dx), base.height() + part(anchor.growY, dy));
    }
    // The full names get the list's new width.
    m_joinPage->FitColumns(dx);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (m_jobs->IsRunning() && IsBlockedInput(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}
