#include "controls/sampleselector.h"

#include "stream/extended.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

namespace {

const QColor Outline(0, 0, 0);
const QColor TrackFill(128, 128, 128);
const QColor FlagFill(255, 255, 0);
const QColor BarFill(255, 0, 0);
const QColor DotColour(255, 255, 255);

// The dotted line under the bar: one pixel on, two off, from its start.
constexpr int DotPeriod = 3;

// The rectangle from (left, top) up to, but not including, (right, bottom).
QRect Bounds(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// left <= x < right and top <= y < bottom: a rectangle of no width holds nothing.
bool Inside(const QRect &rect, QPoint pos)
{
    return rect.left() <= pos.x() && pos.x() < rect.left() + rect.width() && rect.top() <= pos.y()
        && pos.y() < rect.top() + rect.height();
}

int Saturated(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Pixels per frame across the track between the margins. Kept positive and
// finite: an empty stream is scaled as one frame, and a control narrower than
// its margins as a one-pixel track.
double ScaleFor(int width, int samples)
{
    return quarnel::ExtendedQuotient(std::max(width - 2 * TSampleSelector::Margin, 1), std::max(samples, 1));
}

// The pixels of a horizontal or vertical line from `from` to `to`: the start
// point is drawn, the end point is not.
QRect LinePixels(QPoint from, QPoint to)
{
    Q_ASSERT(from.x() == to.x() || from.y() == to.y());
    if (from.y() == to.y()) {
        return to.x() > from.x() ? Bounds(from.x(), from.y(), to.x(), from.y() + 1)
                                 : Bounds(to.x() + 1, from.y(), from.x() + 1, from.y() + 1);
    }
    return to.y() > from.y() ? Bounds(from.x(), from.y(), from.x() + 1, to.y())
                             : Bounds(from.x(), to.y() + 1, from.x() + 1, from.y() + 1);
}

void DrawPolyline(QPainter &painter, const QColor &colour, std::initializer_list<QPoint> points)
{
    for (auto it = points.begin(); it + 1 != points.end(); ++it)
        painter.fillRect(LinePixels(it[0], it[1]), colour);
}

// The outline lies on the rectangle's outermost pixels, the fill inside it.
void DrawRectangle(QPainter &painter, QRect rect, const QColor &outline, const QColor &fill)
{
    // A bar whose end marker stands left of its start marker is drawn as
    // if its corners were swapped.
    if (rect.width() < 0)
        rect = Bounds(rect.left() + rect.width(), rect.top(), rect.left(), rect.bottom() + 1);
    painter.fillRect(rect, outline);
    const QRect inside = rect.adjusted(1, 1, -1, -1);
    if (inside.width() > 0 && inside.height() > 0) // fillRect would flip a negative one
        painter.fillRect(inside, fill);
}

void DrawDottedLine(QPainter &painter, const QColor &colour, QPoint from, QPoint to)
{
    Q_ASSERT(from.y() == to.y());
    const QRect pixels = LinePixels(from, to);
    const int step = to.x() > from.x() ? 1 : -1;
    for (int i = 0; i < pixels.width(); i += DotPeriod)
        painter.fillRect(from.x() + i * step, from.y(), 1, 1, colour);
}

QPoint PixelOf(const QMouseEvent *event)
{
    const QPointF pos = event->position();
    return QPoint(static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y())));
}

} // namespace

