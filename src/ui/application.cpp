#include "ui/application.h"

#include "stream/ioerror.h"
#include "ui/streamtexts.h"

#include <QFile>
#include <QMessageBox>


TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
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
    } catch (const quarnel::IoError &error) {
        ShowError(ErrorText(error), ErrorFile(error));
    } catch (const std::exception &error) {
        ShowError(ErrorText(error));
    }
    return true; // the error has been dealt with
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

QString TApplication::ErrorText(const quarnel::IoError &error)
{
    QString text = TStreamTexts::Text(error.message());
    if (!text.endsWith(u'.'))
        text += u'.';
    if (error.detail())
        text += u'\n' + TStreamTexts::Text(*error.detail());
    return text;
}

QString TApplication::ErrorText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

QString TApplication::ErrorFile(const quarnel::IoError &error)
{
    return QFile::decodeName(QByteArray::fromStdString(error.path().string()));
}
