#include "controls/sampleselector.h"
#include "stream/ioerror.h"
#include "ui/joinlistmodel.h"
#include "ui/joinpage.h"
#include "ui/main.h"
#include "ui/spinedit.h"
#include "ui/trimpage.h"

#include "support/dragdrop.h"
#include "support/formchild.h"
#include "support/frames.h"
#include "support/jobwait.h"
#include "support/listcell.h"
#include "support/modalanswer.h"
#include "support/tempdir.h"
#include "support/textof.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

class Thrower : public QObject
{
public:
    explicit Thrower(std::string message) : m_message(std::move(message)) { }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error(m_message);
        return QObject::event(event);
    }

private:
    std::string m_message;
};

} // namespace

class WindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> m_form;

    template <class T = QWidget>
    T *get(const char *name) const
    {
        return FormChild<T>(m_form.get(), name);
    }

private slots:
    void init() { m_form = std::make_unique<TForm1>(); }

    void cleanup()
    {
        m_form.reset();
        modal::VerifyNoneUnexpected();
    }

private:
    // The window at the default size when shown, at every page in turn.
    void showAtDefaultSize()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        resize(QSize(736, 640));
    }

    void resize(QSize size)
    {
        m_form->resize(size);
        auto *tabs = get<QTabWidget>("PageControl1");
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            QCoreApplication::sendPostedEvents();
            if (QLayout *layout = tabs->currentWidget()->layout())
                layout->activate();
        }
        QCOMPARE(m_form->size(), size);
    }

    // Each control's place within its parent and its parent's size.
    using Places = std::map<QString, std::pair<QRect, QSize>>;
    Places places(const QStringList &names) const
    {
        Places found;
        for (const QString &name : names) {
            QWidget *widget = get(qPrintable(name));
            found[name] = {widget->geometry(), widget->parentWidget()->size()};
        }
        return found;
    }