TSampleSelector::TSampleSelector(QWidget *parent)
    : QWidget(parent)
    , FMinHandleRect(0, 0, 1, 1)
    , FMaxHandleRect(0, 0, 1, 1)
    , FRangeRect(0, 0, 1, 1)
    , FSamples(1000)
    , FSel_Min(1)
    , FSel_Max(1000)
{
    resize(510, FixedHeight);
    setFocusPolicy(Qt::StrongFocus);
    Rescale();

    setMouseTracking(true); // every move over the control counts, not only drags
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TSampleSelector::sizeHint() const
{
    return QSize(510, FixedHeight);
}

QSize TSampleSelector::minimumSizeHint() const
{
    return QSize(MinimumWidth, FixedHeight);
}

// Frames far outside a zoomed view stand well beyond the control's edges,
// not so far that a rectangle's width overflows.
int TSampleSelector::XOfFrame(int Frame) const
{
    constexpr std::int64_t Far = 1 << 24;
    return static_cast<int>(std::clamp<std::int64_t>(
        quarnel::Trunc(quarnel::Extended(std::int64_t{Frame} - FViewFirst) * FScale) + Margin, -Far, Far));
}

int TSampleSelector::FrameAtX(int X) const
{
    return Saturated(std::int64_t{FViewFirst} + FramesIn(std::int64_t{X} - Margin));
}

int TSampleSelector::ViewFrames() const
{
    return FViewFrames > 0 ? FViewFrames : FSamples;
}

int TSampleSelector::MinViewFrames() const
{
    return std::min(std::max((width() - 2 * Margin) / MaxFramePixels, 1), std::max(FSamples, 1));
}

void TSampleSelector::Rescale()
{
    FScale = ScaleFor(width(), ViewFrames());
    FMinX = XOfFrame(FSel_Min);
    FMaxX = XOfFrame(FSel_Max);
}

void TSampleSelector::SetView(int First, int Frames)
{
    int frames = std::clamp(Frames, MinViewFrames(), std::max(FSamples, 1));
    const int first = frames >= FSamples ? 0 : std::clamp(First, 0, FSamples - frames);
    if (frames >= FSamples)
        frames = 0;
    if (first == FViewFirst && frames == FViewFrames)
        return;
    FViewFirst = first;
    FViewFrames = frames;
    Rescale();
    Paint();
    emit ViewChanged(FViewFirst, ViewFrames());
}

void TSampleSelector::ShowWhole()
{
    SetView(0, FSamples);
}

void TSampleSelector::ZoomAround(int X, int Notches)
{
    // A pixel may hold many frames: with a marker under the pointer, its
    // frame is the one put there, and stays there notch after notch.
    int frame = FrameAtX(X);
    for (const auto &[markerX, markerFrame] : {std::pair{FMinX, FSel_Min}, std::pair{FMaxX, FSel_Max}}) {
        if (std::abs(X - markerX) <= MarkerReach) {
            frame = markerFrame;
            break;
        }
    }
    double frames = ViewFrames();
    for (int i = 0; i < std::abs(Notches); ++i)
        frames = Notches > 0 ? frames * 3 / 4 : std::max(frames * 4 / 3, frames + 1);
    const int count =
        static_cast<int>(std::clamp(std::lround(frames), long{MinViewFrames()}, long{std::max(FSamples, 1)}));
    // The frame at X starts the pixel at X again: as many whole frames before
    // it in the new scale as in the old.
    const double scale = ScaleFor(width(), count);
    const std::int64_t before = quarnel::Trunc(quarnel::Extended(std::int64_t{X} - Margin) / scale);
    SetView(Saturated(std::int64_t{frame} - before), count);
}

void TSampleSelector::ShowFrame(int Frame)
{
    if (!IsZoomed() || (Frame >= FViewFirst && Frame <= FViewFirst + FViewFrames))
        return;
    SetView(Frame - FViewFrames / 2, FViewFrames);
}

int TSampleSelector::FramesIn(std::int64_t Pixels) const
{
    return Saturated(quarnel::Trunc(quarnel::Extended(Pixels) / FScale));
}

void TSampleSelector::SetSamples(int Value)
{
    if (Value == FSamples)
        return;
    FSamples = std::max(Value, 0); // a stream holds no fewer than no frames
    if (FSamples < FSel_Max)
        FSel_Max = FSamples;
    // Sel_Min may now exceed Sel_Max; the next SetSel_Min brings it back.
    // Another stream is shown whole.
    const bool zoomed = IsZoomed();
    FViewFirst = 0;
    FViewFrames = 0;
    Rescale();
    Paint();
    if (zoomed)
        emit ViewChanged(0, FSamples);
    Change();
}

void TSampleSelector::SetSel_Min(int Value)
{
    if (Value == FSel_Min)
        return;
    FSel_Min = std::max(std::min(Value, FSel_Max), 0);
    FMinX = XOfFrame(FSel_Min);
    Paint();
    Change();
}

void TSampleSelector::SetSel_Max(int Value)
{
    if (Value == FSel_Max)
        return;
    FSel_Max = std::min(std::max(Value, FSel_Min), FSamples);
    FMaxX = XOfFrame(FSel_Max);
    Paint();
    Change();
}

// A wider control shows the same range over a longer track; the range
// itself does not change, so nothing is announced.
void TSampleSelector::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Rescale();
    RecordHitRects();
}

