#pragma once

// Records what the main window's status bar showed each time it was painted,
// with the state of the window around it: the code under test paints the bar
// itself while it works, without returning to the event loop.

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

struct Painted
{
    QString message;
    bool waitCursor = false;
    bool saveEnabled = false; // the page's save button
    bool progressShown = false;
    int progress = 0;
};

class StatusLog : public QObject
{
public:
    StatusLog(QWidget *form, const char *saveButton)
        : m_bar(form->findChild<QStatusBar *>(QStringLiteral("sb1")))
        , m_save(form->findChild<QPushButton *>(QLatin1String(saveButton)))
        , m_progress(form->findChild<QProgressBar *>(QStringLiteral("saveprogress")))
    {
        m_bar->installEventFilter(this);
    }

    QList<Painted> painted;

    // The texts shown, each once where it was painted several times in a row.
    QStringList messages() const
    {
        QStringList result;
        for (const Painted &p : painted)
            if (result.isEmpty() || result.last() != p.message)
                result.append(p.message);
        return result;
    }

    // What went wrong with a save's painting, or nothing: it painted its
    // status with the hourglass, the save button disabled and the progress
    // shown, reached the end of the copy while it showed, and put everything
    // back afterwards.
    QString saveFault() const
    {
        const QString wait = QStringLiteral("Please wait...");
        // Then what was saved.
        const QStringList shown = messages();
        if (shown.size() != 3 || shown.mid(0, 2) != QStringList{wait, QStringLiteral("Ready...")}
            || !shown[2].startsWith(QStringLiteral("Saved ")))
            return QStringLiteral("painted ") + shown.join(QStringLiteral(", "));
        const Painted &during = painted.at(1);
        if (during.message != wait || !during.waitCursor || during.saveEnabled || !during.progressShown)
            return QStringLiteral("the window was not busy while it saved");
        bool finished = false;
        for (const Painted &p : painted)
            finished = finished || (p.message == wait && p.progress == 100);
        if (!finished)
            return QStringLiteral("the progress did not reach its end");
        const Painted &after = painted.last();
        if (after.waitCursor || !after.saveEnabled || after.progressShown)
            return QStringLiteral("the window stayed busy");
        return {};
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            const QCursor *cursor = QApplication::overrideCursor();
            painted.append({m_bar->currentMessage(), cursor && cursor->shape() == Qt::WaitCursor, m_save->isEnabled(),
                            m_progress->isVisible() && m_progress->width() > 0, m_progress->value()});
        }
        return false;
    }

private:
    QStatusBar *m_bar;
    QPushButton *m_save;
    QProgressBar *m_progress;
};
