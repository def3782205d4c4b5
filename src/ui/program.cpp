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
    TApplication application(argc, argv);
    const TWindowArguments arguments = ParseWindowArguments(application.arguments());
    if (!arguments.error.isEmpty()) {
        std::fprintf(stderr, "quarnel: %s\n%s\n", qPrintable(arguments.error), qPrintable(kWindowUsage));
        return 2;
    }
    if (arguments.help) {
        std::printf("%s\n", qPrintable(kWindowUsage));
        return 0;
    }
    UseLanguage(arguments.language.value_or(LanguageFor(QLocale::system().uiLanguages())));

    TForm1 Form1;
    Form1.show();
    return application.exec();
}
