#include "ui/main.h"

#include "controls/sampleselector.h"
#include "ui/aboutpictures.h"
#include "ui/elidedlabel.h"
#include "ui/formhelpers.h"
#include "ui/spinedit.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <utility>

using namespace formhelpers;

namespace {

// The window's size as laid out below; it grows from there, never shrinks.
constexpr QSize kDefaultSize(736, 480);

// The widest text of the join list's time column.
const QString kWidestTime = QStringLiteral("000:00:02:005 (00)");

// Where each file dialog was last used, under its object name.
QString FolderKey(const QString &dialogName)
{
    return QStringLiteral("Folders/") + dialogName;
}

// The folder the dialog was last used in, the home folder at first or once
// that folder is gone.
QString RememberedFolder(const QString &dialogName)
{
    const QString folder = QSettings().value(FolderKey(dialogName)).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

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

template <class Widget>
Widget *Place(Widget *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                  Qt::Alignment alignment)
{
    auto *label = Place(new QLabel(text, parent), name, geometry);
    label->setAlignment(alignment);
    return label;
}

// A centred caption in white on grey, as above the trim page's spin edits.
QLabel *MakeCaption(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *label = MakeLabel(parent, name, geometry, text, Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

QLineEdit *MakeField(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = Place(new QLineEdit(parent), name, geometry);
    edit->setReadOnly(true);
    return edit;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                        bool enabled = true)
{
    auto *button = Place(new QPushButton(text, parent), name, geometry);
    button->setEnabled(enabled);
    return button;
}

QGroupBox *MakeGroup(QWidget *parent, const char *name, const QRect &geometry, const QString &title)
{
    return Place(new QGroupBox(title, parent), name, geometry);
}

QFrame *MakePanel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *panel = Place(new QFrame(parent), name, geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

TSpinEdit *MakeSpinEdit(QWidget *parent, const char *name, const QRect &geometry, int minimum,
                        int maximum, int value)
{
    auto *edit = Place(new TSpinEdit(parent), name, geometry);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    edit->SetValue(value);
    return edit;
}

QFileDialog *MakeFileDialog(QWidget *parent, const char *name, const QString &title,
                            QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode)
{
    auto *dialog = new QFileDialog(parent, title, RememberedFolder(QLatin1String(name)));
    dialog->setObjectName(QLatin1String(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(acceptMode);
    dialog->setFileMode(fileMode);
    dialog->setNameFilters({QCoreApplication::translate("TForm1", "DTS Files (*.dts)"),
                            QCoreApplication::translate("TForm1", "All Files (*)")});
    dialog->setSizeGripEnabled(true);
    return dialog;
}

// The source and target boxes of the trim page: four read-only fields, each
// with its caption to the left.
void MakeInfoFields(QGroupBox *group, const std::array<const char *, 4> &labelNames,
                    const std::array<QLineEdit **, 4> &fields, const std::array<const char *, 4> &fieldNames)
{
    // Not static: the texts follow the language in use.
    const QString captions[] = {QCoreApplication::translate("TForm1", "大小(bytes)："),
                                QCoreApplication::translate("TForm1", "样本大小(bytes)："),
                                QCoreApplication::translate("TForm1", "样本："),
                                QCoreApplication::translate("TForm1", "时间：")};
    for (int i = 0; i < 4; ++i) {
        const int top = 24 + 24 * i;
        MakeLabel(group, labelNames[i], QRect(8, top, 105, 21), captions[i], Qt::AlignRight | Qt::AlignVCenter);
        *fields[i] = MakeField(group, fieldNames[i], QRect(120, top, 161, 21));
    }
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Quarnel v1.0 Ostrival汉化版"));
    setFont(WindowFont());
    setGeometry(QRect(QPoint(282, 265), kDefaultSize));
    setMinimumSize(kDefaultSize);

    // First: the event filter asks it whether a job runs.
    m_jobs = new TJobRunner(this);
    m_jobs->setObjectName(QStringLiteral("jobs"));

    sb1 = Place(new QStatusBar(this), "sb1", QRect(0, 461, 736, 19));
    sb1->setSizeGripEnabled(false);
    summarylabel = new TElidedLabel(sb1);
    summarylabel->setObjectName(QStringLiteral("summarylabel"));
    sb1->addPermanentWidget(summarylabel);
    summarylabel->hide();
    saveprogress = new QProgressBar(sb1);
    saveprogress->setObjectName(QStringLiteral("saveprogress"));
    saveprogress->setRange(0, 100);
    saveprogress->setFixedSize(160, 15);
    sb1->addPermanentWidget(saveprogress);
    saveprogress->hide();
    cancelbutton = new QPushButton(tr("取消"), sb1);
    cancelbutton->setObjectName(QStringLiteral("cancelbutton"));
    cancelbutton->setFixedSize(60, 17);
    sb1->addPermanentWidget(cancelbutton);
    cancelbutton->hide();
    connect(cancelbutton, &QPushButton::clicked, this, &TForm1::cancelbuttonClick);
    connect(sb1, &QStatusBar::messageChanged, this, &TForm1::FitSummary);
    sb1->showMessage(tr("准备就绪..."));

    PageControl1 = Place(new QTabWidget(this), "PageControl1", QRect(0, 0, 736, 461));
    const std::pair<const char *, QString> pages[] = {{"TabSheet1", tr("切割")},
                                                      {"TabSheet2", tr("合并")},
                                                      {"TabSheet3", tr("关于软件")}};
    for (const auto &[name, caption] : pages) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(name));
        PageControl1->addTab(page, caption);
    }
    CreateTrimPage(PageControl1->widget(0));
    CreateJoinPage(PageControl1->widget(1));
    CreateAboutPage(PageControl1->widget(2));
    PageControl1->setCurrentIndex(2);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::ShowSummary);
    CreateDialogs();
    AnchorControls();

    connect(m_jobs, &TJobRunner::Progress, this, &TForm1::ShowProgress);
    m_readyTimer = new QTimer(this);
    m_readyTimer->setSingleShot(true);
    m_readyTimer->setInterval(1500);
    connect(m_readyTimer, &QTimer::timeout, this, [this] { SetStatus(ReadyText()); });

    FormCreate();
}

TForm1::~TForm1()
{
    // The job's end puts the window back, the cursor among it; an error it
    // ended with can't be shown any more.
    if (m_jobs->IsRunning()) {
        m_jobs->Cancel();
        try {
            m_jobs->Wait();
        } catch (...) {
        }
    }
}

void TForm1::CreateTrimPage(QWidget *page)
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    MakeLabel(page, "Label1", QRect(8, 8, 105, 21), tr("DTS 源文件："), right);
    sourcefile = MakeField(page, "sourcefile", QRect(120, 8, 457, 21));
    Sclick = MakeButton(page, "Sclick", QRect(584, 8, 25, 21), QStringLiteral("..."));
    MakeLabel(page, "Label2", QRect(8, 32, 105, 21), tr("DTS 目标文件："), right);
    destfile = MakeField(page, "destfile", QRect(120, 32, 457, 21));
    Dclick = MakeButton(page, "Dclick", QRect(584, 32, 25, 21), QStringLiteral("..."), false);

    auto *GroupBox1 = MakeGroup(page, "GroupBox1", QRect(8, 64, 297, 129), tr("源文件信息:"));
    MakeInfoFields(GroupBox1, {"Label3", "Label4", "Label5", "Label6"},
                   {&s_sizefield, &s_samplesizefield, &s_samplesfield, &s_durationfield},
                   {"s_sizefield", "s_samplesizefield", "s_samplesfield", "s_durationfield"});
    auto *GroupBox2 = MakeGroup(page, "GroupBox2", QRect(312, 64, 297, 129), tr("目标文件信息："));
    MakeInfoFields(GroupBox2, {"Label7", "Label8", "Label11", "Label12"},
                   {&d_sizefield, &d_samplesizefield, &d_samplesfield, &d_durationfield},
                   {"d_sizefield", "d_samplesizefield", "d_samplesfield", "d_durationfield"});

    GroupBox3 = MakeGroup(page, "GroupBox3", QRect(16, 208, 697, 169), tr("切割："));
    GroupBox3->setEnabled(false);
    MakeCaption(GroupBox3, "Label9", QRect(8, 16, 297, 17), tr("起始位置"));
    MakeCaption(GroupBox3, "Label10", QRect(392, 16, 297, 17), tr("结束位置"));
    auto *FromPanel = MakePanel(GroupBox3, "FromPanel", QRect(8, 32, 297, 73));
    fromlabel = MakeLabel(FromPanel, "fromlabel", QRect(80, 8, 137, 21), QStringLiteral("---"), Qt::AlignCenter);
    fromspinner = MakeSpinEdit(FromPanel, "fromspinner", QRect(88, 32, 121, 22), 0, 0, 0);
    auto *ToPanel = MakePanel(GroupBox3, "ToPanel", QRect(392, 32, 297, 73));
    tolabel = MakeLabel(ToPanel, "tolabel", QRect(80, 8, 137, 21), QStringLiteral("---"), Qt::AlignCenter);
    tospinner = MakeSpinEdit(ToPanel, "tospinner", QRect(88, 32, 121, 22), 0, 0, 0);
    MakeCaption(GroupBox3, "Label13", QRect(312, 40, 73, 17), tr("移动"));
    mleft = MakeButton(GroupBox3, "mleft", QRect(312, 56, 33, 25), QStringLiteral("<"));
    mright = MakeButton(GroupBox3, "mright", QRect(352, 56, 33, 25), QStringLiteral(">"));
    updateled = MakeButton(GroupBox3, "updateled", QRect(336, 88, 25, 25), QString());
    updateled->hide();

    // The selector gets its width before its frame count, so that its scale
    // is that of the placed control; it is bound only once it is set up.
    ss1 = Place(new TSampleSelector(GroupBox3), "ss1", QRect(8, 112, 681, 45));
    ss1->SetSamples(10);
    ss1->SetSel_Min(0);
    ss1->SetSel_Max(10);

    savebutton = MakeButton(page, "savebutton", QRect(16, 384, 697, 41), tr("保存剪辑文件"), false);

    // A file dropped anywhere on the page is the source; its fields take no
    // drops of their own.
    for (QWidget *child : page->findChildren<QWidget *>())
        child->setAcceptDrops(false);
    page->setAcceptDrops(true);
    page->installEventFilter(this);

    connect(Sclick, &QPushButton::clicked, this, &TForm1::SclickClick);
    connect(Dclick, &QPushButton::clicked, this, &TForm1::DclickClick);
    connect(updateled, &QPushButton::clicked, this, &TForm1::updateledClick);
    // The start stays below the end once a value is settled; a number being
    // typed may pass through smaller ones.
    connect(fromspinner, &TSpinEdit::OnCommit, this, &TForm1::fromspinnerChange);
    connect(tospinner, &TSpinEdit::OnCommit, this, &TForm1::tospinnerChange);
    connect(ss1, &TSampleSelector::OnChange, this, &TForm1::ss1Change);
    connect(mleft, &QPushButton::clicked, this, &TForm1::mleftClick);
    connect(mright, &QPushButton::clicked, this, &TForm1::mrightClick);
    connect(savebutton, &QPushButton::clicked, this, &TForm1::savebuttonClick);
}

void TForm1::CreateJoinPage(QWidget *page)
{
    lv1 = new QTableWidget(0, 7);
    lv1->setObjectName(QStringLiteral("lv1"));
    lv1->setHorizontalHeaderLabels({tr("序号"), tr("文件名称"), tr("文件大小"),
                                    tr("样本大小"), tr("样本"), tr("时间"),
                                    QStringLiteral("#")});
    lv1->horizontalHeaderItem(6)->setTextAlignment(Qt::AlignCenter);
    // The time column is widened where the font needs more room for its
    // widest text; the text keeps a margin on either side and the grid line.
    const int textMargin = lv1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lv1) + 1;
    const int timeWidth = fontMetrics().horizontalAdvance(kWidestTime) + 2 * textMargin + 1;
    const int widths[] = {40, 300, 90, 60, 60, std::max(120, timeWidth), 40};
    m_pathColumnWidth = widths[kPathColumn];
    QHeaderView *header = lv1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    // A title longer than its column in the language in use (the English
    // "Frame size") widens the column rather than being cut short.
    for (int column = 0; column < 7; ++column) {
        m_columnWidths[column] = std::max(widths[column], header->sectionSizeHint(column));
        lv1->setColumnWidth(column, m_columnWidths[column]);
    }
    connect(lv1->model(), &QAbstractItemModel::dataChanged, this, &TForm1::FitJoinColumns);
    connect(lv1->model(), &QAbstractItemModel::rowsRemoved, this, &TForm1::FitJoinColumns);
    lv1->verticalHeader()->hide();
    // Rows as close as a list's lines, not the table's roomy default.
    lv1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    lv1->setShowGrid(true);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setSelectionMode(QAbstractItemView::SingleSelection);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected row stays marked while the list does not have the focus.
    QPalette palette = lv1->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    lv1->setPalette(palette);

    Panel1 = new QFrame;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(32);
    fullnamelabel = Place(new QLabel(Panel1), "fullnamelabel", QRect(8, 7, 713, 17));
    QPalette silver = fullnamelabel->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    silver.setColor(QPalette::WindowText, Qt::black);
    fullnamelabel->setPalette(silver);
    fullnamelabel->setAutoFillBackground(true);

    GroupBox4 = new QGroupBox(tr("连接："));
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setFixedHeight(73);
    c_Clear = MakeButton(GroupBox4, "c_Clear", QRect(8, 16, 75, 49), tr("清除"), false);
    c_Add = MakeButton(GroupBox4, "c_Add", QRect(88, 16, 75, 25), tr("添加文件"));
    c_Delete = MakeButton(GroupBox4, "c_Delete", QRect(88, 40, 75, 25), tr("删除文件"), false);
    MoveUpBut = MakeButton(GroupBox4, "MoveUpBut", QRect(168, 16, 75, 25), tr("往上"), false);
    MoveDownBut = MakeButton(GroupBox4, "MoveDownBut", QRect(168, 40, 75, 25), tr("往下"), false);
    RepeatBox = MakeGroup(GroupBox4, "RepeatBox", QRect(256, 8, 161, 57), tr("重复次数"));
    RepeatBox->hide();
    repeatfield = MakeSpinEdit(RepeatBox, "repeatfield", QRect(8, 24, 73, 22), 1, 99999, 1);
    EnterRepeatBut = MakeButton(RepeatBox, "EnterRepeatBut", QRect(88, 24, 65, 22), tr("确定"));
    c_Save = MakeButton(GroupBox4, "c_Save", QRect(592, 16, 123, 49), tr("保存"), false);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lv1, 1);
    layout->addWidget(Panel1);
    layout->addWidget(GroupBox4);

    checkitbut = MakeButton(page, "checkitbut", QRect(144, 192, 75, 25), QString());
    checkitbut->hide();

    connect(c_Add, &QPushButton::clicked, this, &TForm1::c_AddClick);
    connect(c_Clear, &QPushButton::clicked, this, &TForm1::c_ClearClick);
    connect(c_Delete, &QPushButton::clicked, this, &TForm1::c_DeleteClick);
    connect(MoveUpBut, &QPushButton::clicked, this, &TForm1::MoveUpButClick);
    connect(MoveDownBut, &QPushButton::clicked, this, &TForm1::MoveDownButClick);
    connect(EnterRepeatBut, &QPushButton::clicked, this, &TForm1::EnterRepeatButClick);
    connect(c_Save, &QPushButton::clicked, this, &TForm1::c_SaveClick);
    connect(checkitbut, &QPushButton::clicked, this, &TForm1::checkitbutClick);
    // Every row that stops being selected, then every row that becomes so.
    connect(lv1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                for (const auto &[range, isSelected] : {std::pair{deselected, false}, std::pair{selected, true}}) {
                    for (const QModelIndex &index : range.indexes()) {
                        if (index.column() == kNumberColumn)
                            lv1SelectItem(lv1->item(index.row(), kNumberColumn), isSelected);
                    }
                }
            });
    lv1->viewport()->setAcceptDrops(true);
    lv1->viewport()->installEventFilter(this);
}

