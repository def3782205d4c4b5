#pragma once

#include <QObject>
#include <QString>

#include <filesystem>

// The window's control of that name and kind; a test can't go on without it.
template <class T>
T *FormChild(const QObject *form, const char *name)
{
    auto *child = form->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

// A path as the window shows it.
inline QString Name(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}
