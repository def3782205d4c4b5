#include "ui/application.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quarnel"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(error);
    }
    return true; // the error has been dealt with
}

void TApplication::ShowException(const std::exception &error)
{
    QWidget *parent = activeModalWidget();
    if (!parent)
        parent = activeWindow();
    QMessageBox box(QMessageBox::Critical, applicationName(), ErrorText(error), QMessageBox::Ok, parent);
    box.exec();
}

QString TApplication::ErrorText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}