void TSampleSelector::Change()
{
    emit OnChange(this);
}

void TSampleSelector::Paint()
{
    EnforceSize();
    RecordHitRects();
    repaint(); // does nothing while the control is hidden
}

void TSampleSelector::EnforceSize()
{
    if (width() < MinimumWidth || height() != FixedHeight)
        resize(std::max(width(), MinimumWidth), FixedHeight);
}

void TSampleSelector::RecordHitRects()
{
    FMinHandleRect = Bounds(FMinX - 9, 31, FMinX, 40);
    FMaxHandleRect = Bounds(FMaxX + 1, 31, FMaxX + 10, 40);
    FRangeRect = Bounds(FMinX, 15, FMaxX + 1, 25);
}

void TSampleSelector::paintEvent(QPaintEvent *)
{
    EnforceSize();
    RecordHitRects();
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
    // The marker that takes the keys, once the control has the focus.
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect((FMaxFocused ? FMaxHandleRect : FMinHandleRect).adjusted(-2, -2, 1, 1));
    }
}

QImage TSampleSelector::Render() const
{
    const int W = width();
    const int H = height();
    QImage image(W, H, QImage::Format_RGB32);
    if (image.isNull())
        return image;

    QPainter painter(&image);
    const QPalette &colours = palette();
    painter.fillRect(image.rect(), colours.color(QPalette::Button));

    DrawPolyline(painter, colours.color(QPalette::Light), {{0, H}, {0, 0}, {W, 0}});
    DrawPolyline(painter, colours.color(QPalette::Dark), {{0, H - 1}, {W - 1, H - 1}, {W - 1, 0}});

    DrawRectangle(painter, Bounds(Margin, 15, W - Margin, 25), Outline, TrackFill);

    DrawPolyline(painter, Outline, {{FMinX, 10}, {FMinX, 40}, {FMinX - 10, 40}, {FMinX - 10, 30}, {FMinX, 30}});
    painter.fillRect(FMinHandleRect, FlagFill);

    DrawPolyline(painter, Outline, {{FMaxX, 10}, {FMaxX, 40}, {FMaxX + 10, 40}, {FMaxX + 10, 30}, {FMaxX, 30}});
    painter.fillRect(FMaxHandleRect, FlagFill);

    DrawRectangle(painter, FRangeRect, Outline, BarFill);
    DrawDottedLine(painter, DotColour, {FMinX, 27}, {FMaxX, 27});
    return image;
}

void TSampleSelector::StartDrag(QPoint Pos)
{
    // Three independent tests: before the first paint all the rectangles are
    // the same, and one press may start all three drags.
    if (Inside(FMinHandleRect, Pos))
        FDraggingMin = true;
    if (Inside(FMaxHandleRect, Pos))
        FDraggingMax = true;
    if (FDraggingMin != FDraggingMax)
        FMaxFocused = FDraggingMax;
    if (Inside(FRangeRect, Pos)) {
        FDraggingRange = true;
        FDragStartMin = FSel_Min;
        FDragStartMax = FSel_Max;
        FDragStartX = Pos.x();
    }
}

void TSampleSelector::DragStep(QPoint Pos)
{
    // The fields are written directly: a drag step announces a change even
    // when nothing moved.
    if (FDraggingMin) {
        const int frame = FrameAtX(Pos.x());
        FSel_Min = std::max(frame > FSel_Max ? FSel_Max : frame, 0);
        FMinX = XOfFrame(FSel_Min);
    }
    if (FDraggingMax) {
        const int frame = FrameAtX(Pos.x());
        FSel_Max = std::min(frame < FSel_Min ? FSel_Min : frame, FSamples);
        FMaxX = XOfFrame(FSel_Max);
    }
    if (FDraggingRange) {
        FDragDelta = FramesIn(std::int64_t{Pos.x()} - FDragStartX);
        // A range that would leave the track stays where it was on this move.
        if (std::int64_t{FDragStartMax} + FDragDelta <= FSamples && std::int64_t{FDragStartMin} + FDragDelta >= 0) {
            FSel_Min = FDragStartMin + FDragDelta;
            FSel_Max = FDragStartMax + FDragDelta;
        }
        FMinX = XOfFrame(FSel_Min);
        FMaxX = XOfFrame(FSel_Max);
    }
    Paint();
    Change();
}