void TForm1::CreateAboutPage(QWidget *page)
{
    auto *Image1 = Place(new QLabel(page), "Image1", QRect(8, 8, 200, 141));
    Image1->setPixmap(DrawStreamPicture(font()));

    auto *Memo1 = Place(new QPlainTextEdit(page), "Memo1", QRect(216, 8, 505, 321));
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Disabled, so that it takes no focus, but still easy to read.
    QPalette readable = Memo1->palette();
    readable.setColor(QPalette::Disabled, QPalette::Text, QColor(48, 48, 48));
    Memo1->setPalette(readable);
    Memo1->setPlainText(tr(
        "Quarnel v1.0\n"
        "\n"
        "Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。\n"
        "\n"
        "切割：选择源文件后，立即显示它的大小、样本大小、样本数和播放时间。"
        "用下面的滑块、数字框或“<”“>”按钮选定起始和结束位置，再选择目标文件并保存，"
        "目标文件就是这一段完整的样本。\n"
        "\n"
        "合并：把若干个音频流按列表的顺序首尾相接写入一个文件，每个文件可以重复多次。\n"
        "\n"
        "本工具不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；"
        "读不到有效帧头时，帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 帧计算。\n"
        "\n"
        "Quarnel v1.0 Ostrival汉化版"));

    auto *Panel2 = MakePanel(page, "Panel2", QRect(216, 336, 505, 89));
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
    opd1 = MakeFileDialog(this, "opd1", openTitle, QFileDialog::AcceptOpen, QFileDialog::AnyFile);
    opd2 = MakeFileDialog(this, "opd2", openTitle, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
    savd1 = MakeFileDialog(this, "savd1", tr("目标文件名称"), QFileDialog::AcceptSave,
                           QFileDialog::AnyFile);
    // The pages ask before they overwrite.
    savd1->setOption(QFileDialog::DontConfirmOverwrite);
    savd1->selectFile(tr("目标文件.dts"));
}

void TForm1::FormCreate()
{
    FileCount = 0;
}

void TForm1::SetStatus(const QString &text)
{
    sb1->showMessage(text);
    sb1->repaint();
}

void TForm1::FitSummary()
{
    // The status text keeps the room it needs; the summary may have the rest.
    constexpr int kGaps = 24;
    const int message = sb1->fontMetrics().horizontalAdvance(sb1->currentMessage());
    summarylabel->setMaximumWidth(qMax(0, sb1->width() - message - kGaps));
    sb1->layout()->activate();
}

void TForm1::ShowProgress(std::int64_t done, std::int64_t total)
{
    saveprogress->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 100);
    sb1->repaint();
}

