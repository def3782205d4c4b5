/*
 * Maps language codes to the window's languages, reads the window's command line and swaps the
 * installed translations. LanguageFor runs each preferred code through LanguageCoded and keeps the
 * first match. ParseWindowArguments fills a TWindowArguments; once it has an error, the files,
 * help and version stay unset. UseLanguage first removes every translator that carries the shared
 * object name, so it can be called again to switch languages.
 */
#include "ui/language.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Install tags each translator with this name, and UseLanguage finds and removes translators by
// it, leaving other translators alone.
const QString kTranslatorName = QStringLiteral("quarnel-translator");

// Only the primary subtag counts: "en_GB.UTF-8" has no '-', so the '_' split gives "en" (English);
// "zh-Hans-CN" gives "zh" (Chinese); anything else gives nullopt.
std::optional<TLanguage> LanguageCoded(const QString &code)
{
    // "en", "en-GB", "en_GB.UTF-8", "zh-Hans-CN", ...
    const QString primary = code.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    if (primary == u"en")
        return TLanguage::English;
    if (primary == u"zh")
        return TLanguage::Chinese;
    return std::nullopt;
}

void Install(const QString &fileName, const QString &directory)
{
    // The translator is parented to the application, which is where UseLanguage looks for it
    // later.
    auto *translator = new QTranslator(QCoreApplication::instance());
    translator->setObjectName(kTranslatorName);
    // If the file can't be loaded, the translator is deleted and those texts stay untranslated.
    if (translator->load(fileName, directory))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

// The first recognised code wins: ["fr", "zh-CN", "en"] gives Chinese, and an empty list gives
// Source.
TLanguage LanguageFor(const QStringList &uiLanguages)
{
    for (const QString &code : uiLanguages) {
        if (const auto language = LanguageCoded(code))
            return *language;
    }
    return TLanguage::Source;
}

TWindowArguments ParseWindowArguments(const QStringList &arguments)
{
    // Parsed before any application object exists, so that --help works
    // without a display.
    QCommandLineParser parser;
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("en|zh"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(lang);
    parser.addOption(help);
    parser.addOption(version);

    TWindowArguments result;
    if (!parser.parse(arguments)) {
        // The option as it was typed, its dashes with it.
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.value(0);
        // For "-x" the name "x" has one character, giving "Unknown option '-x'."; for "--foo" it
        // gives "Unknown option '--foo'."
        result.error = unknown.isEmpty()
            ? parser.errorText()
            : QStringLiteral("Unknown option '%1%2'.")
                  .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    } else if (parser.isSet(lang)) {
        const QString value = parser.value(lang);
        if (value == u"en")
            result.language = TLanguage::English;
        else if (value == u"zh")
            result.language = TLanguage::Chinese;
        else
            result.error = QStringLiteral("Unknown language '%1': use en or zh.").arg(value);
    }
    if (result.error.isEmpty())
        result.files = parser.positionalArguments();
    result.help = result.error.isEmpty() && parser.isSet(help);
    result.version = result.error.isEmpty() && parser.isSet(version);
    return result;
}

void UseLanguage(TLanguage language)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Only direct children match, which is how Install parents its translators.
    const auto installed = application->findChildren<QTranslator *>(kTranslatorName, Qt::FindDirectChildrenOnly);
    for (QTranslator *translator : installed) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    switch (language) {
    case TLanguage::Source:
        break;
    case TLanguage::English:
        Install(QStringLiteral("quarnel_en"), QStringLiteral(":/i18n"));
        break;
    case TLanguage::Chinese:
        // Qt's own texts first (the dialogs' buttons), where the machine
        // has them; ours are looked up before them.
        Install(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        Install(QStringLiteral("quarnel_zh"), QStringLiteral(":/i18n"));
        break;
    }
}
