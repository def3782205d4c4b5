#include "ui/application.h"

#include "stream/ioerror.h"
#include "ui/streamtexts.h"
#include "writing/framecopy.h"

#include <QFile>
#include <QMessageBox>

#include <cerrno>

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

// The window's words for an operating-system error.
QString SystemText(int errnum)
{
    switch (errnum) {
    case ENOENT:
        return TApplication::tr("File not found.");
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return TApplication::tr("Invalid filename.");
    case EMFILE:
    case ENFILE:
        return TApplication::tr("Too many open files.");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return TApplication::tr("File access denied.");
    default:
        return TApplication::tr("I/O error %1.").arg(errnum);
    }
}

// What words gives for error when it is an std::exception, otherwise otherwise.
template <class Words>
QString Worded(const std::exception_ptr &error, Words words, const QString &otherwise)
{
    try {
        if (error)
            std::rethrow_exception(error);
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
        error, [](const std::exception &exception) { return ErrorText(exception); }, tr("Unknown error."));
}

QString TApplication::ErrorFile(const std::exception_ptr &error)
{
    return Worded(
        error, [](const std::exception &exception) { return ErrorFile(exception); }, QString());
}

QString TApplication::ErrorText(const std::exception &error)
{
    const auto *ioError = dynamic_cast<const quarnel::IoError *>(&error);
    using Kind = quarnel::IoErrorKind;
    switch (ioError ? ioError->kind() : Kind::Other) {
    case Kind::System:
        return SystemText(ioError->errnum());
    case Kind::ReadBeyondEnd:
        return tr("Read beyond end of file.");
    case Kind::DiskFull:
        return tr("Disk full.");
    case Kind::TooManyFrames:
        return tr("Too many frames: %1 (at most %2 are supported).").arg(ioError->number()).arg(ioError->limit());
    case Kind::InvalidFrameRange:
        return tr("Invalid frame range.");
    case Kind::NoFrameAt:
        return tr("No frame starts at byte %1: the file has changed since it was measured, or is damaged there.")
            .arg(ioError->number());
    case Kind::PackingChangeAt:
        if (const auto *check = dynamic_cast<const quarnel::FrameCheckError *>(&error)) {
            return tr("The packing changes at byte %1, from %2 to %3: frames of two packings can't be written "
                      "together.")
                .arg(ioError->number())
                .arg(TStreamTexts::PackingText(check->packing()), TStreamTexts::PackingText(check->foundPacking()));
        }
        break;
    case Kind::FrameSizeDiffers:
        if (const auto *check = dynamic_cast<const quarnel::FrameCheckError *>(&error)) {
            return tr("The frame at byte %1 is %2 bytes long, not %3 as measured: the file has changed since it "
                      "was measured.")
                .arg(ioError->number())
                .arg(check->foundSize())
                .arg(check->expectedSize());
        }
        break;
    case Kind::JoinTooLarge:
        return tr("The joined file would be too large.");
    case Kind::SourceChanged:
        return tr("The source file has changed since it was measured. Choose it again.");
    case Kind::UnmeasuredFrames:
        return tr("No frame header was found, so the frames and their cores are unknown.");
    case Kind::DtsCdRate:
        if (ioError->number() == 0)
            return tr("No frame header was found, so the stream's sample rate is unknown: a DTS CD needs a "
                      "44100 Hz stream.");
        return tr("A DTS CD holds 44100 Hz streams only; this one is %1 Hz.").arg(ioError->number());
    case Kind::FrameOverSlot:
        if (ioError->dtsCd())
            return tr("The frame at byte %1 takes %2 bytes, more than its slot of %3 bytes: the bit rate is too "
                      "high for a DTS CD.")
                .arg(ioError->number())
                .arg(ioError->size())
                .arg(ioError->limit());
        return tr("The frame at byte %1 takes %2 bytes, more than its slot of %3 bytes.")
            .arg(ioError->number())
            .arg(ioError->size())
            .arg(ioError->limit());
    case Kind::OddFrameSize:
        return tr("The frame at byte %1 is %2 bytes long, an odd number, which 16-bit little-endian packing "
                  "cannot hold.")
            .arg(ioError->number())
            .arg(ioError->size());
    case Kind::PartIsSource:
        return tr("A part may not replace the stream being split.");
    case Kind::Other:
        break;
    }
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
