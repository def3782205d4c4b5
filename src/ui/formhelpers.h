#pragma once

// Helpers the window's source files share; not part of any interface.

#include "ui/spinedit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QPalette>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QUrl>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace formhelpers {

// The status text between jobs, in the language in use.
inline QString ReadyText()
{
    return QCoreApplication::translate("TForm1", "Ready...");
}

inline std::filesystem::path ToPath(const QString &fileName)
{
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

inline QString Decimal(std::int64_t value)
{
    return QString::number(value);
}

// Where each file dialog was last used, under its object name.
inline QString FolderKey(const QString &dialogName)
{
    return QStringLiteral("Folders/") + dialogName;
}

// The folder the dialog was last used in, the home folder at first or once
// that folder is gone.
inline QString RememberedFolder(const QString &dialogName)
{
    const QString folder = QSettings().value(FolderKey(dialogName)).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

template <class Widget>
Widget *Place(Widget *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

inline QLabel *MakeLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                         Qt::Alignment alignment)
{
    auto *label = Place(new QLabel(text, parent), name, geometry);
    label->setAlignment(alignment);
    return label;
}

// A centred caption in white on grey, as above the trim page's spin edits.
inline QLabel *MakeCaption(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *label = MakeLabel(parent, name, geometry, text, Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

// A field that takes typing looks it; one that shows a figure has the
// window's colour behind its text, so that nobody tries to type there.
inline void SetEditable(QLineEdit *edit, bool editable)
{
    edit->setReadOnly(!editable);
    QPalette colours = edit->palette();
    const QPalette &around = edit->parentWidget()->palette();
    colours.setColor(QPalette::Base, around.color(editable ? QPalette::Base : QPalette::Window));
    edit->setPalette(colours);
}

// Read-only, and looking it, until SetEditable says otherwise.
inline QLineEdit *MakeField(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *edit = Place(new QLineEdit(parent), name, geometry);
    SetEditable(edit, false);
    return edit;
}

inline QPushButton *MakeButton(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
                               bool enabled = true)
{
    auto *button = Place(new QPushButton(text, parent), name, geometry);
    button->setEnabled(enabled);
    return button;
}

inline QGroupBox *MakeGroup(QWidget *parent, const char *name, const QRect &geometry, const QString &title)
{
    return Place(new QGroupBox(title, parent), name, geometry);
}

inline QFrame *MakePanel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *panel = Place(new QFrame(parent), name, geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

inline TSpinEdit *MakeSpinEdit(QWidget *parent, const char *name, const QRect &geometry, int minimum, int maximum,
                               int value)
{
    auto *edit = Place(new TSpinEdit(parent), name, geometry);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    edit->SetValue(value);
    return edit;
}

inline QFileDialog *MakeFileDialog(QWidget *parent, const char *name, const QString &title,
                                   QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode)
{
    auto *dialog = new QFileDialog(parent, title, RememberedFolder(QLatin1String(name)));
    dialog->setObjectName(QLatin1String(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(acceptMode);
    dialog->setFileMode(fileMode);
    dialog->setNameFilters({QCoreApplication::translate("TForm1", "DTS Files (*.dts)"),
                            QCoreApplication::translate("TForm1", "All Files (*)")});
    dialog->setSizeGripEnabled(true);
    // Wide enough for the names, sizes and dates side by side.
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(820, 500);
    return dialog;
}

// The source and target boxes of the trim page: four read-only fields, each
// with its caption to the left.
inline void MakeInfoFields(QGroupBox *group, const std::array<const char *, 4> &labelNames,
                           const std::array<QLineEdit **, 4> &fields, const std::array<const char *, 4> &fieldNames)
{
    // Not static: the texts follow the language in use.
    const QString captions[] = {QCoreApplication::translate("TForm1", "大小(bytes)："),
                                QCoreApplication::translate("TForm1", "样本大小(bytes)："),
                                QCoreApplication::translate("TForm1", "样本："),
                                QCoreApplication::translate("TForm1", "时间：")};
    for (int i = 0; i < 4; ++i) {
        const int top = 24 + 24 * i;
        MakeLabel(group, labelNames[i], QRect(8, top, 105, 21), captions[i], Qt::AlignRight | Qt::AlignVCenter);
        *fields[i] = MakeField(group, fieldNames[i], QRect(120, top, 161, 21));
    }
}

// "900 bytes", "1.2 MB": a size as a person reads it, the same in any locale.
inline QString SizeText(std::int64_t bytes)
{
    if (bytes < 1000)
        return QCoreApplication::translate("TForm1", "%1 bytes").arg(bytes);
    const char *const units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = -1;
    while (value >= 1000 && unit < 3) {
        value /= 1000;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 1), QLatin1String(units[unit]));
}

// Shows a file dialog; once accepted, its folder is remembered for the next
// time it opens, in this run or a later one.
inline bool ExecFileDialog(QFileDialog *dialog)
{
    const int result = dialog->exec();
    // A name typed and taken with Enter leaves its completion list open
    // over the window otherwise, where it takes the next click.
    for (QCompleter *completer : dialog->findChildren<QCompleter *>()) {
        if (completer->popup())
            completer->popup()->hide();
    }
    if (result != QDialog::Accepted)
        return false;
    const QString chosen = dialog->selectedFiles().value(0);
    if (!chosen.isEmpty())
        QSettings().setValue(FolderKey(dialog->objectName()), QFileInfo(chosen).absolutePath());
    return true;
}

// The local files of a drop that may copy them.
inline QStringList DroppedFiles(const QDropEvent *event)
{
    QStringList fileNames;
    if (!(event->possibleActions() & Qt::CopyAction))
        return fileNames;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            fileNames.append(url.toLocalFile());
    }
    return fileNames;
}

} // namespace formhelpers
