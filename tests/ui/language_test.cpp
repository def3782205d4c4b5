/*
 * Checks how the window picks and shows its language. LanguageFor chooses a language from the
 * user's preferred languages, and ParseWindowArguments reads "--lang" and the files named on the
 * command line. The form is then built under each language and its texts are compared by key or
 * all at once: captions, column widths, error messages and the texts about streams. One last test
 * drives a Chinese window through opening, joining and the question asked before a mixed join.
 * WindowText and AllTexts read texts out of a TForm1 by object name. cleanup resets the language
 * after every row, and each test that needs another language calls UseLanguage before it builds
 * its form.
 */
#include "stream/frameindex.h"
#include "stream/ioerror.h"
#include "ui/application.h"
#include "ui/elidedlabel.h"
#include "ui/joinlistmodel.h"
#include "ui/joinpage.h"
#include "ui/language.h"
#include "ui/main.h"
#include "ui/streamtexts.h"
#include "ui/trimpage.h"
#include "writing/joinrules.h"

#include "support/formchild.h"
#include "support/jobwait.h"
#include "support/listcell.h"
#include "support/modalanswer.h"
#include "support/tempdir.h"
#include "support/textof.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

// Registers TLanguage and std::optional<TLanguage> with the meta-type system, so QTest::addColumn
// and QFETCH can carry them as test data.
Q_DECLARE_METATYPE(TLanguage)
Q_DECLARE_METATYPE(std::optional<TLanguage>)

namespace {

// A text of the window by a key: a control's name, or "title", "tab:N",
// "column:N" (the join list's), "memo:N" (the about page's Nth line),
// "DIALOG:title" or "DIALOG:filter".
QString WindowText(const TForm1 &form, const QString &key)
{
    // kind is the text before the first colon and which is everything after it; a key with no
    // colon gives the whole key as kind and an empty which, e.g. "sb1" gives kind "sb1", and
    // "opd1:filter" gives "opd1" and "filter".
    const QString kind = key.section(u':', 0, 0);
    const QString which = key.section(u':', 1);
    if (key == u"title")
        return form.windowTitle();
    if (kind == u"tab")
        return FormChild<QTabWidget>(&form, "PageControl1")->tabText(which.toInt());
    if (kind == u"column")
        return Title(FormChild<QTableView>(&form, "lv1"), which.toInt());
    if (kind == u"memo")
        return FormChild<QPlainTextEdit>(&form, "Memo1")->toPlainText().split(u'\n').value(which.toInt());
    // A key whose first part names a QFileDialog child reads that dialog: "title" gives its window
    // title, and any other second part gives its first name filter, or an empty string when it has
    // none.
    if (auto *dialog = form.findChild<QFileDialog *>(kind))
        return which == u"title" ? dialog->windowTitle() : dialog->nameFilters().value(0);

    // Every other key is taken as a widget's object name and read through TextOf.
    return TextOf(FormChild<QWidget>(&form, qPrintable(key)));
}

// Every text the window shows a user: captions, buttons, labels, group
// titles, column titles, pages, dialogs and the about page.
QStringList AllTexts(const TForm1 &form)
{
    // The status bar's message and the whole about page each go in as one text, so one foreign
    // character anywhere in them still fails the check.
    QStringList texts{form.windowTitle(), FormChild<QStatusBar>(&form, "sb1")->currentMessage(),
                      FormChild<QPlainTextEdit>(&form, "Memo1")->toPlainText()};
    for (const auto *label : form.findChildren<QLabel *>())
        texts.append(label->text());
    for (const auto *button : form.findChildren<QAbstractButton *>())
        texts.append(button->text());
    for (const auto *group : form.findChildren<QGroupBox *>())
        texts.append(group->title());
    const auto *pages = FormChild<QTabWidget>(&form, "PageControl1");
    for (int i = 0; i < pages->count(); ++i)
        texts.append(pages->tabText(i));
    const auto *list = FormChild<QTableView>(&form, "lv1");
    for (int column = 0; column < list->model()->columnCount(); ++column)
        texts.append(Title(list, column));
    // File dialogs held as children of the form count too: their titles, every name filter and the
    // names of the files they have selected.
    for (const auto *dialog : form.findChildren<QFileDialog *>()) {
        texts.append(dialog->windowTitle());
        texts.append(dialog->nameFilters());
        for (const QString &file : dialog->selectedFiles())
            texts.append(QFileInfo(file).fileName());
    }
    return texts;
}

// Measures a sample stream by name, for the rows that need a FrameIndex.
quarnel::FrameIndex Sample(const char *name)
{
    return quarnel::FrameIndex::Measure(SamplePath(name));
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test row and puts the source language back, so a row that switches language
    // leaves nothing behind for the next.
    void cleanup() { UseLanguage(TLanguage::Source); }

    // Each row is a list of user-interface languages in order of preference; the first English or
    // Chinese entry wins, whatever region, script or POSIX encoding suffix it carries, and a list
    // with no such entry gives Source.
    void followsTheFirstOfEnglishAndChinese_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<TLanguage>("expected");
        QTest::newRow("English") << QStringList{"en-US"} << TLanguage::English;
        QTest::newRow("Chinese") << QStringList{"zh-CN"} << TLanguage::Chinese;
        QTest::newRow("Chinese script and region") << QStringList{"zh-Hans-CN", "zh-CN", "en-US"} << TLanguage::Chinese;
        QTest::newRow("POSIX form") << QStringList{"zh_TW.UTF-8"} << TLanguage::Chinese;
        QTest::newRow("English before Chinese") << QStringList{"de-DE", "en-GB", "zh-CN"} << TLanguage::English;
        QTest::newRow("Chinese before English") << QStringList{"fr-FR", "zh-TW", "en"} << TLanguage::Chinese;
        QTest::newRow("neither") << QStringList{"de-DE", "fr"} << TLanguage::Source;
        QTest::newRow("none") << QStringList{} << TLanguage::Source;
        // The C and POSIX locales fall back to Source, whether written out by hand or as QLocale
        // itself reports their languages.
        QTest::newRow("C") << QStringList{"C"} << TLanguage::Source;
        QTest::newRow("C locale") << QLocale::c().uiLanguages() << TLanguage::Source;
        QTest::newRow("POSIX locale") << QLocale(QStringLiteral("POSIX")).uiLanguages() << TLanguage::Source;
    }