bool TForm1::ExecFileDialog(QFileDialog *dialog)
{
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QString chosen = dialog->selectedFiles().value(0);
    if (!chosen.isEmpty())
        QSettings().setValue(FolderKey(dialog->objectName()), QFileInfo(chosen).absolutePath());
    return true;
}

QString TForm1::ChooseTarget()
{
    if (!ExecFileDialog(savd1))
        return {};
    const QString fileName = savd1->selectedFiles().value(0);
    savd1->selectFile(fileName);
    return fileName;
}

bool TForm1::ConfirmOverwrite()
{
    QMessageBox question(QMessageBox::Warning, tr("Warning"), tr("File Exists - Overwrite?"),
                         QMessageBox::Ok | QMessageBox::Cancel, this);
    return question.exec() == QMessageBox::Ok;
}

bool TForm1::IsBusy() const
{
    return m_jobs->IsRunning();
}

void TForm1::RunJob(const QString &status, QPushButton *button, TJobRunner::Work work, std::function<void()> done)
{
    if (m_jobs->IsRunning())
        return;
    const QString cancelled = tr("Cancelled.");

    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (button)
        button->setEnabled(false);
    m_readyTimer->stop();
    saveprogress->setValue(0);
    saveprogress->show();
    cancelbutton->show();
    sb1->layout()->activate();
    if (!status.isEmpty())
        SetStatus(status);
    // Input is dropped as it comes rather than queued, so that nothing
    // done meanwhile is taken as a command afterwards.
    qApp->installEventFilter(this);

    m_jobs->Start(std::move(work), [=, this](TJobRunner::Outcome outcome) {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        if (button)
            button->setEnabled(true);
        saveprogress->hide();
        cancelbutton->hide();
        if (outcome == TJobRunner::Outcome::Cancelled) {
            SetStatus(cancelled);
            m_readyTimer->start();
        } else if (!status.isEmpty()) {
            SetStatus(ReadyText());
        }
        if (outcome == TJobRunner::Outcome::Done && done)
            done();
        emit JobFinished();
    });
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
    return widget && widget->window() == this && widget != cancelbutton && !cancelbutton->isAncestorOf(widget);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_jobs->IsRunning()) {
        m_jobs->Cancel();
        m_jobs->Wait();
    }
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
    anchor("GroupBox3", None, All);
    for (const char *name : {"Label10", "ToPanel"})
        anchor(name, All, None);
    for (const char *name : {"Label13", "mleft", "mright", "updateled"})
        anchor(name, Half, None);
    anchor("ss1", None, All);
    anchor("savebutton", None, All, All, None);

    // Join page: the list, the name panel and the command box follow the
    // page's own layout; their contents follow here.
    anchor("fullnamelabel", None, All);
    anchor("c_Save", All, None);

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
    m_listGrowth = dx;
    FitJoinColumns();
}

