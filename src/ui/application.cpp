#include "ui/application.h"

#include "stream/ioerror.h"

#include <QFile>
#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quarnel"));
    // The window's settings (the folders its dialogs were last used in) are
    // kept under these names.
    setOrganizationName(QStringLiteral("Quarnel"));
    setOrganizationDomain(QStringLiteral("quarnel.org"));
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
    ShowError(ErrorText(error), ErrorFile(error));
}

void TApplication::ShowError(const QString &text, const QString &fileName)
{
    QWidget *parent = activeModalWidget();
    if (!parent)
        parent = activeWindow();
    QMessageBox box(QMessageBox::Critical, applicationName(), text, QMessageBox::Ok, parent);
    // The message stays as the program words it; the name goes beneath it.
    box.setInformativeText(fileName);
    box.exec();
}

QString TApplication::ErrorText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

QString TApplication::ErrorFile(const std::exception &error)
{
    const auto *ioError = dynamic_cast<const quarnel::IoError *>(&error);
    if (!ioError)
        return {};
    return QFile::decodeName(QByteArray::fromStdString(ioError->path().string()));
}
