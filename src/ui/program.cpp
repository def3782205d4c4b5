#include "media/trackstream.h"
#include "quarnel/version.h"
#include "ui/application.h"
#include "ui/language.h"
#include "ui/main.h"
#include "writing/safeoutput.h"

#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A save under way leaves no temporary file when the window is ended.
    quarnel::SafeOutput::removeTemporaryFilesOnSignals();
    // The command line first: --help and --version need no display.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    const TWindowArguments arguments = ParseWindowArguments(raw);
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "quarnel: %s\n%s\n", qPrintable(arguments.error), qPrintable(kWindowUsage));
        return 2;
    }
    if (arguments.help) {
        std::printf("%s\n", qPrintable(kWindowUsage));
        return 0;
    }
    if (arguments.version) {
        std::printf("quarnel %s\n", QUARNEL_VERSION);
        return 0;
    }

    // What libavformat finds wrong with a container reaches the window as its
    // errors, not a terminal's lines.
    quarnel::QuietLibavLog();
    TApplication application(argc, argv);
    UseLanguage(arguments.language.value_or(LanguageFor(QLocale::system().uiLanguages())));

    TForm1 Form1;
    Form1.show();
    Form1.OpenFiles(arguments.files);
    return application.exec();
}
