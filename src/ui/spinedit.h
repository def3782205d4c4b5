#pragma once

#include <QAbstractSpinBox>

// An integer edit box with up and down arrows whose value lives in its text.
//
// Unlike QSpinBox it keeps whatever the user types until the focus leaves,
// reports every change of its text (a keystroke or a new value) through
// OnChange and nothing else, reads text that is not a number as MinValue,
// and clamps only while MinValue and MaxValue differ. Setting the bounds
// leaves the text alone.
class TSpinEdit : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    int Value() const;
    void SetValue(int Value);

    int MinValue() const { return m_minValue; }
    void SetMinValue(int Value) { m_minValue = Value; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int Value) { m_maxValue = Value; }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

signals:
    void OnChange(TSpinEdit *Sender);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int Clamped(qint64 value) const;

    int m_minValue = 0;
    int m_maxValue = 0;
};
