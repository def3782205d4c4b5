#include "ui/spinedit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

TSpinEdit::TSpinEdit(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit OnChange(this); });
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
    if (text != lineEdit()->text())
        lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps)
{
    SetValue(Clamped(qint64{Value()} + steps));
}

QValidator::State TSpinEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // A sign and digits; an empty or half-typed text is fine while editing.
    const auto digits = QStringView(input).mid(input.startsWith(u'+') || input.startsWith(u'-') ? 1 : 0);
    const bool onlyDigits = std::all_of(digits.begin(), digits.end(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
    return onlyDigits ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractSpinBox::focusOutEvent(event);
    const int value = Value();
    if (Clamped(value) != value)
        SetValue(value);
}

int TSpinEdit::Clamped(qint64 value) const
{
    if (m_minValue != m_maxValue) {
        if (value < m_minValue)
            value = m_minValue;
        else if (value > m_maxValue)
            value = m_maxValue;
    }
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}
