#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The languages the window speaks. Source is the texts as they stand in the
// code (Chinese captions, English status texts and messages), with no
// translation at all.
enum class TLanguage {
    Source,
    English,
    Chinese
};

// The language for the user's preferred languages, most preferred first (as
// QLocale::uiLanguages() lists them): English or Chinese, whichever comes
// first, and the source texts when neither is asked for.
TLanguage LanguageFor(const QStringList &uiLanguages);

// What the window's command line asks for: "--lang en|zh", "--help",
// "--version" and the files to open. error, when not empty, says what is
// wrong with it.
struct TWindowArguments
{
    std::optional<TLanguage> language;
    bool help = false;
    bool version = false;
    QStringList files;
    QString error;
};

// arguments as QCoreApplication::arguments() gives them, the program first.
TWindowArguments ParseWindowArguments(const QStringList &arguments);

inline const QString kWindowUsage =
    QStringLiteral("Usage: quarnel [--lang en|zh] [FILE...]\n"
                   "Measure, cut and join raw DTS audio streams in a window.\n"
                   "\n"
                   "  FILE         one file: the stream to cut; several: the streams to join\n"
                   "  --lang en|zh the window's language (else the desktop's)\n"
                   "  -h, --help   show this text and exit\n"
                   "  --version    show the version and exit\n"
                   "\n"
                   "Exit status: 0, or 2 on a usage error.");

// Installs the translation of the window's texts (and of Qt's own dialogs)
// for language, in place of any installed before; the source texts need none.
void UseLanguage(TLanguage language);
