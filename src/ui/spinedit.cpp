#include "ui/spinedit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <utility>

TSpinEdit::TSpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit OnChange(this); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (std::exchange(m_edited, false))
            emit OnCommit(this);
    });
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const int value = lineEdit()->text().toInt(&ok);
    return ok ? value : m_minValue;
}

void TSpinEdit::SetValue(int Value)
{
    const QString text = QString::number(Clamped(Value));
    if (text == lineEdit()->text())
        return;
    lineEdit()->setText(text);
    m_edited = false;
    emit OnCommit(this);
}

void TSpinEdit::Commit()
{
    const int value = Value();
    if (Clamped(value) != value)
        SetValue(value);
    if (std::exchange(m_edited, false))
        emit OnCommit(this);
}

void TSpinEdit::stepBy(int steps)
{
    SetValue(Clamped(qint64{Value()} + steps));
}

QValidator::State TSpinEdit::validate(QString &input, int &pos) const
{
    // A sign and digits; an empty or half-typed text is fine while editing.
    const auto digits = QStringView(input).mid(input.startsWith(u'+') || input.startsWith(u'-') ? 1 : 0);
    const bool onlyDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!onlyDigits)
        return QValidator::Invalid;
    bool ok = false;
    const qint64 value = input.toLongLong(&ok);
    if (ok || digits.size() > 18) {
        // Also a number too long to read, which is beyond any bound.
        const qint64 typed = ok
            ? value
            : (input.startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
        if (const int clamped = Clamped(typed); clamped != typed) {
            input = QString::number(clamped);
            pos = int(input.size());
        }
    }
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    // Bounds set after the typing may leave the text beyond them.
    const int value = Value();
    if (Clamped(value) != value)
        SetValue(value);
    QAbstractSpinBox::focusOutEvent(event);
}

int TSpinEdit::Clamped(qint64 value) const
{
    if (m_minValue != m_maxValue) {
        if (value < m_minValue)
            value = m_minValue;
        else if (value > m_maxValue)
            value = m_maxValue;
    }
    return static_cast<int>(
        std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
