#include "ui/aboutpictures.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QFont Sized(QFont font, int pixels, bool bold)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A yellow flag hanging from x, pointing left or right like the range
// selector's markers.
void DrawMarker(QPainter &painter, int x, int top, bool pointsLeft)
{
    const int flag = pointsLeft ? -9 : 9;
    painter.setPen(QPen(QColor(255, 220, 0), 1));
    painter.drawLine(x, top, x, top + 30);
    painter.setPen(QPen(Qt::black, 1));
    QPainterPath path;
    path.moveTo(x, top + 20);
    path.lineTo(x + flag, top + 20);
    path.lineTo(x + flag, top + 30);
    path.lineTo(x, top + 30);
    path.closeSubpath();
    painter.fillPath(path, QColor(255, 220, 0));
    painter.drawPath(path);
}

} // namespace

QPixmap DrawStreamPicture(const QFont &font)
{
    QPixmap picture(200, 141);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 141);
    sky.setColorAt(0, QColor(18, 38, 82));
    sky.setColorAt(1, QColor(6, 14, 34));
    painter.fillRect(picture.rect(), sky);

    painter.setPen(Qt::white);
    painter.setFont(Sized(font, 22, true));
    painter.drawText(QRect(12, 6, 180, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarnel"));
    painter.setFont(Sized(font, 12, false));
    painter.setPen(QColor(170, 190, 230));
    painter.drawText(QRect(12, 34, 180, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QCoreApplication::translate("TForm1", "按整帧切割 · 合并"));

    // Twelve frames of one size, each with a bar of "sound" of its own height.
    const int frameWidth = 14;
    const int left = 16;
    const int baseline = 100;
    const int heights[] = {18, 30, 24, 38, 28, 42, 34, 26, 36, 22, 30, 16};
    for (int i = 0; i < 12; ++i) {
        const QRect frame(left + i * frameWidth, 60, frameWidth - 2, 44);
        const bool chosen = i >= 3 && i < 8;
        painter.fillRect(frame, chosen ? QColor(60, 110, 200) : QColor(40, 60, 100));
        painter.fillRect(QRect(frame.left() + 3, baseline - heights[i], frameWidth - 8, heights[i]),
                         chosen ? QColor(150, 210, 255) : QColor(90, 120, 170));
    }

    // The cut: a red bar over the chosen frames, and its two markers.
    const int from = left + 3 * frameWidth;
    const int to = left + 8 * frameWidth - 2;
    painter.fillRect(QRect(from, 108, to - from, 6), QColor(220, 30, 30));
    DrawMarker(painter, from, 104, true);
    DrawMarker(painter, to, 104, false);
    return picture;
}

QPixmap DrawEmblem(const QFont &font)
{
    QPixmap emblem(200, 78);
    emblem.fill(Qt::white);
    QPainter painter(&emblem);
    painter.setRenderHint(QPainter::Antialiasing);

    // A ring of twelve ticks, like frames around a disc.
    const QPointF centre(36, 39);
    painter.setPen(QPen(QColor(18, 38, 82), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(centre);
        painter.rotate(i * 30.0);
        painter.drawLine(QPointF(0, -26), QPointF(0, -18));
        painter.restore();
    }
    painter.setBrush(QColor(220, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, 10, 10);

    painter.setPen(QColor(18, 38, 82));
    painter.setFont(Sized(font, 24, true));
    painter.drawText(QRect(70, 10, 128, 32), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quarnel"));
    painter.setFont(Sized(font, 12, false));
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRect(70, 44, 128, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QCoreApplication::translate("TForm1", "DTS 音频流工具"));
    return emblem;
}
