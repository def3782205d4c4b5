#include "ui/elidedlabel.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QtMath>

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TElidedLabel::SetFullText(const QString &text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    setToolTip(text);
    Elide();
    updateGeometry();
}

QSize TElidedLabel::sizeHint() const
{
    // Rounded up, and a character more: the text must not be elided at the
    // width it asks for, and glyphs of a fallback font (Chinese in a Latin
    // font) may be drawn a few pixels wider than measured.
    const QMargins margins = contentsMargins();
    const int text = qCeil(QFontMetricsF(font()).horizontalAdvance(m_fullText)) + fontMetrics().averageCharWidth();
    return {text + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize TElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide()
{
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(room, 0)));
}
