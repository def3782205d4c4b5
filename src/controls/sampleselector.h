#pragma once

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>

class QImage;

// A horizontal track of Samples frames on which the user picks the range
// Sel_Min..Sel_Max by dragging a start marker, an end marker or the bar
// between them. Frames map to pixels with a 15-pixel margin at each end.
//
// The control redraws at once whenever its state changes, and every mouse
// move over it announces a change, whether or not a drag is in progress.
//
// The track shows a view of the frames: all of them unless zoomed in. The
// wheel zooms the view around the pointer; the range itself stays where it
// is, and markers outside the view stand beyond the control's edges.
class TSampleSelector : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int Samples READ Samples WRITE SetSamples)
    Q_PROPERTY(int Sel_Min READ Sel_Min WRITE SetSel_Min)
    Q_PROPERTY(int Sel_Max READ Sel_Max WRITE SetSel_Max)

public:
    using TNotifyEvent = std::function<void(TSampleSelector *Sender)>;

    // Pixels between the control's edges and the ends of the track.
    static constexpr int Margin = 15;
    static constexpr int MinimumWidth = 100;
    static constexpr int FixedHeight = 45;

    explicit TSampleSelector(QWidget *parent = nullptr);

    int Samples() const { return FSamples; }
    int Sel_Min() const { return FSel_Min; }
    int Sel_Max() const { return FSel_Max; }

    // Each setter does nothing when given the property's current value; the
    // comparison is made before the value is clamped into range.
    void SetSamples(int Value);
    void SetSel_Min(int Value);
    void SetSel_Max(int Value);

    // How many frames play in a second, for the keys that move a marker by
    // seconds; 0 (the default) leaves them a frame.
    double FramesPerSecond() const { return FFramesPerSecond; }
    void SetFramesPerSecond(double Value) { FFramesPerSecond = Value; }

    // The frames the track shows: ViewFrames() from ViewFirst() on.
    int ViewFirst() const { return FViewFirst; }
    int ViewFrames() const;
    bool IsZoomed() const { return FViewFrames > 0; }
    // The fewest frames the view shows: a frame takes at most MaxFramePixels.
    static constexpr int MaxFramePixels = 8;
    int MinViewFrames() const;
    // Shows frames [First, First + Frames), kept within the stream and to at
    // least MinViewFrames(); the whole stream shows it all again.
    void SetView(int First, int Frames);
    void ShowWhole();
    // Zooms in (Notches > 0) or out by a quarter a notch so that the frame
    // at X stays at X, as near as the stream's ends allow; within
    // MarkerReach pixels of a marker, the marker's frame goes to X.
    static constexpr int MarkerReach = 3;
    void ZoomAround(int X, int Notches);
    // The wheel turned by Eighths of a degree over X: ZoomAround it a notch
    // (120) at a time.
    void TurnWheel(int X, int Eighths);
    // Moves the view, zoomed, so that the frame is in it.
    void ShowFrame(int Frame);

    // Not set by default; called after the inherited enter and leave handling.
    void SetOnMouseEnter(TNotifyEvent Handler) { FOnMouseEnter = std::move(Handler); }
    void SetOnMouseLeave(TNotifyEvent Handler) { FOnMouseLeave = std::move(Handler); }

    // Pixels per frame across the track: fixed by the width at each change of
    // Samples, of the view and of the width.
    double Scale() const { return FScale; }
    int MinX() const { return FMinX; }
    int MaxX() const { return FMaxX; }
    int XOfFrame(int Frame) const;
    int FrameAtX(int X) const;

    // The grips and the bar as last painted; (0, 0, 1, 1) before the first paint.
    QRect MinHandleRect() const { return FMinHandleRect; }
    QRect MaxHandleRect() const { return FMaxHandleRect; }
    QRect RangeRect() const { return FRangeRect; }

    bool DraggingMin() const { return FDraggingMin; }
    bool DraggingMax() const { return FDraggingMax; }
    bool DraggingRange() const { return FDraggingRange; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void OnChange(TSampleSelector *Sender);
    void OnClick(TSampleSelector *Sender);
    void OnMouseDown(TSampleSelector *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseUp(TSampleSelector *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void OnMouseMove(TSampleSelector *Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
    // The view now shows frames [First, First + Frames).
    void ViewChanged(int First, int Frames);

protected:
    virtual void Change();

    // Redraws at once. While the control cannot be shown it only brings its
    // size into bounds and records the hit rectangles.
    void Paint();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Left and Right move the focused marker a frame (with Shift a second,
    // with Ctrl ten seconds, at FramesPerSecond), Page Up and Page Down a
    // tenth of the track, Home and End to the track's ends; Tab moves the
    // focus between the markers.
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QImage Render() const;
    int FramesIn(std::int64_t Pixels) const; // whole frames in a distance, toward zero
    void EnforceSize();
    void Rescale();
    void RecordHitRects();
    void StartDrag(QPoint Pos);
    void DragStep(QPoint Pos);
    // A press on the track outside the bar moves the nearer marker there.
    bool MoveNearerMarker(QPoint Pos);
    void EndDrags();

    QRect FMinHandleRect;
    QRect FMaxHandleRect;
    QRect FRangeRect;
    int FDragStartX = 0;
    int FDragStartMin = 0;
    int FDragStartMax = 0;
    double FScale = 0.0;
    int FMinX = 0;
    int FMaxX = 0;
    int FDragDelta = 0;
    int FSamples = 0;
    int FSel_Min = 0;
    int FSel_Max = 0;
    bool FDraggingMin = false;
    bool FDraggingMax = false;
    bool FDraggingRange = false;
    TNotifyEvent FOnMouseEnter;
    TNotifyEvent FOnMouseLeave;
    double FFramesPerSecond = 0.0;
    int FViewFirst = 0;
    int FViewFrames = 0;        // 0: the whole stream
    int FWheelRest = 0;         // eighths of a degree not yet turned into a notch
    bool FMaxFocused = false;   // the end marker, not the start, takes the keys
    bool FClickPressed = false; // a left press inside, for OnClick at the release
};