    void followsTheFirstOfEnglishAndChinese()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(TLanguage, expected);
        QCOMPARE(LanguageFor(uiLanguages), expected);
    }

    void takesOnlyTheLanguageArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<TLanguage>>("language");
        QTest::addColumn<QString>("error"); // a part of the message; empty: none
        const std::optional<TLanguage> none;
        // none is an empty optional: no language was given, or the one given was not accepted.
        QTest::newRow("nothing") << QStringList{} << none << QString();
        QTest::newRow("en") << QStringList{"--lang", "en"} << std::optional(TLanguage::English) << QString();
        QTest::newRow("zh") << QStringList{"--lang=zh"} << std::optional(TLanguage::Chinese) << QString();
        QTest::newRow("unknown language") << QStringList{"--lang", "fr"} << none << QStringLiteral("'fr'");
        QTest::newRow("no language") << QStringList{"--lang"} << none << QStringLiteral("lang");
        QTest::newRow("unknown option") << QStringList{"--open", "a.dts"} << none << QStringLiteral("open");
    }

    void takesOnlyTheLanguageArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<TLanguage>, language);
        QFETCH(QString, error);
        // The program name goes in front because the parser takes a full argument list, first
        // entry included.
        const TWindowArguments parsed = ParseWindowArguments(QStringList{"quarnel"} + arguments);
        QCOMPARE(parsed.language, language);
        // Checks that an error is reported exactly when the row expects one.
        QCOMPARE(parsed.error.isEmpty(), error.isEmpty());
        // contains with an empty part is always true, so rows without an error rely on the check
        // above; the other rows need the message to name the bad value or option, e.g. "'fr'".
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // Files to open: one is the trim page's source, several the join list.
    void takesFilesToOpen()
    {
        // "--" ends the options, so "--d.dts" after it is a file name, and "b c.dts" stays one
        // argument, space and all.
        const TWindowArguments parsed =
            ParseWindowArguments({"quarnel", "--lang", "en", "a.dts", "b c.dts", "--", "--d.dts"});
        QVERIFY(parsed.error.isEmpty());
        QCOMPARE(parsed.language, std::optional(TLanguage::English));
        QCOMPARE(parsed.files, (QStringList{"a.dts", "b c.dts", "--d.dts"}));
    }

    void showsTheTextsOfItsLanguage_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        struct Row
        {
            const char *key;
            const char *source;
            const char *english;
            const char *chinese;
        };
        // The Chinese column does not always match the source: Label4 and column 4 use a different
        // word for frame, and the two buttons gain mnemonics such as "(&S)".
        const Row rows[] = {
            {"title", "Quarnel v1.0 Ostrival汉化版", "Quarnel v1.0", "Quarnel v1.0 Ostrival汉化版"},
            {"sb1", "准备就绪...", "Ready", "准备就绪..."},
            {"tab:0", "切割", "Cut", "切割"},
            {"Label1", "DTS 源文件：", "Source file:", "DTS 源文件："},
            {"Label4", "样本大小(bytes)：", "Frame size (bytes):", "帧大小(bytes)："}, // one word for frames
            {"savebutton", "保存剪辑文件", "&Save cut", "保存剪辑文件(&S)"},
            {"tab:1", "合并", "Join", "合并"},
            {"column:4", "样本", "Frames", "帧"},
            {"c_Add", "添加文件", "&Add files...", "添加文件(&A)"},
            {"tab:2", "关于软件", "About", "关于软件"},
            {"memo:2", "Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。",
             "Quarnel is a small tool that measures, cuts and joins raw DTS audio streams (*.dts files).",
             "Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。"},
            // What is decoded, and what never is.
            {"memo:8",
             "切割和合并不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；读不到有效帧头时，"
             "帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 "
             "帧计算。音频只在显示波形、试听和检查保存的文件时才解码。",
             "Cutting and joining never decode audio; they copy whole frames byte for byte. Each frame's size, sample "
             "rate and playing time are read from its own header; where no valid header is found, a frame is taken to "
             "be as long as the distance between the first two sync words, and to play for 1/93.75 s. Audio is decoded "
             "only to draw the waveform, to listen and to check a saved file.",
             "切割和合并不解码音频，只按整帧复制字节：每一帧的大小、采样率和时长都读自它自己的帧头；读不到有效帧头时，"
             "帧的大小取前两个同步字之间的距离，播放速度按每秒 93.75 "
             "帧计算。音频只在显示波形、试听和检查保存的文件时才解码。"},
            {"savd1:title", "目标文件名称", "Save As", "目标文件名称"},
            {"opd1:filter", "DTS Files (*.dts)", "DTS files (*.dts)", "DTS 文件 (*.dts)"},
        };
        // Each row becomes three test rows named "<language> <key>", e.g. "English savebutton",
        // and each expects that language's text.
        for (const Row &row : rows) {
            const auto add = [&](const char *name, TLanguage language, const char *expected) {
                QTest::addRow("%s %s", name, row.key)
                    << language << QString::fromLatin1(row.key) << QString::fromUtf8(expected);
            };
            add("source", TLanguage::Source, row.source);
            add("English", TLanguage::English, row.english);
            add("Chinese", TLanguage::Chinese, row.chinese);
        }
    }

    void showsTheTextsOfItsLanguage()
    {
        QFETCH(TLanguage, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The language is set before the form is built, so the form is created under that
        // language.
        UseLanguage(language);
        const TForm1 form;
        QCOMPARE(WindowText(form, key), expected);
    }

    // The join list's titles are whole in every language, however long.
    void columnTitlesFit_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::newRow("source") << TLanguage::Source;
        QTest::newRow("English") << TLanguage::English;
        QTest::newRow("Chinese") << TLanguage::Chinese;
    }

    void columnTitlesFit()
    {
        QFETCH(TLanguage, language);
        UseLanguage(language);
        const TForm1 form;
        const auto *list = FormChild<QTableView>(&form, "lv1");
        // For every column of the join list, the header's size hint must not exceed the column's
        // width; a failure names the title that would be cut off.
        for (int column = 0; column < list->model()->columnCount(); ++column)
            QVERIFY2(list->horizontalHeader()->sectionSizeHint(column) <= list->columnWidth(column),
                     qPrintable(Title(list, column)));
    }

    // A text left out of the translation shows Chinese in the English window.
    void englishWindowHasNoChinese()
    {
        UseLanguage(TLanguage::English);
        const TForm1 form;
        // The classes cover U+3000 to U+9FFF, which hold CJK punctuation and ideographs, and
        // U+FF00 to U+FFEF, the full-width forms such as "：" and "（" that the Chinese texts use.
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        for (const QString &text : AllTexts(form))
            QVERIFY2(!text.contains(chinese), qPrintable(text));
    }

    void translatesTheMessages_data()
    {
        // which picks one of the errors built in the test body, because the IoError values
        // themselves are not carried as columns.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("plain") << 0 << "File not found." << QStringLiteral("找不到文件。");
        QTest::newRow("a number") << 1 << "I/O error 9999." << QStringLiteral("I/O 错误 9999。");
        // 3000000000 is past the range of a 32-bit int and 2147483647 is that range's largest
        // value; both numbers must come through in place in each language.
        QTest::newRow("two numbers") << 2 << "Too many frames: 3000000000 (at most 2147483647 are supported)."
                                     << QStringLiteral("帧数过多：3000000000（最多支持 2147483647 帧）。");
        // An unknown message passes through unchanged in both languages, with its "%1" left as
        // written rather than filled in.
        QTest::newRow("unknown") << 3 << "Something else 42 %1."
                                 << "Something else 42 %1.";
    }

    void translatesTheMessages()
    {
        QFETCH(int, which);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        const quarnel::IoError errors[] = {
            quarnel::IoError::FromErrno(ENOENT, {}),
            quarnel::IoError::FromErrno(9999, {}),
            quarnel::IoError::TooManyFrames(3000000000, 2147483647, {}),
            quarnel::IoError("Something else 42 %1"),
        };
        const quarnel::IoError &error = errors[which];
        // First in the source language that cleanup restores, then in Chinese.
        QCOMPARE(TApplication::ErrorText(error), source);
        UseLanguage(TLanguage::Chinese);
        QCOMPARE(TApplication::ErrorText(error), chinese);
    }

    // What the window says about a stream: without a translation the stream
    // library's own English, word for word.
    void translatesWhatAStreamHolds_data()
    {
        QTest::addColumn<TLanguage>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("library");

        using quarnel::ProblemKind;
        using quarnel::StreamProblem;
        // The second field is a byte position and the third a count, as the expected texts show: 3
        // bytes at 0, and damage at byte 102400. The packing change also carries the packing
        // before and after.
        const StreamProblem before{ProblemKind::BytesBeforeFirstFrame, 0, 3, {}, {}};
        const StreamProblem damaged{ProblemKind::DamagedFrame, 102400, 20, {}, {}};
        const StreamProblem packing{ProblemKind::PackingChange, 8192, 0, quarnel::MessageId::PackingBe16,
                                    quarnel::MessageId::PackingLe14};
        // Two real comparisons: a 44.1 kHz stereo stream against a 48 kHz 5.1 one, and two streams
        // that differ only in packing.
        const quarnel::JoinDifference mixed =
            quarnel::CompareForJoin(Sample("tone-stereo-44k-1411k.dts"), Sample("tone-5.1-1509k.dts"));
        const quarnel::JoinDifference packings =
            quarnel::CompareForJoin(Sample("tone-stereo-768k.dts"), Sample("tone-stereo-768k-le16.dts"));
        struct Row
        {
            const char *name;
            // text is a function so that it can be called after UseLanguage has switched the
            // language for each row.
            std::function<QString()> text;
            std::string library;
            const char *english;
            const char *chinese;
        };
        const Row rows[] = {
            {"DTS-HD", [] { return TStreamTexts::Summary(Sample("hd-variable-5.1.dts")); },
             Sample("hd-variable-5.1.dts").summary().line(),
             "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 frames · DTS-HD, frame sizes vary",
             "DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 帧 · DTS-HD，帧大小不一"},
            {"14-bit", [] { return TStreamTexts::Summary(Sample("tone-stereo-44k-1411k-be14.dts")); },
             Sample("tone-stereo-44k-1411k-be14.dts").summary().line(),
             "DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 frames · 14-bit big-endian",
             "DTS 2.0 · 44100 Hz · 1411.2 kbit/s · 173 帧 · 14 位大端序"},
            {"bytes before", [=] { return TStreamTexts::Problem(before); }, before.text(),
             "3 bytes before the first frame", "第一帧前有 3 个字节"},
            {"damaged", [=] { return TStreamTexts::Problem(damaged); }, damaged.text(), "damaged frame at byte 102400",
             "第 102400 字节处有损坏的帧"},
            {"packing change", [=] { return TStreamTexts::Problem(packing); }, packing.text(),
             "packing changes from 16-bit big-endian to 14-bit little-endian at byte 8192",
             "封装格式在第 8192 字节处由 16 位大端序 变为 14 位小端序"},
            {"rates and channels", [=] { return TStreamTexts::Difference(mixed); },
             "sample rates differ (44100 Hz and 48000 Hz), channels differ (2.0 and 5.1)",
             "sample rates differ (44100 Hz and 48000 Hz), channels differ (2.0 and 5.1)",
             "采样率不同（44100 Hz 和 48000 Hz），声道不同（2.0 和 5.1）"},
            {"packings", [=] { return TStreamTexts::Difference(packings); },
             "packings differ (16-bit big-endian and 16-bit little-endian)",
             "packings differ (16-bit big-endian and 16-bit little-endian)",
             "封装格式不同（16 位大端序 和 16 位小端序）"},
        };
        for (const Row &row : rows) {
            const auto add = [&](const char *language, TLanguage which, const std::string &expected) {
                // The text is rendered here, in the data step, under the language just set, and
                // stored in the row; the test function then only compares finished strings.
                UseLanguage(which);
                QTest::addRow("%s %s", language, row.name)
                    << which << row.text() << QString::fromStdString(expected) << QString::fromStdString(row.library);
            };
            // In the source language the expected text is the library's own line.
            add("source", TLanguage::Source, row.library);
            add("English", TLanguage::English, row.english);
            add("Chinese", TLanguage::Chinese, row.chinese);
        }
        // No cleanup follows a data step, so the source language is put back here by hand.
        UseLanguage(TLanguage::Source);
    }

    void translatesWhatAStreamHolds()
    {
        QFETCH(TLanguage, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QString, library);
        QCOMPARE(text, expected);
        // English rows must also match the library word for word; only Chinese may differ.
        if (language != TLanguage::Chinese)
            QCOMPARE(text, library);
    }

    // The Chinese window says it in Chinese: the trim page's summary, the
    // join rows' tooltips and the question before a mixed join.
    void chineseWindowSaysWhatAStreamHolds()
    {
        UseLanguage(TLanguage::Chinese);
        // The window is shown and made active so that mouse clicks and the dialogs they open reach
        // it.
        TForm1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString hd = QStringLiteral("DTS 5.1 · 48000 Hz · 1509 kbit/s · 188 帧 · DTS-HD，帧大小不一");
        const QString hdName = Name(SamplePath("hd-variable-5.1.dts"));

        // Each modal answer is set up before the click, so it is ready for the dialog that click
        // opens; hdName is given as the file to choose.
        const auto source = modal::ChooseFile(hdName);
        QTest::mouseClick(FormChild<QPushButton>(&form, "Sclick"), Qt::LeftButton);
        QVERIFY(WaitForJobs(&form));
        QVERIFY(source->answered());
        QCOMPARE(FormChild<TElidedLabel>(&form, "summarylabel")->FullText(), hd);

        auto *tabs = FormChild<QTabBar>(&form, "qt_tabwidget_tabbar");
        // Clicks the centre of tab 1 to reach the join page, as a user would.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        const auto files = modal::ChooseFiles({hdName, Name(SamplePath("tone-stereo-44k-1411k.dts"))});
        QTest::mouseClick(FormChild<QPushButton>(&form, "c_Add"), Qt::LeftButton);
        QVERIFY(WaitForJobs(&form));
        QVERIFY(files->answered());
        // Row 0 is the first file chosen, the DTS-HD sample; the tooltip in its column 2 carries
        // the same summary as the trim page.
        QCOMPARE(Cell(FormChild<QTableView>(&form, "lv1"), 0, 2, Qt::ToolTipRole), hd);

        // Cancel declines the question, so no join is written; only the question's text is
        // checked.
        const auto question = modal::Press(QMessageBox::Cancel);
        QTest::mouseClick(FormChild<QPushButton>(&form, "c_Save"), Qt::LeftButton);
        QVERIFY(WaitForJobs(&form));
        QVERIFY(question->answered());
        // The streams are named in list order, so the 48000 Hz 5.1 file comes before the 44100 Hz
        // stereo one in each pair.
        QVERIFY2(question->seen().text.startsWith(
                     QStringLiteral("这些流不一致：采样率不同（48000 Hz 和 44100 Hz），声道不同（5.1 和 2.0）。")),
                 qPrintable(question->seen().text));
    }
};

QUARNEL_UI_TEST_MAIN(LanguageTest)
#include "language_test.moc"
