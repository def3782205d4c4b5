#include "stream/ioerror.h"
#include "ui/application.h"
#include "ui/language.h"
#include "ui/main.h"

#include "support/formchild.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(TLanguage)
Q_DECLARE_METATYPE(std::optional<TLanguage>)

namespace {

// A text of the window by a key: a control's name, or "title", "tab:N",
// "column:N" (the join list's), "memo:N" (the about page's Nth line),
// "DIALOG:title" or "DIALOG:filter".
QString WindowText(const TForm1 &form, const QString &key)
{
    const QString kind = key.section(u':', 0, 0);
    const QString which = key.section(u':', 1);
    if (key == u"title")
        return form.windowTitle();
    if (kind == u"tab")
        return FormChild<QTabWidget>(&form, "PageControl1")->tabText(which.toInt());
    if (kind == u"column")
        return FormChild<QTableWidget>(&form, "lv1")->horizontalHeaderItem(which.toInt())->text();
    if (kind == u"memo")
        return FormChild<QPlainTextEdit>(&form, "Memo1")->toPlainText().split(u'\n').value(which.toInt());
    if (auto *dialog = form.findChild<QFileDialog *>(kind))
        return which == u"title" ? dialog->windowTitle() : dialog->nameFilters().value(0);

    auto *widget = FormChild<QWidget>(&form, qPrintable(key));
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    if (auto *bar = qobject_cast<QStatusBar *>(widget))
        return bar->currentMessage();
    qFatal("no text for %s", qPrintable(key));
    return {};
}

// Every text the window shows a user: captions, buttons, labels, group
// titles, column titles, pages, dialogs and the about page.
QStringList AllTexts(const TForm1 &form)
{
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
    const auto *list = FormChild<QTableWidget>(&form, "lv1");
    for (int column = 0; column < list->columnCount(); ++column)
        texts.append(list->horizontalHeaderItem(column)->text());
    for (const auto *dialog : form.findChildren<QFileDialog *>()) {
        texts.append(dialog->windowTitle());
        texts.append(dialog->nameFilters());
        for (const QString &file : dialog->selectedFiles())
            texts.append(QFileInfo(file).fileName());
    }
    return texts;
}

} // namespace

class LanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { UseLanguage(TLanguage::Source); }

    void followsTheFirstOfEnglishAndChinese_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<TLanguage>("expected");
        QTest::newRow("English") << QStringList{"en-US"} << TLanguage::English;
        QTest::newRow("Chinese") << QStringList{"zh-CN"} << TLanguage::Chinese;
        QTest::newRow("Chinese script and region") << QStringList{"zh-Hans-CN", "zh-CN", "en-US"}
                                                   << TLanguage::Chinese;
        QTest::newRow("POSIX form") << QStringList{"zh_TW.UTF-8"} << TLanguage::Chinese;
        QTest::newRow("English before Chinese") << QStringList{"de-DE", "en-GB", "zh-CN"} << TLanguage::English;
        QTest::newRow("Chinese before English") << QStringList{"fr-FR", "zh-TW", "en"} << TLanguage::Chinese;
        QTest::newRow("neither") << QStringList{"de-DE", "fr"} << TLanguage::Source;
        QTest::newRow("none") << QStringList{} << TLanguage::Source;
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
        QTest::newRow("nothing") << QStringList{} << none << QString();
        QTest::newRow("en") << QStringList{"--lang", "en"} << std::optional(TLanguage::English) << QString();
        QTest::newRow("zh") << QStringList{"--lang=zh"} << std::optional(TLanguage::Chinese) << QString();
        QTest::newRow("unknown language") << QStringList{"--lang", "fr"} << none << QStringLiteral("'fr'");
        QTest::newRow("no language") << QStringList{"--lang"} << none << QStringLiteral("lang");
        QTest::newRow("unknown option") << QStringList{"--open", "a.dts"} << none << QStringLiteral("open");
        QTest::newRow("a file") << QStringList{"a.dts"} << none << QStringLiteral("a.dts");
    }

    void takesOnlyTheLanguageArgument()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<TLanguage>, language);
        QFETCH(QString, error);
        const TWindowArguments parsed = ParseWindowArguments(QStringList{"quarnel"} + arguments);
        QCOMPARE(parsed.language, language);
        QCOMPARE(parsed.error.isEmpty(), error.isEmpty());
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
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
        const Row rows[] = {
            {"title", "Quarnel v1.0 Ostrival汉化版", "Quarnel v1.0", "Quarnel v1.0 Ostrival汉化版"},
            {"sb1", "准备就绪...", "Ready", "准备就绪..."},
            {"tab:0", "切割", "Cut", "切割"},
            {"Label1", "DTS 源文件：", "Source file:", "DTS 源文件："},
            {"Label4", "样本大小(bytes)：", "Frame size (bytes):", "样本大小(bytes)："},
            {"savebutton", "保存剪辑文件", "Save cut", "保存剪辑文件"},
            {"tab:1", "合并", "Join", "合并"},
            {"column:4", "样本", "Frames", "样本"},
            {"c_Add", "添加文件", "Add files...", "添加文件"},
            {"tab:2", "关于软件", "About", "关于软件"},
            {"memo:2", "Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。",
             "Quarnel is a small tool that measures, cuts and joins raw DTS audio streams (*.dts files).",
             "Quarnel 是测量、切割和合并原始 DTS 音频流（*.dts 文件）的小工具。"},
            {"savd1:title", "目标文件名称", "Save As", "目标文件名称"},
            {"opd1:filter", "DTS Files (*.dts)", "DTS files (*.dts)", "DTS 文件 (*.dts)"},
        };
        for (const Row &row : rows) {
            const auto add = [&](const char *name, TLanguage language, const char *expected) {
                QTest::addRow("%s %s", name, row.key) << language << QString::fromLatin1(row.key)
                                                      << QString::fromUtf8(expected);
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
        const auto *list = FormChild<QTableWidget>(&form, "lv1");
        for (int column = 0; column < list->columnCount(); ++column)
            QVERIFY2(list->horizontalHeader()->sectionSizeHint(column) <= list->columnWidth(column),
                     qPrintable(list->horizontalHeaderItem(column)->text()));
    }

    // A text left out of the translation shows Chinese in the English window.
    void englishWindowHasNoChinese()
    {
        UseLanguage(TLanguage::English);
        const TForm1 form;
        static const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
        for (const QString &text : AllTexts(form))
            QVERIFY2(!text.contains(chinese), qPrintable(text));
    }

    void translatesTheMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("plain") << "File not found"
                               << "File not found." << QStringLiteral("找不到文件。");
        QTest::newRow("a number") << QString::fromStdString(quarnel::IoErrorText(9999)) << "I/O error 9999."
                                  << QStringLiteral("I/O 错误 9999。");
        QTest::newRow("two numbers") << "Too many frames: 3000000000 (at most 2147483647 are supported)"
                                     << "Too many frames: 3000000000 (at most 2147483647 are supported)."
                                     << QStringLiteral("帧数过多：3000000000（最多支持 2147483647 帧）。");
        QTest::newRow("unknown") << "Something else 42 %1"
                                 << "Something else 42 %1." << "Something else 42 %1.";
    }

    void translatesTheMessages()
    {
        QFETCH(QString, message);
        QFETCH(QString, source);
        QFETCH(QString, chinese);
        const quarnel::IoError error(message.toStdString());
        QCOMPARE(TApplication::ErrorText(error), source);
        UseLanguage(TLanguage::Chinese);
        QCOMPARE(TApplication::ErrorText(error), chinese);
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
