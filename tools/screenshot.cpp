// Draws the window's about page, its trim page with a stream measured (and
// again zoomed in, its markers snapped to silence), and its join page holding
// streams, into PNG files.
// Usage: quarnel-screenshot [--lang en|zh] [--trim TRIMMED] STREAM TARGET OUTPUT-DIR [JOINED-STREAM...]
//        quarnel-screenshot [--lang en|zh] --tracks CONTAINER OUTPUT-DIR
// The trim page cuts TRIMMED (or STREAM); the join list holds STREAM, the
// JOINED-STREAMs and STREAM again, twice.
// The window speaks the language given, or its source texts without one;
// the English pictures' names end in "-en" (trim-page-en.png).
// With --tracks, the chooser that CONTAINER (of several DTS tracks) brings
// (track-chooser.png), and the trim page with its second track measured
// (trim-page-track.png).
//
// It drives the window as a user would: the file dialogs are answered from
// a timer, the range and the repeat count are typed into the spin edits, the
// buttons and the list are clicked, and the pictures are grabbed from the
// window itself.

#include "controls/sampleselector.h"
#include "controls/waveformstrip.h"
#include "ui/application.h"
#include "ui/detailcontroller.h"
#include "ui/language.h"
#include "ui/main.h"
#include "ui/spinedit.h"
#include "ui/trackchooser.h"
#include "ui/trimpage.h"
#include "ui/waveformcontroller.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cstdio>
#include <functional>