void TSampleSelector::EndDrags()
{
    FDraggingMin = false;
    FDraggingMax = false;
    FDraggingRange = false;
}

void TSampleSelector::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    const QPoint pos = PixelOf(event);
    emit OnMouseDown(this, event->button(), event->modifiers(), pos.x(), pos.y());

    if (event->button() == Qt::LeftButton)
        FClickPressed = true;
    if (event->button() != Qt::RightButton)
        StartDrag(pos);
    if (event->button() == Qt::LeftButton && !FDraggingMin && !FDraggingMax && !FDraggingRange)
        MoveNearerMarker(pos);
    event->accept();
}

bool TSampleSelector::MoveNearerMarker(QPoint Pos)
{
    // A zoomed view's track ends at the margins.
    const int trackLeft = std::max(XOfFrame(0), int{Margin});
    const int trackRight = std::min(XOfFrame(FSamples), width() - Margin);
    if (Pos.y() < 15 || Pos.y() >= 25 || Pos.x() < trackLeft || Pos.x() > trackRight)
        return false;
    const int frame = FrameAtX(Pos.x());
    FMaxFocused = std::abs(Pos.x() - FMaxX) < std::abs(Pos.x() - FMinX);
    if (FMaxFocused)
        SetSel_Max(frame);
    else
        SetSel_Min(frame);
    return true;
}

void TSampleSelector::keyPressEvent(QKeyEvent *event)
{
    const int page = std::max(FSamples / 10, 1);
    // A second, or ten, in whole frames: at least one.
    const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const double seconds = held == Qt::ShiftModifier ? 1.0 : held == Qt::ControlModifier ? 10.0 : 0.0;
    const int arrow = seconds > 0 ? std::max(static_cast<int>(std::lround(seconds * FFramesPerSecond)), 1) : 1;
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        step = -arrow;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        step = arrow;
        break;
    case Qt::Key_PageDown:
        step = -page;
        break;
    case Qt::Key_PageUp:
        step = page;
        break;
    case Qt::Key_Home:
        step = -FSamples;
        break;
    case Qt::Key_End:
        step = FSamples;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Clamped to the track and to the other marker.
    if (FMaxFocused)
        SetSel_Max(static_cast<int>(std::clamp<std::int64_t>(std::int64_t{FSel_Max} + step, FSel_Min, FSamples)));
    else
        SetSel_Min(static_cast<int>(std::clamp<std::int64_t>(std::int64_t{FSel_Min} + step, 0, FSel_Max)));
    // A zoomed view follows the marker the keys move.
    ShowFrame(FMaxFocused ? FSel_Max : FSel_Min);
    event->accept();
}

void TSampleSelector::wheelEvent(QWheelEvent *event)
{
    TurnWheel(static_cast<int>(std::floor(event->position().x())), event->angleDelta().y());
    event->accept();
}

void TSampleSelector::TurnWheel(int X, int Eighths)
{
    // Touchpads send less than a notch at a time.
    FWheelRest += Eighths;
    const int notches = FWheelRest / 120;
    FWheelRest -= notches * 120;
    if (notches != 0)
        ZoomAround(X, notches);
}

bool TSampleSelector::focusNextPrevChild(bool next)
{
    // Tab from the start marker to the end marker, Shift+Tab back; then on.
    if (next == !FMaxFocused) {
        FMaxFocused = next;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void TSampleSelector::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    const QPoint pos = PixelOf(event);
    const bool left = event->button() == Qt::LeftButton;
    if (left && FClickPressed && rect().contains(pos))
        emit OnClick(this);
    if (left)
        FClickPressed = false;
    emit OnMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());

    // Only the left button ends drags, also one the middle button started.
    if (left)
        EndDrags();
    event->accept();
}

void TSampleSelector::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    const QPoint pos = PixelOf(event);
    emit OnMouseMove(this, event->buttons(), event->modifiers(), pos.x(), pos.y());
    DragStep(pos);
    event->accept();
}

void TSampleSelector::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (FOnMouseEnter)
        FOnMouseEnter(this);
}

void TSampleSelector::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (FOnMouseLeave)
        FOnMouseLeave(this);
}
