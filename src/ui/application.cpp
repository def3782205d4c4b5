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

QString TApplication::Sentence(QString text, bool translated)
{
    // The language's own full stop, once.
    const QString stop = translated ? tr(".", "the full stop that ends an error message") : QStringLiteral(".");
    if (!text.endsWith(stop) && !text.endsWith(u'.'))
        text += stop;
    return text;
}

QString TApplication::ErrorText(const quarnel::IoError &error)
{
    // A message the catalogue does not hold stays in English, with its stop.
    // A text of its own, outside the catalogue, is not translated.
    QString text = Sentence(TStreamTexts::Text(error.message()), error.kind() != quarnel::MessageId::Other);
    // Where a job found a file other than measured, the window measures
    // it again: the next save is right.
    if (error.detail())
        text += u'\n' + TStreamTexts::Text(*error.detail());
    else if (error.isFrameFault())
        text += u'\n' + TStreamTexts::Text({quarnel::MessageId::DetailRemeasured, {}});
    return text;
}

namespace {

// What words gives for error, by its type; otherwise for an error that is
// no std::exception.
template <class Words>
QString Worded(const std::exception_ptr &error, Words words, const QString &otherwise)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const quarnel::IoError &exception) {
        return words(exception);
    } catch (const std::exception &exception) {
        return words(exception);
    } catch (...) {
    }
    return otherwise;
}

} // namespace

QString TApplication::ErrorText(const std::exception_ptr &error)
{
    return Worded(
        error, [](const auto &exception) { return ErrorText(exception); }, tr("Unknown error."));
}

QString TApplication::ErrorFile(const std::exception_ptr &error)
{
    return Worded(
        error,
        [](const auto &exception) {
            if constexpr (std::is_same_v<std::decay_t<decltype(exception)>, quarnel::IoError>)
                return ErrorFile(exception);
            else
                return QString();
        },
        QString());
}

QString TApplication::ErrorText(const std::exception &error)
{
    return Sentence(QString::fromUtf8(error.what()), false);
}

QString TApplication::ErrorFile(const quarnel::IoError &error)
{
    return QFile::decodeName(QByteArray::fromStdString(error.path().string()));
}