void TForm1::FitJoinColumns()
{
    // A cell wider than its column (a range of frame sizes, "4264 (2424–5192)")
    // widens the column; the full names' column gives up that room.
    const int textMargin = lv1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lv1) + 1;
    const QFontMetrics metrics(lv1->font());
    int taken = 0;
    for (int column = 0; column < lv1->columnCount(); ++column) {
        if (column == kPathColumn)
            continue;
        int width = m_columnWidths[column];
        for (int row = 0; row < lv1->rowCount(); ++row) {
            if (const QTableWidgetItem *item = lv1->item(row, column))
                width = std::max(width, metrics.horizontalAdvance(item->text()) + 2 * textMargin + 1);
        }
        lv1->setColumnWidth(column, width);
        taken += width - m_columnWidths[column];
    }
    lv1->setColumnWidth(kPathColumn, std::max(m_pathColumnWidth + m_listGrowth - taken, m_pathColumnWidth / 2));
}

QStringList TForm1::DroppedFiles(const QDropEvent *event) const
{
    QStringList fileNames;
    if (!(event->possibleActions() & Qt::CopyAction))
        return fileNames;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            fileNames.append(url.toLocalFile());
    }
    return fileNames;
}

bool TForm1::DragEvent(QObject *watched, QEvent *event)
{
    const bool trimPage = watched == PageControl1->widget(0);
    if (!trimPage && watched != lv1->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return false;
    }
    auto *drop = static_cast<QDropEvent *>(event);
    // The trim page measures one source; the list takes any number of files.
    const QStringList fileNames = DroppedFiles(drop);
    if (trimPage ? fileNames.size() != 1 : fileNames.isEmpty()) {
        drop->ignore();
        return true;
    }
    // A copy, never a move: the files stay where they are.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop) {
        if (trimPage)
            MeasureSource(fileNames.first());
        else
            AddFiles(fileNames);
    }
    return true;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (m_jobs->IsRunning() && IsBlockedInput(watched, event))
        return true;
    if (DragEvent(watched, event))
        return true;
    // The list has changed its selection by the time the button comes up.
    if (watched == lv1->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lv1Click();
    }
    return QWidget::eventFilter(watched, event);
}
