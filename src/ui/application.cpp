#include "ui/application.h"

#include "stream/ioerror.h"

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>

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

namespace {

// The messages of the file operations, with their full stop, as the window
// translates them; numbers in them stand as %1, %2.
[[maybe_unused]] const char *const kMessages[] = {
    QT_TRANSLATE_NOOP("TApplication", "File not found."),
    QT_TRANSLATE_NOOP("TApplication", "Invalid filename."),
    QT_TRANSLATE_NOOP("TApplication", "Too many open files."),
    QT_TRANSLATE_NOOP("TApplication", "File access denied."),
    QT_TRANSLATE_NOOP("TApplication", "Read beyond end of file."),
    QT_TRANSLATE_NOOP("TApplication", "Disk full."),
    QT_TRANSLATE_NOOP("TApplication", "I/O error %1."),
    QT_TRANSLATE_NOOP("TApplication", "Invalid frame range."),
    QT_TRANSLATE_NOOP("TApplication", "The joined file would be too large."),
    QT_TRANSLATE_NOOP("TApplication", "Too many frames: %1 (at most %2 are supported)."),
    QT_TRANSLATE_NOOP("TApplication", "No frame starts at byte %1: the file has changed since it was measured, "
                                      "or is damaged there."),
};

} // namespace

QString TApplication::ErrorText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    if (!text.endsWith(u'.'))
        text += u'.';
    if (text.contains(u'%'))
        return tr(text.toUtf8().constData());

    // Looked up with its numbers as %1, %2, ..., which then go back in.
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    QString key;
    QStringList numbers;
    qsizetype end = 0;
    for (const QRegularExpressionMatch &match : number.globalMatch(text)) {
        numbers.append(match.captured());
        key += QStringView(text).mid(end, match.capturedStart() - end);
        key += u'%' + QString::number(numbers.size());
        end = match.capturedEnd();
    }
    key += QStringView(text).mid(end);
    QString translated = tr(key.toUtf8().constData());
    for (const QString &value : std::as_const(numbers))
        translated = translated.arg(value);
    return translated;
}

QString TApplication::ErrorFile(const std::exception &error)
{
    const auto *ioError = dynamic_cast<const quarnel::IoError *>(&error);
    if (!ioError)
        return {};
    return QFile::decodeName(QByteArray::fromStdString(ioError->path().string()));
}
