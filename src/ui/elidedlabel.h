#pragma once

#include <QLabel>

// A one-line label that takes the room its layout gives it and no more: a
// text too long for it ends in "…", and the whole text is its tooltip.
class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget *parent = nullptr);

    QString FullText() const { return m_fullText; }
    void SetFullText(const QString &text);

    // The whole text's width, so that a layout gives it that where it can;
    // it makes do with none.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Elide();

    QString m_fullText;
};
