#pragma once

// Answering the window's dialogs from a test. The code under test blocks in
// a dialog's exec(), so answers are given from a timer that watches for the
// modal dialog on top. Each answer is armed before the click that opens the
// dialog; a dialog that no answer waits for is closed and recorded, so that a
// test never hangs on an unexpected box and can tell that one showed.

#include "ui/application.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace modal {

// What a dialog showed.
struct Seen
{
    QString className;
    QString title;
    QString text;     // a message box's text
    QString detail;   // and its informative text, beneath it
    QString proposed; // the file a file dialog offered
    QString filter;   // and the name filter it showed it with
};

class Answer;

namespace detail {

inline QList<Answer *> pending;
inline QList<Seen> unexpected;

inline Seen Describe(QWidget *dialog)
{
    Seen seen;
    seen.className = QString::fromLatin1(dialog->metaObject()->className());
    seen.title = dialog->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        seen.text = box->text();
        seen.detail = box->informativeText();
    }
    if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
        seen.proposed = files->selectedFiles().value(0);
        seen.filter = files->selectedNameFilter();
    }
    return seen;
}

inline void Dismiss(QWidget *dialog)
{
    if (auto *box = qobject_cast<QDialog *>(dialog))
        box->reject();
    else
        dialog->close();
}

void Poll();

} // namespace detail

// One expected dialog and what to do with it. Each dialog goes to the
// oldest answer waiting for its kind (a QFileDialog, a QMessageBox; any
// dialog when kind is null).
class Answer
{
public:
    explicit Answer(std::function<void(QWidget *)> action, const QMetaObject *kind = nullptr)
        : m_action(std::move(action))
        , m_kind(kind)
    {
        detail::pending.append(this);
    }
    ~Answer() { detail::pending.removeOne(this); }
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;

    bool answered() const { return m_answered; }
    const Seen &seen() const { return m_seen; }

private:
    friend void detail::Poll();
    bool Takes(QWidget *dialog) const { return !m_kind || m_kind->cast(dialog); }
    void Give(QWidget *dialog)
    {
        m_answered = true;
        m_seen = detail::Describe(dialog);
        detail::pending.removeOne(this);
        m_action(dialog);
    }

    std::function<void(QWidget *)> m_action;
    const QMetaObject *m_kind;
    bool m_answered = false;
    Seen m_seen;
};

inline void detail::Poll()
{
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible())
        return;
    for (Answer *answer : pending) {
        if (answer->Takes(dialog))
            return answer->Give(dialog);
    }
    unexpected.append(Describe(dialog));
    Dismiss(dialog);
}

// Starts watching; call once, after the application exists.
inline void Watch()
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, &detail::Poll);
    timer->start();
}

// The dialogs that showed while no answer waited for them, since last asked.
inline QList<Seen> TakeUnexpected()
{
    return std::exchange(detail::unexpected, {});
}

// Fails the test where a dialog showed that no answer waited for, naming
// the first; the list starts empty again.
inline void VerifyNoneUnexpected()
{
    const QList<Seen> unexpected = TakeUnexpected();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.value(0).title + ": " + unexpected.value(0).text));
}

// Types text into the name field of the file dialog that shows next and
// accepts it. (QFileDialog::selectFile() leaves the name field alone while it
// has the focus, and a file still selected in the list from the last time
// wins over a typed name unless the name field has the focus.)
inline std::unique_ptr<Answer> TypeFileName(const QString &text)
{
    return std::make_unique<Answer>(
        [text](QWidget *dialog) {
            auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
            if (!fileDialog || !name || !list)
                return detail::Dismiss(dialog);
            list->clearSelection();
            name->setText(text);
            static_cast<QDialog *>(fileDialog)->accept(); // protected in QFileDialog
        },
        &QFileDialog::staticMetaObject);
}

// Chooses fileName, a full path, in the file dialog that shows next.
inline std::unique_ptr<Answer> ChooseFile(const QString &fileName)
{
    return TypeFileName(fileName);
}

// Chooses several files at once, full paths in this order, in the file
// dialog that shows next: the name field takes them each in double quotes.
inline std::unique_ptr<Answer> ChooseFiles(const QStringList &fileNames)
{
    QStringList quoted;
    for (const QString &fileName : fileNames)
        quoted.append(u'"' + fileName + u'"');
    return TypeFileName(quoted.join(u' '));
}

// Cancels the dialog that shows next.
inline std::unique_ptr<Answer> Cancel()
{
    return std::make_unique<Answer>(&detail::Dismiss);
}

// Presses one of the buttons of the message box that shows next.
inline std::unique_ptr<Answer> Press(QMessageBox::StandardButton button)
{
    return std::make_unique<Answer>(
        [button](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (box && box->button(button))
                box->button(button)->click();
            else
                detail::Dismiss(dialog);
        },
        &QMessageBox::staticMetaObject);
}

} // namespace modal

// Settings of the test's own, in a folder removed at its end, so that no
// test reads or writes the user's.
inline void UseTemporarySettings(const QTemporaryDir &folder)
{
    if (!folder.isValid())
        qFatal("no folder for the settings");
    for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, folder.path());
}

// The main() of a window test: the program's own application object, so that
// its error handler runs, settings of its own, and the dialog watch.
#define QUARNEL_UI_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TApplication application(argc, argv);                                                                          \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                                               \
        const QTemporaryDir settings;                                                                                  \
        UseTemporarySettings(settings);                                                                                \
        modal::Watch();                                                                                                \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
