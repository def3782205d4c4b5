#pragma once

// Helpers the window's source files share; not part of any interface.

#include "stream/handybits.h"
#include "writing/joinentry.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTableWidgetItem>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace formhelpers {

// The status text between jobs, in the language in use.
inline QString ReadyText()
{
    return QCoreApplication::translate("TForm1", "Ready...");
}

// Runs a function when the scope ends, whether normally or by an exception.
template <class Function>
class ScopeExit
{
public:
    explicit ScopeExit(Function function) : m_function(std::move(function)) {}
    ~ScopeExit() { m_function(); }
    ScopeExit(const ScopeExit &) = delete;
    ScopeExit &operator=(const ScopeExit &) = delete;

private:
    Function m_function;
};

inline std::filesystem::path ToPath(const QString &fileName)
{
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
}

// The core's texts are in the file system's encoding, paths among them.
inline QString FromNative(const std::string &text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

inline std::string ToNative(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

inline QString Decimal(std::int64_t value)
{
    return QString::number(value);
}

inline QString TimeCode(double seconds)
{
    return QString::fromStdString(quarnel::FormatTimeCode(seconds));
}

// The join list's columns: a row shows a JoinEntry's texts in this order.
constexpr std::array<std::string quarnel::JoinEntry::*, 7> kJoinColumns{
    &quarnel::JoinEntry::Number,    &quarnel::JoinEntry::Path,         &quarnel::JoinEntry::Size,
    &quarnel::JoinEntry::FrameSize, &quarnel::JoinEntry::Frames,       &quarnel::JoinEntry::DurationText,
    &quarnel::JoinEntry::RepeatCount};
constexpr int kNumberColumn = 0;
constexpr int kPathColumn = 1;
constexpr int kFrameSizeColumn = 3;
constexpr int kRepeatColumn = 6;

// A join list row's number. The rows are ordered by it as a number, so that
// row 10 follows row 9 and not row 1.
class NumberItem : public QTableWidgetItem
{
public:
    bool operator<(const QTableWidgetItem &other) const override
    {
        return text().toLongLong() < other.text().toLongLong();
    }
};

} // namespace formhelpers
