#pragma once

#include <QApplication>

#include "stream/ioerror.h"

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

    // An error box with text, and fileName on a line of its own beneath
    // when it is not empty.
    static void ShowError(const QString &text, const QString &fileName = {});

    // An error's message in the window's words, with a full stop added when
    // it does not end in one, and what explains it on a line beneath.
    static QString ErrorText(const quarnel::IoError &error);
    // A message with the full stop that ends a sentence, where it has none:
    // the window's language's, or for an untranslated text the English one.
    static QString Sentence(QString text, bool translated = true);
    static QString ErrorText(const std::exception &error);
    // The file an error names, as the window shows file names.
    static QString ErrorFile(const quarnel::IoError &error);
    // The same for the error a job or a computation ended with; one that is
    // no std::exception is an unknown error.
    static QString ErrorText(const std::exception_ptr &error);
    static QString ErrorFile(const std::exception_ptr &error);
};
