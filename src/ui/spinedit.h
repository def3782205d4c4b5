#pragma once

#include <QAbstractSpinBox>

// An integer edit box with up and down arrows whose value lives in its text.
//
// A typed number beyond MinValue or MaxValue is replaced by that bound at
// once; clamping applies only while the two differ. Every change of the
// text (a keystroke or a new value) is reported through OnChange; a value
// that is settled (Enter, the focus leaving after typing, the arrows, the
// wheel, or SetValue changing the text) through OnCommit, so that what
// depends on the value need not follow each keystroke of a number being
// typed. Text that is not a number reads as MinValue. Setting the bounds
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

    // Settles a value being typed, as Enter would; nothing when none is.
    void Commit();

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;

signals:
    void OnChange(TSpinEdit *Sender);
    void OnCommit(TSpinEdit *Sender);

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int Clamped(qint64 value) const;

    int m_minValue = 0;
    int m_maxValue = 0;
    bool m_edited = false; // typed into since the last commit
};
