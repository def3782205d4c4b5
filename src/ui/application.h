#pragma once

#include <QApplication>

#include <exception>

// The application object. Its title is "Quarnel", and it is the top-level
// error handler: an exception that leaves an event routine is shown in an
// error box captioned with the title, and the event loop goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The error box for an exception: its message, with a full stop added
    // when it does not end in one, and the file it concerns beneath.
    void ShowException(const std::exception &error);

    // An error box with text, and fileName on a line of its own beneath
    // when it is not empty.
    static void ShowError(const QString &text, const QString &fileName = {});

    static QString ErrorText(const std::exception &error);
    // The file an IoError names, as the window shows file names; empty for
    // other errors and for an IoError that names none.
    static QString ErrorFile(const std::exception &error);
    // The same for the error a job or a computation ended with; one that is
    // no std::exception is an unknown error.
    static QString ErrorText(const std::exception_ptr &error);
    static QString ErrorFile(const std::exception_ptr &error);
};