private slots:
    void startsAtTheDefaultSize()
    {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quarnel"));
        QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Quarnel v1.0 Ostrival汉化版"));
        // Centred on its screen.
        QCOMPARE(m_form->size(), QSize(736, 640));
        QCOMPARE(m_form->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
        // It may grow, never shrink.
        QCOMPARE(m_form->minimumSize(), QSize(736, 640));
        QCOMPARE(m_form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!get<QStatusBar>("sb1")->isSizeGripEnabled());
        QCOMPARE(get<QStatusBar>("sb1")->currentMessage(), QStringLiteral("准备就绪..."));

        auto *pages = get<QTabWidget>("PageControl1");
        QCOMPARE(pages->count(), 3);
        const QStringList names{"TabSheet1", "TabSheet2", "TabSheet3"};
        const QStringList captions{"切割", "合并", "关于软件"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages->widget(i)->objectName(), names[i]);
            QCOMPARE(pages->tabText(i), captions[i]);
        }
        // The trim page first; later the page the window last closed on.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet1"));

        // Loading ran no ss1Change: it would have written 10 into tospinner.
        auto *ss1 = get<TSampleSelector>("ss1");
        QCOMPARE(ss1->Samples(), 10);
        QCOMPARE(ss1->Sel_Min(), 0);
        QCOMPARE(ss1->Sel_Max(), 10);
        QCOMPARE(ss1->MaxX(), 665); // placed at its width before its frame count
        for (const char *name : {"fromspinner", "tospinner"}) {
            QCOMPARE(get<TSpinEdit>(name)->Value(), 0);
            QCOMPARE(get<TSpinEdit>(name)->MinValue(), 0);
            QCOMPARE(get<TSpinEdit>(name)->MaxValue(), 0);
        }
        auto *repeat = get<TSpinEdit>("repeatfield");
        QCOMPARE(repeat->Value(), 1);
        QCOMPARE(repeat->MinValue(), 1);
        QCOMPARE(repeat->MaxValue(), 99999);
        QCOMPARE(m_form->JoinPage()->Model()->rowCount(), 0);
        QCOMPARE(m_form->TrimPage()->Session()->SourceFrameSize(), 0);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");

        const auto row = [](const char *name, const char *parent, QRect geometry, const char *text = "",
                            bool enabled = true, bool visible = true) {
            QTest::newRow(name) << name << parent << geometry << QString::fromUtf8(text) << enabled << visible;
        };
        row("sb1", "Form1", {0, 621, 736, 19}, "准备就绪...");
        row("PageControl1", "Form1", {0, 0, 736, 621});

        row("Label1", "TabSheet1", {8, 8, 105, 21}, "DTS 源文件：");
        row("sourcefile", "TabSheet1", {120, 8, 457, 21});
        row("Sclick", "TabSheet1", {584, 8, 25, 21}, "...");
        row("Label2", "TabSheet1", {8, 32, 105, 21}, "DTS 目标文件：");
        row("destfile", "TabSheet1", {120, 32, 457, 21});
        row("Dclick", "TabSheet1", {584, 32, 25, 21}, "...", false);
        row("GroupBox1", "TabSheet1", {8, 64, 297, 129}, "源文件信息:");
        row("s_sizefield", "GroupBox1", {120, 24, 161, 21});
        row("s_samplesizefield", "GroupBox1", {120, 48, 161, 21});
        row("s_samplesfield", "GroupBox1", {120, 72, 161, 21});
        row("s_durationfield", "GroupBox1", {120, 96, 161, 21});
        row("Label3", "GroupBox1", {8, 24, 105, 21}, "大小(bytes)：");
        row("Label4", "GroupBox1", {8, 48, 105, 21}, "样本大小(bytes)：");
        row("Label5", "GroupBox1", {8, 72, 105, 21}, "样本：");
        row("Label6", "GroupBox1", {8, 96, 105, 21}, "时间：");
        row("GroupBox2", "TabSheet1", {312, 64, 297, 129}, "目标文件信息：");
        row("d_sizefield", "GroupBox2", {120, 24, 161, 21});
        row("d_samplesizefield", "GroupBox2", {120, 48, 161, 21});
        row("d_samplesfield", "GroupBox2", {120, 72, 161, 21});
        row("d_durationfield", "GroupBox2", {120, 96, 161, 21});
        row("Label7", "GroupBox2", {8, 24, 105, 21}, "大小(bytes)：");
        row("Label8", "GroupBox2", {8, 48, 105, 21}, "样本大小(bytes)：");
        row("Label11", "GroupBox2", {8, 72, 105, 21}, "样本：");
        row("Label12", "GroupBox2", {8, 96, 105, 21}, "时间：");
        row("GroupBox3", "TabSheet1", {16, 208, 697, 306}, "切割：", false);
        row("Label9", "GroupBox3", {8, 16, 297, 17}, "起始位置");
        row("Label10", "GroupBox3", {392, 16, 297, 17}, "结束位置");
        row("FromPanel", "GroupBox3", {8, 32, 297, 73});
        row("fromlabel", "FromPanel", {80, 8, 137, 21}, "---");
        row("fromspinner", "FromPanel", {88, 32, 121, 22}, "0");
        row("ToPanel", "GroupBox3", {392, 32, 297, 73});
        row("tolabel", "ToPanel", {80, 8, 137, 21}, "---");
        row("tospinner", "ToPanel", {88, 32, 121, 22}, "0");
        row("Label13", "GroupBox3", {312, 40, 73, 17}, "移动");
        row("mleft", "GroupBox3", {312, 56, 33, 25}, "<");
        row("mright", "GroupBox3", {352, 56, 33, 25}, ">");
        row("updateled", "GroupBox3", {336, 88, 25, 25}, "", true, false);
        row("fromtimeedit", "FromPanel", {215, 32, 76, 22});
        row("totimeedit", "ToPanel", {215, 32, 76, 22});
        row("waveform", "GroupBox3", {8, 110, 681, 48});
        row("ss1", "GroupBox3", {8, 160, 681, 45});
        row("detailstrip", "GroupBox3", {8, 209, 681, 60});
        row("playstart", "GroupBox3", {8, 275, 164, 25}, "Play the start (F5)", false);
        row("playend", "GroupBox3", {178, 275, 164, 25}, "Play the end (F6)", false);
        row("playcut", "GroupBox3", {348, 275, 164, 25}, "Play the cut (F7)", false);
        row("stopplay", "GroupBox3", {518, 275, 100, 25}, "Stop (Space)", false);
        row("checksaved", "TabSheet1", {16, 518, 400, 21}, "Check the saved file");
        row("savebutton", "TabSheet1", {16, 544, 697, 41}, "保存剪辑文件", false);

        row("fullnamelabel", "Panel1", {8, 7, 713, 17});
        row("c_Clear", "GroupBox4", {8, 16, 75, 49}, "清除", false);
        row("c_Add", "GroupBox4", {88, 16, 75, 25}, "添加文件");
        row("c_Delete", "GroupBox4", {88, 40, 75, 25}, "删除文件", false);
        row("MoveUpBut", "GroupBox4", {168, 16, 75, 25}, "往上", false);
        row("MoveDownBut", "GroupBox4", {168, 40, 75, 25}, "往下", false);
        row("RepeatBox", "GroupBox4", {256, 8, 161, 57}, "重复次数", true, false);
        row("repeatfield", "RepeatBox", {8, 24, 73, 22}, "1");
        row("EnterRepeatBut", "RepeatBox", {88, 24, 65, 22}, "确定");
        row("c_Save", "GroupBox4", {592, 16, 123, 49}, "保存", false);
        row("checkitbut", "TabSheet2", {144, 192, 75, 25}, "", true, false);

        row("Image1", "TabSheet3", {8, 8, 200, 141});
        row("Memo1", "TabSheet3", {216, 8, 505, 481}, "", false);
        row("Panel2", "TabSheet3", {216, 496, 505, 89});
        row("Image2", "Panel2", {153, 3, 200, 78});
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QWidget *widget = get(qPrintable(name));
        QTEST(widget->parentWidget()->objectName(), "parent");
        // The target's box gives the column beside it the room its texts
        // need in the font in use.
        if (name == u"GroupBox2" || name.startsWith(u"d_"))
            geometry.setWidth(geometry.width() - (get("saveoptions")->width() - 97));
        QCOMPARE(widget->geometry(), geometry);
        QTEST(TextOf(widget), "text");
        // The control's own setting; those inside GroupBox3 are disabled with it.
        QTEST(!widget->testAttribute(Qt::WA_ForceDisabled), "enabled");
        QTEST(!widget->isHidden(), "visible");

        // Back at the default size after the window has grown, the control is
        // where it was.
        showAtDefaultSize();
        resize(QSize(1000, 700));
        resize(QSize(736, 640));
        QCOMPARE(widget->geometry(), geometry);
    }

    // Every choice of the Save as box shows whole in it, and its box ends
    // where the other controls do, whatever the font.
    void saveAsTextsShowWhole()
    {
        showAtDefaultSize();
        get<QTabWidget>("PageControl1")->setCurrentIndex(0);
        get("saveoptions")->layout()->activate();
        auto *box = get<QComboBox>("saveoptions_target");
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->itemText(i)) <= field.width(),
                     qPrintable(box->itemText(i)));
        const QRect column = get("saveoptions")->geometry();
        QCOMPARE(column.right(), 712);
        QVERIFY(get("GroupBox2")->geometry().right() < column.left());
        QCOMPARE(get("splitbutton")->geometry().left(), column.left());
    }

    void growsWithTheWindow()
    {
        const QStringList names{
            "sb1",       "PageControl1",  "sourcefile",  "Sclick",      "destfile",  "Dclick",     "GroupBox1",
            "GroupBox2", "s_sizefield",   "d_sizefield", "GroupBox3",   "FromPanel", "ToPanel",    "mleft",
            "mright",    "waveform",      "ss1",         "detailstrip", "playstart", "checksaved", "savebutton",
            "lv1",       "fullnamelabel", "c_Clear",     "c_Save",      "Memo1",     "Panel2"};
        showAtDefaultSize();
        auto *ss1 = get<TSampleSelector>("ss1");
        auto *list = get<QTableView>("lv1");
        const Places before = places(names);
        const int maxX = ss1->MaxX();
        const int pathWidth = list->columnWidth(1);

        const int dx = 301;
        const int dy = 120;
        resize(QSize(736 + dx, 640 + dy));
        const Places after = places(names);
        const auto width = [&](const char *name) {
            return after.at(name).first.width() - before.at(name).first.width();
        };
        const auto height = [&](const char *name) {
            return after.at(name).first.height() - before.at(name).first.height();
        };
        // The distances to the parent's edges: left, right, top, bottom.
        const auto margins = [](const std::pair<QRect, QSize> &place) {
            const auto &[rect, parent] = place;
            return QList<int>{rect.left(), parent.width() - rect.right(), rect.top(), parent.height() - rect.bottom()};
        };
        const auto moved = [&](const char *name) {
            const QList<int> was = margins(before.at(name));
            const QList<int> is = margins(after.at(name));
            return QList<int>{is[0] - was[0], is[1] - was[1], is[2] - was[2], is[3] - was[3]};
        };
        // What each keeps to: the left edge (l), the right (r), the top (t), the bottom (b).
        const auto keepsTo = [&](const char *name, const char *edges) {
            const QList<int> delta = moved(name);
            QString kept;
            for (int edge = 0; edge < 4; ++edge) {
                if (delta[edge] == 0)
                    kept += QLatin1Char("lrtb"[edge]);
            }
            return kept == QLatin1String(edges);
        };

        // Wider, and taller where it has use for the room.
        for (const char *name : {"sb1", "PageControl1", "sourcefile", "destfile", "GroupBox3", "ss1", "waveform",
                                 "detailstrip", "savebutton", "lv1", "fullnamelabel", "Memo1", "Panel2"})
            QCOMPARE(width(name), dx);
        QCOMPARE(width("GroupBox1") + width("GroupBox2"), dx);
        QVERIFY(width("GroupBox1") > 0 && width("GroupBox2") > 0);
        QCOMPARE(width("s_sizefield"), width("GroupBox1"));
        QCOMPARE(width("d_sizefield"), width("GroupBox2"));
        for (const char *name : {"PageControl1", "lv1", "Memo1", "GroupBox3", "waveform"})
            QCOMPARE(height(name), dy);
        QCOMPARE(list->columnWidth(1), pathWidth + dx);

        // The edges each keeps to, within its parent (of which GroupBox3,
        // Panel1 and GroupBox4 grow only in width).
        const std::pair<const char *, const char *> edges[] = {
            {"sourcefile", "lrt"}, {"Sclick", "rt"},       {"destfile", "lrt"},       {"Dclick", "rt"},
            {"GroupBox3", "lrtb"}, {"ss1", "lrb"},         {"FromPanel", "lt"},       {"ToPanel", "rt"},
            {"savebutton", "lrb"}, {"lv1", "lrtb"},        {"fullnamelabel", "lrtb"}, {"c_Clear", "ltb"},
            {"c_Save", "rtb"},     {"sb1", "lrb"},         {"PageControl1", "lrtb"},  {"Panel2", "lrb"},
            {"waveform", "lrtb"},  {"detailstrip", "lrb"}, {"playstart", "lb"},       {"checksaved", "lb"}};
        for (const auto &[name, kept] : edges)
            QVERIFY2(keepsTo(name, kept), name);
        // The move buttons stay in the middle.
        QCOMPARE(moved("mleft")[0], dx / 2);
        QCOMPARE(moved("mright")[0], dx / 2);

        // The whole stream still spans the longer track.
        QCOMPARE(ss1->Sel_Max(), ss1->Samples());
        QVERIFY2(qAbs(ss1->MaxX() - (maxX + dx)) <= 1, qPrintable(QString::number(ss1->MaxX())));
    }

    void joinListColumnsShowTheirTexts()
    {
        showAtDefaultSize();
        get<QTabWidget>("PageControl1")->setCurrentIndex(1);
        // A stream of 188 frames: its time is as wide as a time gets.
        auto *list = get<QTableView>("lv1");
        QVERIFY(DragFiles(list->viewport(), {Name(SamplePath("tone-stereo-768k.dts"))}).dropped);
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(Cell(list, 0, 5), QStringLiteral("000:00:02:005 (00)"));
        // The largest repeat count shows whole too.
        m_form->JoinPage()->Model()->SetRepeats(0, 99999);
        QCOMPARE(Cell(list, 0, 6), QStringLiteral("99999"));
        // The list's own measure of its texts and titles, but for the full
        // names, which may be of any length.
        for (int column = 0; column < list->model()->columnCount(); ++column) {
            if (column == 1)
                continue;
            const int width = list->columnWidth(column);
            list->resizeColumnToContents(column);
            const int needed = list->columnWidth(column);
            list->setColumnWidth(column, width);
            QVERIFY2(needed <= width,
                     qPrintable(QStringLiteral("column %1: %2 > %3").arg(column).arg(needed).arg(width)));
        }
        // The time column is as wide as that takes in the font, and no less
        // than its usual width.
        const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const int needed = QFontMetrics(list->font()).horizontalAdvance(Cell(list, 0, 5)) + 2 * textMargin + 1;
        QCOMPARE(list->columnWidth(5), std::max(needed, 120));
    }

    void dialogsRememberTheirFolders()
    {
        auto dir = std::make_unique<TempDir>();
        for (const char *folder : {"source", "list", "target"})
            std::filesystem::create_directory(*dir / folder);
        const QString source = Name(dir->write("source/a.dts", MakeStream(10, 10)));
        const QString listed = Name(dir->write("list/b.dts", MakeStream(10, 10)));
        const QString target = Name(*dir / "target" / "cut.dts");
        {
            auto answer = modal::ChooseFile(source);
            m_form->TrimPage()->SclickClick();
            QVERIFY(answer->answered() && WaitForJobs(m_form.get()));
            answer = modal::ChooseFiles({listed});
            m_form->JoinPage()->c_AddClick();
            QVERIFY(answer->answered() && WaitForJobs(m_form.get()));
            answer = modal::ChooseFile(target);
            m_form->TrimPage()->DclickClick();
            QVERIFY(answer->answered());
            QCOMPARE(m_form->JoinPage()->Model()->rowCount(), 1);
        }

        // A window of a later run opens each dialog where it was last used.
        m_form = std::make_unique<TForm1>();
        QCOMPARE(get<QFileDialog>("opd1")->directory().absolutePath(), Name(*dir / "source"));
        QCOMPARE(get<QFileDialog>("opd2")->directory().absolutePath(), Name(*dir / "list"));
        const auto answer = modal::Cancel();
        m_form->TrimPage()->DclickClick();
        QVERIFY(answer->answered());
        QCOMPARE(answer->seen().proposed, Name(*dir / "target" / "目标文件.dts"));

        // A folder that has gone since is left for the home folder.
        dir.reset();
        m_form = std::make_unique<TForm1>();
        QCOMPARE(get<QFileDialog>("opd1")->directory().absolutePath(), QDir::homePath());
    }

    // Files from the command line: one is the source to cut, several go to
    // the join list.
    void opensTheFilesItIsGiven()
    {
        const QString stream = Name(SamplePath("tone-stereo-768k.dts"));
        m_form->OpenFiles({stream});
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(get<QTabWidget>("PageControl1")->currentIndex(), 0);
        QCOMPARE(get<QLineEdit>("sourcefile")->text(), stream);
        QCOMPARE(get<QLineEdit>("s_samplesfield")->text(), QStringLiteral("188"));
        QCOMPARE(m_form->JoinPage()->Model()->rowCount(), 0);

        const QString other = Name(SamplePath("tone-5.1-1509k.dts"));
        m_form->OpenFiles({stream, other});
        QVERIFY(WaitForJobs(m_form.get()));
        QCOMPARE(get<QTabWidget>("PageControl1")->currentIndex(), 1);
        QCOMPARE(m_form->JoinPage()->Model()->rowCount(), 2);
        QCOMPARE(m_form->JoinPage()->Model()->row(1).path, other);
    }

    void joinPageFillsThePage()
    {
        m_form->show();
        get<QTabWidget>("PageControl1")->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto *page = get("TabSheet2");
        page->layout()->activate();
        const int width = page->width();
        const int height = page->height();
        // Below the tab bar, as high as its font makes it, the page fills the
        // tab widget but for the widget's frame.
        auto *tabs = get<QTabWidget>("PageControl1");
        auto *bar = tabs->findChild<QTabBar *>();
        QCOMPARE(bar->height(), bar->sizeHint().height());
        QVERIFY(bar->height() > QFontMetrics(m_form->font()).height());
        const int frame = (tabs->width() - width) / 2;
        QVERIFY(frame >= 0 && frame <= 4);
        QCOMPARE(height, tabs->height() - bar->height() - frame);
        QCOMPARE(get("lv1")->geometry(), QRect(0, 0, width, height - 105));
        QCOMPARE(get("Panel1")->geometry(), QRect(0, height - 105, width, 32));
        QCOMPARE(get("GroupBox4")->geometry(), QRect(0, height - 73, width, 73));
        QCOMPARE(get<QGroupBox>("GroupBox4")->title(), QStringLiteral("连接："));

        auto *list = get<QTableView>("lv1");
        const QStringList captions{"序号", "文件名称", "文件大小", "样本大小", "样本", "时间", "#"};
        // The time column may be wider where the font needs the room.
        const int widths[] = {40, 300, 90, 60, 60, 120, 40};
        QCOMPARE(list->model()->columnCount(), 7);
        for (int column = 0; column < 7; ++column) {
            QCOMPARE(Title(list, column), captions[column]);
            if (column == 5)
                QVERIFY(list->columnWidth(column) >= widths[column]);
            else
                QCOMPARE(list->columnWidth(column), widths[column]);
            QCOMPARE(list->horizontalHeader()->sectionResizeMode(column), QHeaderView::Fixed);
        }
        QCOMPARE(TitleData(list, 6, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(!list->horizontalHeader()->sectionsClickable());
        QVERIFY(list->showGrid());
        QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }

    void fileDialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("acceptMode");
        QTest::addColumn<int>("fileMode");

        // The source may be a name that names no file; the page tells.
        QTest::newRow("opd1") << "opd1"
                              << "打开DTS文件" << int(QFileDialog::AcceptOpen) << int(QFileDialog::AnyFile);
        QTest::newRow("opd2") << "opd2"
                              << "打开DTS文件" << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFiles);
        QTest::newRow("savd1") << "savd1"
                               << "目标文件名称" << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile);
    }

    void fileDialogs()
    {
        QFETCH(QString, name);
        auto *dialog = get<QFileDialog>(qPrintable(name));
        QCOMPARE(dialog->parentWidget(), m_form.get());
        QTEST(dialog->windowTitle(), "title");
        QTEST(int(dialog->acceptMode()), "acceptMode");
        QTEST(int(dialog->fileMode()), "fileMode");
        // The target may be a WAV or Matroska file too; a source, a film.
        QCOMPARE(
            dialog->nameFilters(),
            dialog->acceptMode() == QFileDialog::AcceptSave
                ? (QStringList{"DTS Files (*.dts)", "WAV Files (*.wav)", "Matroska audio (*.mka)", "All Files (*)"})
                : (QStringList{"DTS Files (*.dts)",
                               "Films and containers (*.mkv *.mka *.m2ts *.mts *.ts *.vob *.mpg *.mpeg *.mp4 "
                               "*.m4v *.mov *.avi)",
                               "All Files (*)"}));
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(dialog->isSizeGripEnabled());
        if (dialog->acceptMode() == QFileDialog::AcceptSave) {
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), QStringLiteral("目标文件.dts"));
        }
    }

    void chineseTextsRender()
    {
        // The first of these the machine has, whatever else it has.
        const QStringList preferred{"SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"};
        const QFontInfo font(m_form->font());
        QCOMPARE(font.pixelSize(), 12);
        const QStringList families = QFontDatabase::families();
        const auto first = std::find_if(preferred.begin(), preferred.end(), [&families](const QString &family) {
            return families.contains(family, Qt::CaseInsensitive);
        });
        if (first != preferred.end())
            QVERIFY2(font.family().compare(*first, Qt::CaseInsensitive) == 0, qPrintable(font.family()));
        else
            QVERIFY2(QFontDatabase::writingSystems(font.family()).contains(QFontDatabase::SimplifiedChinese),
                     qPrintable(font.family()));

        // Every Chinese character the window shows has a glyph in its font or
        // a fallback of it, so that none is drawn as a box.
        QStringList texts{m_form->windowTitle()};
        auto *pages = get<QTabWidget>("PageControl1");
        for (int i = 0; i < pages->count(); ++i)
            texts << pages->tabText(i);
        auto *list = get<QTableView>("lv1");
        for (int column = 0; column < list->model()->columnCount(); ++column)
            texts << Title(list, column);
        texts << get<QPlainTextEdit>("Memo1")->toPlainText();
        for (QWidget *widget : m_form->findChildren<QWidget *>())
            texts << TextOf(widget);
        int chinese = 0;
        const QFontMetrics metrics(m_form->font());
        for (const QString &text : std::as_const(texts)) {
            for (char32_t c : text.toUcs4()) {
                if (c < 0x2E80)
                    continue;
                ++chinese;
                QVERIFY2(metrics.inFontUcs4(c), qPrintable(text));
            }
        }
        QVERIFY(chinese > 100);
    }

    void aboutPage()
    {
        QCOMPARE(get<QLabel>("Image1")->pixmap().size(), QSize(200, 141));
        QCOMPARE(get<QLabel>("Image2")->pixmap().size(), QSize(200, 78));
        QVERIFY(get<QPlainTextEdit>("Memo1")->toPlainText().contains(QStringLiteral("Quarnel")));
        QCOMPARE(get("Panel2")->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void errorBox_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no full stop") << "Disk full"
                                      << "Disk full.";
        QTest::newRow("full stop") << "Not a stream."
                                   << "Not a stream.";
        QTest::newRow("empty") << ""
                               << ".";
    }

    void errorBox()
    {
        QFETCH(QString, message);
        Thrower thrower(message.toStdString());
        const auto box = modal::Press(QMessageBox::Ok);
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&thrower, &event);
        QVERIFY(box->answered());
        QCOMPARE(box->seen().title, QStringLiteral("Quarnel"));
        QTEST(box->seen().text, "shown");
    }

    void windowGoesOnWorkingAfterAnError()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("go"), &window);
        int clicks = 0;
        connect(button, &QPushButton::clicked, &window, [&clicks] {
            ++clicks;
            throw quarnel::IoError("File access denied");
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int round = 1; round <= 2; ++round) {
            const auto box = modal::Press(QMessageBox::Ok);
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(box->answered());
            QCOMPARE(box->seen().text, QStringLiteral("File access denied."));
            QCOMPARE(clicks, round);
            QVERIFY(!button->isDown());
        }
    }
};

QUARNEL_UI_TEST_MAIN(WindowTest)
#include "window_test.moc"
