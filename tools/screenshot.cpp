// Draws the window with a stream measured on its trim page, and its about
// page, into PNG files. Usage: quarnel-screenshot STREAM TARGET OUTPUT-DIR
//
// It drives the window as a user would: the file dialogs are answered from
// a timer, the range is typed into the spin edits, and the pictures are
// grabbed from the window itself.

#include "ui/application.h"
#include "ui/main.h"
#include "ui/spinedit.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

// Clicks the button; the file dialog it opens is given the file name.
void ClickAndChoose(TForm1 &form, const char *button, const char *dialog, const QString &fileName)
{
    QTimer::singleShot(0, &form, [&form, dialog, fileName] {
        auto *fileDialog = form.findChild<QFileDialog *>(QLatin1String(dialog));
        fileDialog->selectFile(fileName);
        static_cast<QDialog *>(fileDialog)->accept(); // accept() is protected in QFileDialog
    });
    form.findChild<QPushButton *>(QLatin1String(button))->click();
}

bool Save(TForm1 &form, const QDir &directory, const char *name)
{
    const QString fileName = directory.filePath(QLatin1String(name));
    if (!form.grab().save(fileName)) {
        std::fprintf(stderr, "quarnel-screenshot: cannot write %s\n", qPrintable(fileName));
        return false;
    }
    std::printf("%s\n", qPrintable(fileName));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: quarnel-screenshot STREAM TARGET OUTPUT-DIR\n");
        return 2;
    }
    const QString stream = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QDir output(QString::fromLocal8Bit(argv[3]));

    TForm1 form;
    form.show();
    if (!Save(form, output, "about-page.png"))
        return 1;

    form.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
    ClickAndChoose(form, "Sclick", "opd1", stream);
    ClickAndChoose(form, "Dclick", "savd1", target);
    // The middle half of the stream.
    auto *from = form.findChild<TSpinEdit *>(QStringLiteral("fromspinner"));
    auto *to = form.findChild<TSpinEdit *>(QStringLiteral("tospinner"));
    const int frames = to->Value();
    to->SetValue(frames * 3 / 4);
    from->SetValue(frames / 4);
    application.processEvents();
    return Save(form, output, "trim-page.png") ? 0 : 1;
}