namespace {

// Clicks the button; the file dialog it opens is given the file name, typed
// into its name field with nothing selected in its list (a file still
// selected there from the last time would win over the name). Returns once
// the job the choice starts, if any, has ended.
void ClickAndChoose(TForm1 &form, const char *button, const char *dialog, const QString &fileName)
{
    QTimer::singleShot(0, &form, [&form, dialog, fileName] {
        auto *fileDialog = form.findChild<QFileDialog *>(QLatin1String(dialog));
        fileDialog->findChild<QAbstractItemView *>(QStringLiteral("listView"))->clearSelection();
        fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(fileName);
        static_cast<QDialog *>(fileDialog)->accept(); // accept() is protected in QFileDialog
    });
    form.findChild<QPushButton *>(QLatin1String(button))->click();
    // A measurement runs on as a job after the dialog.
    while (form.IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::sendPostedEvents();
}

void Click(TForm1 &form, const char *button)
{
    form.findChild<QPushButton *>(QLatin1String(button))->click();
}

// A click with the mouse on a row of the join list.
void ClickRow(TForm1 &form, int row)
{
    auto *list = form.findChild<QTableView *>(QStringLiteral("lv1"));
    QWidget *viewport = list->viewport();
    const QPointF at = list->visualRect(list->model()->index(row, 1)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

bool Save(QWidget &widget, const QDir &directory, const QString &name)
{
    const QString fileName = directory.filePath(name);
    if (!widget.grab().save(fileName)) {
        std::fprintf(stderr, "quarnel-screenshot: cannot write %s\n", qPrintable(fileName));
        return false;
    }
    std::printf("%s\n", qPrintable(fileName));
    return true;
}

// Waits until the waveform is complete, the window idle and also true.
void WaitForWaveform(
    TForm1 &form, const std::function<bool()> &also = [] { return true; })
{
    const auto *waveform = form.findChild<WaveformStrip *>(QStringLiteral("waveform"));
    const auto overview = [&] {
        return !form.IsBusy() && !form.TrimPage()->Waveform()->IsComputing() && !waveform->levels().empty() && also();
    };
    QElapsedTimer waited;
    waited.start();
    while (!overview() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
}

// Opens the container as the command line does: its chooser is drawn, and
// the trim page once the second track is measured.
int DrawTracks(const QString &container, const QDir &output, const QString &suffix)
{
    TForm1 form;
    form.show();
    bool drawn = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *chooser = qobject_cast<TTrackChooser *>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        poll.stop();
        auto *tracks = chooser->findChild<QTreeWidget *>(QStringLiteral("trackList"));
        tracks->setCurrentItem(tracks->topLevelItem(std::min(1, tracks->topLevelItemCount() - 1)));
        tracks->setFocus();
        QCoreApplication::processEvents();
        drawn = Save(*chooser, output, QStringLiteral("track-chooser") + suffix + QStringLiteral(".png"));
        chooser->accept();
    });
    poll.start();
    form.OpenFiles({container});
    QElapsedTimer waited;
    waited.start();
    while (!drawn && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    WaitForWaveform(form);
    if (!drawn || !Save(form, output, QStringLiteral("trim-page-track") + suffix + QStringLiteral(".png")))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    QString suffix;
    if (arguments.value(0) == u"--lang") {
        const TWindowArguments chosen = ParseWindowArguments(QStringList{argv[0]} + arguments.mid(0, 2));
        if (!chosen.language) {
            std::fprintf(stderr, "quarnel-screenshot: %s\n", qPrintable(chosen.error));
            return 2;
        }
        UseLanguage(*chosen.language);
        if (*chosen.language == TLanguage::English)
            suffix = QStringLiteral("-en");
        arguments = arguments.mid(2);
    }
    if (arguments.value(0) == u"--tracks" && arguments.size() == 3)
        return DrawTracks(QFileInfo(arguments[1]).absoluteFilePath(), QDir(arguments[2]), suffix);
    QString trimmed;
    if (arguments.value(0) == u"--trim") {
        trimmed = arguments.value(1);
        arguments = arguments.mid(2);
    }
    if (arguments.size() < 3) {
        std::fprintf(stderr,
                     "usage: quarnel-screenshot [--lang en|zh] [--trim TRIMMED] STREAM TARGET OUTPUT-DIR "
                     "[JOINED-STREAM...]\n"
                     "       quarnel-screenshot [--lang en|zh] --tracks CONTAINER OUTPUT-DIR\n");
        return 2;
    }
    const QString stream = QFileInfo(arguments[0]).absoluteFilePath();
    const QString target = QFileInfo(arguments[1]).absoluteFilePath();
    const QDir output(arguments[2]);
    const auto picture = [&suffix](const char *name) { return QLatin1String(name) + suffix + QStringLiteral(".png"); };

    TForm1 form;
    form.show();
    form.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(2);
    if (!Save(form, output, picture("about-page")))
        return 1;

    form.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
    ClickAndChoose(form, "Sclick", "opd1", trimmed.isEmpty() ? stream : QFileInfo(trimmed).absoluteFilePath());
    ClickAndChoose(form, "Dclick", "savd1", target);
    // The middle half of the stream, the end marker moved last, so that the
    // detail strip shows it.
    auto *from = form.findChild<TSpinEdit *>(QStringLiteral("fromspinner"));
    auto *to = form.findChild<TSpinEdit *>(QStringLiteral("tospinner"));
    const int frames = to->Value();
    // Then the waveform complete and the detail strip's frames decoded.
    TTrimPage *trim = form.TrimPage();
    bool detail = false;
    QObject::connect(trim->Detail(), &TDetailController::Shown, [&detail] { detail = true; });
    from->SetValue(frames / 4);
    to->SetValue(frames * 3 / 4);
    WaitForWaveform(form, [&detail] { return detail; });
    if (!Save(form, output, picture("trim-page")))
        return 1;

    // Then both markers snapped into the silence, the end last, and the
    // selector's view zoomed in around the start with the wheel.
    const auto snapped = [&form](const char *level) {
        return !form.findChild<QLabel *>(QLatin1String(level))->text().isEmpty();
    };
    const auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    Click(form, "snapstart");
    waitFor([&] { return snapped("snapstartlevel"); });
    Click(form, "snapend");
    waitFor([&] { return snapped("snapendlevel"); });
    auto *selector = form.findChild<TSampleSelector *>(QStringLiteral("ss1"));
    const QPointF at(selector->XOfFrame(from->Value()), 20);
    QWheelEvent wheel(at, selector->mapToGlobal(at), {}, QPoint(0, 3 * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(selector, &wheel);
    detail = false;
    const auto *waveform = form.findChild<WaveformStrip *>(QStringLiteral("waveform"));
    WaitForWaveform(form, [&] { return waveform->levelsFrames() == selector->ViewFrames() && detail; });
    if (!Save(form, output, picture("trim-page-zoomed")))
        return 1;

    form.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    QStringList joined{stream};
    for (const QString &name : arguments.mid(3))
        joined.append(QFileInfo(name).absoluteFilePath());
    joined.append(stream);
    for (const QString &fileName : std::as_const(joined))
        ClickAndChoose(form, "c_Add", "opd2", fileName);
    // The last row is written twice, and stays selected.
    const int last = int(joined.size()) - 1;
    ClickRow(form, last);
    form.findChild<TSpinEdit *>(QStringLiteral("repeatfield"))->SetValue(2);
    Click(form, "EnterRepeatBut");
    application.processEvents();
    return Save(form, output, picture("join-page")) ? 0 : 1;
}
