/*
 * Exercises the TSampleSelector frame-range control with Qt Test. Data-driven slots feed it frame
 * counts, marker positions, and mouse, key and wheel events, then check Sel_Min and Sel_Max, the
 * pixel mapping, the announced changes, the zoomed view and the painted pixels. Most tests build
 * the 681-pixel-wide selector through TrimSelector. At 10 frames its scale of 65.1 pixels a frame
 * lets every expected x and frame in the tables be worked out by hand. The helpers deliver events
 * with QApplication::sendEvent, so each check runs right after its event without an event loop
 * turn. Probe subclasses the selector to watch the order of painting and announcing.
 */
#include "controls/sampleselector.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// (left, top) up to, but not including, (right, bottom).
QRect Bounds(int left, int top, int right, int bottom)
{
    // QRect takes a width and a height, so the exclusive right and bottom become right - left and
    // bottom - top. For example, Bounds(136, 31, 145, 40) is a 9 by 9 rect whose last pixel is
    // (144, 39).
    return QRect(left, top, right - left, bottom - top);
}

// The trim page's selector: 681 pixels wide, so that at 10 frames frame f
// sits at x 15 + Trunc(f * 65.1): 15, 80, 145, 210, 275, 340, 405, 470, 535,
// 600, 665.
std::unique_ptr<TSampleSelector> TrimSelector(int samples, int first, int last)
{
    auto selector = std::make_unique<TSampleSelector>();
    // 681 - 30 leaves 651 pixels of track starting at x 15, which matches the Scale of 651 /
    // max(samples, 1) that setters checks; at 10 frames that is 65.1.
    selector->resize(681, 45);
    selector->SetSamples(samples);
    selector->SetSel_Min(first);
    selector->SetSel_Max(last);
    return selector;
}

std::unique_ptr<TSampleSelector> ShownTrimSelector(int samples, int first, int last)
{
    auto selector = TrimSelector(samples, first, last);
    selector->show();
    // qFatal stops the whole run because a QVERIFY cannot be used in a function that returns a
    // value; qWaitForWindowExposed returns false when the window is not exposed within its
    // timeout.
    if (!QTest::qWaitForWindowExposed(selector.get()))
        qFatal("the selector was never shown");
    return selector;
}

// A mouse move with no button held, which only mouse tracking delivers.
void Hover(QWidget *widget, QPoint pos)
{
    // The global position is mapped from the same local point. sendEvent delivers the move at
    // once, so a test can read the markers on the very next line.
    QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Counts paints and notes how many had run when each change was announced.
class Probe : public TSampleSelector
{
public:
    // Every paintEvent so far, including those caused by showing the widget.
    int Paints = 0;
    // One entry per Change() call, holding Paints at that moment; consecutive entries one apart
    // mean each change was painted once before the next was announced.
    QList<int> PaintsAtChange;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++Paints;
        // Counts first, then delegates, so the real painting still happens and grabs stay
        // accurate.
        TSampleSelector::paintEvent(event);
    }
    void Change() override
    {
        // Recorded before the base Change runs, so it shows how many paints preceded this change.
        PaintsAtChange.append(Paints);
        TSampleSelector::Change();
    }
};

// Chooses which setter a setters row calls, so one table covers SetSamples, SetSel_Min and
// SetSel_Max.
enum class Setter {
    Samples,
    Min,
    Max
};

} // namespace

// Each private slot is a test function that QTEST_MAIN runs in order; a slot named X_data supplies
// the rows that slot X fetches.
class TestSampleSelector : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void mapping_data();
    void mapping();
    void setters_data();
    void setters();
    void settersPaintBeforeTheyAnnounce();
    void hiddenSelectorKeepsItsHitRects();
    void drags_data();
    void drags();
    void pressesThatStartNothing_data();
    void pressesThatStartNothing();
    void clickOnTheTrackMovesTheNearerMarker();
    void keysMoveTheFocusedMarker();
    void wheelZoomsAroundThePointer_data();
    void wheelZoomsAroundThePointer();
    void zoomedMarkersLandOnTheirFrames();
    void middleButtonDragEndsOnlyAtLeftRelease();
    void everyMoveAnnouncesAChange();
    void inheritedEventsAndCallbacks();
    void pixels_data();
    void pixels();
    void emptyRangeIsOnePixelBar();
    void sizeIsEnforcedAtPaint_data();
    void sizeIsEnforcedAtPaint();
    void widerSelectorSpreadsTheRange();
    void picture();
};

void TestSampleSelector::construction()
{
    TSampleSelector selector;
    // The default 510 pixels leave 480 for the track, and 480 / 1000 frames gives the 0.48 below.
    QCOMPARE(selector.size(), QSize(510, 45));
    QCOMPARE(selector.Samples(), 1000);
    QCOMPARE(selector.Sel_Min(), 1);
    QCOMPARE(selector.Sel_Max(), 1000);
    QCOMPARE(selector.Scale(), 0.48);
    // 1000 * 0.48 falls just short of 480 in extended precision.
    QCOMPARE(selector.MinX(), 15);
    QCOMPARE(selector.MaxX(), 494);
    // Before any setter runs, all three rects are the 1 by 1 placeholder.
    // hiddenSelectorKeepsItsHitRects shows that the setters fill them in without a paint.
    QCOMPARE(selector.MinHandleRect(), QRect(0, 0, 1, 1));
    QCOMPARE(selector.MaxHandleRect(), QRect(0, 0, 1, 1));
    QCOMPARE(selector.RangeRect(), QRect(0, 0, 1, 1));
    QVERIFY(!selector.DraggingMin() && !selector.DraggingMax() && !selector.DraggingRange());
    // Tracking is on, so buttonless moves reach the control; Hover and the middle-button test
    // depend on it.
    QVERIFY(selector.hasMouseTracking());
}

void TestSampleSelector::mapping_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("frameAtX");
    QTest::addColumn<int>("frameAtNextX");

    // A marker's pixel lies just left of its frame's exact position, so the
    // frame read back there is one less, except at 0.
    QTest::newRow("frame 0") << 0 << 15 << 0 << 0;
    // 15 + Trunc(65.1) = 80. Reading back, (80 - 15) / 65.1 ≈ 0.998 truncates to 0, while 66 /
    // 65.1 ≈ 1.01 at x 81 gives 1.
    QTest::newRow("frame 1") << 1 << 80 << 0 << 1;
    // 10 * 65.1 comes out just under 651 in doubles, so the marker lands on 665. FrameAtX(665) is
    // 650 / 65.1 ≈ 9.98, which truncates to 9, and 666 gives 10.
    QTest::newRow("frame 10, just short of 666") << 10 << 665 << 9 << 10;
}

void TestSampleSelector::mapping()
{
    QFETCH(int, frame);
    QFETCH(int, x);
    QFETCH(int, frameAtX);
    QFETCH(int, frameAtNextX);

    TSampleSelector selector;
    selector.resize(681, 45);
    QSignalSpy changes(&selector, &TSampleSelector::OnChange);
    selector.SetSamples(10);
    // Going from the default 1000 samples to 10 announces exactly once.
    QCOMPARE(changes.count(), 1);
    // 651 track pixels over 10 frames.
    QCOMPARE(selector.Scale(), 65.1);
    QCOMPARE(selector.XOfFrame(frame), x);
    QCOMPARE(selector.FrameAtX(x), frameAtX);
    QCOMPARE(selector.FrameAtX(x + 1), frameAtNextX);
    // Toward zero, not down: the pixel left of the track is still frame 0.
    QCOMPARE(selector.FrameAtX(14), 0);
}

void TestSampleSelector::setters_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<Setter>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("selMin");
    QTest::addColumn<int>("selMax");
    QTest::addColumn<bool>("announced");

    // All start at 10 frames.
    QTest::newRow("min") << 2 << 8 << Setter::Min << 5 << 10 << 5 << 8 << true;
    // A min above max is held down to max, 8, rather than refused, and it still announces.
    QTest::newRow("min above max") << 2 << 8 << Setter::Min << 9 << 10 << 8 << 8 << true;
    // A negative min becomes 0.
    QTest::newRow("min negative") << 2 << 8 << Setter::Min << -5 << 10 << 0 << 8 << true;
    // Clamping leaves the stored 0 unchanged, yet the row expects an announcement because the
    // requested -5 differs from 0.
    QTest::newRow("min -5 at 0 is no equal value") << 0 << 8 << Setter::Min << -5 << 10 << 0 << 8 << true;
    QTest::newRow("min unchanged") << 2 << 8 << Setter::Min << 2 << 10 << 2 << 8 << false;
    QTest::newRow("max") << 2 << 8 << Setter::Max << 9 << 10 << 2 << 9 << true;
    // Max is held to the sample count, 10.
    QTest::newRow("max above samples") << 2 << 8 << Setter::Max << 11 << 10 << 2 << 10 << true;
    QTest::newRow("max 20 at 10 is no equal value") << 2 << 10 << Setter::Max << 20 << 10 << 2 << 10 << true;
    // A max below min is raised to min, 2.
    QTest::newRow("max below min") << 2 << 8 << Setter::Max << 1 << 10 << 2 << 2 << true;
    QTest::newRow("max unchanged") << 2 << 8 << Setter::Max << 8 << 10 << 2 << 8 << false;
    QTest::newRow("samples grow") << 2 << 8 << Setter::Samples << 20 << 20 << 2 << 8 << true;
    // Shrinking to 5 brings max down to 5, while the expected min stays at 8.
    QTest::newRow("samples shrink below min") << 8 << 10 << Setter::Samples << 5 << 5 << 8 << 5 << true;
    QTest::newRow("samples unchanged") << 2 << 8 << Setter::Samples << 10 << 10 << 2 << 8 << false;
    // With no samples max becomes 0, and the scale is 651 / max(0, 1) = 651.
    QTest::newRow("samples 0") << 2 << 8 << Setter::Samples << 0 << 0 << 2 << 0 << true;
    // A negative count is stored as 0, just like an explicit 0.
    QTest::newRow("samples negative") << 2 << 8 << Setter::Samples << -5 << 0 << 2 << 0 << true;
}

void TestSampleSelector::setters()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(Setter, setter);
    QFETCH(int, value);
    QFETCH(int, samples);
    QFETCH(int, selMin);
    QFETCH(int, selMax);
    QFETCH(bool, announced);

    // Each row starts from the same 10-frame, 681-pixel selector with its own first and last.
    auto selector = TrimSelector(10, first, last);
    QSignalSpy changes(selector.get(), &TSampleSelector::OnChange);
    switch (setter) {
    case Setter::Samples:
        selector->SetSamples(value);
        break;
    case Setter::Min:
        selector->SetSel_Min(value);
        break;
    case Setter::Max:
        selector->SetSel_Max(value);
        break;
    }

    QCOMPARE(selector->Samples(), samples);
    QCOMPARE(selector->Sel_Min(), selMin);
    QCOMPARE(selector->Sel_Max(), selMax);
    // A setter given the value already stored announces nothing.
    QCOMPARE(changes.count(), announced ? 1 : 0);
    if (announced)
        QCOMPARE(changes.first().first().value<TSampleSelector *>(), selector.get());

    // The scale stays positive and finite even for an empty stream, which
    // is scaled as a single frame.
    const double scale = selector->Scale();
    QVERIFY(std::isfinite(scale) && scale > 0);
    QCOMPARE(scale, 651.0 / std::max(samples, 1));
    // After any setter, each marker's pixel is the one its frame maps to.
    QCOMPARE(selector->MinX(), selector->XOfFrame(selMin));
    QCOMPARE(selector->MaxX(), selector->XOfFrame(selMax));
}

void TestSampleSelector::settersPaintBeforeTheyAnnounce()
{
    Probe probe;
    probe.resize(681, 45);
    probe.show();
    QVERIFY(QTest::qWaitForWindowExposed(&probe));
    // Paints from showing are taken as the base, so only the setters' and the hover's paints
    // count.
    const int shown = probe.Paints;
    probe.SetSamples(10);
    probe.SetSel_Min(3);
    probe.SetSel_Max(7);
    // Repeating 7 neither paints nor announces. That is why five calls give only four entries.
    probe.SetSel_Max(7);
    // A buttonless move announces too (see everyMoveAnnouncesAChange), which gives the fourth
    // entry.
    Hover(&probe, {100, 5});

    // Each change is painted before it is announced, without waiting for
    // the event loop.
    QCOMPARE(probe.PaintsAtChange, QList<int>({shown + 1, shown + 2, shown + 3, shown + 4}));
}

void TestSampleSelector::hiddenSelectorKeepsItsHitRects()
{
    // Never shown, yet the grips follow the markers: hit tests rely on them.
    auto selector = TrimSelector(10, 2, 8);
    QVERIFY(!selector->isVisible());
    // Frame 2 sits at x 145. The start grip is the 9 by 9 square ending just left of it, on rows
    // 31 to 39.
    QCOMPARE(selector->MinHandleRect(), Bounds(136, 31, 145, 40));
    // The end grip begins just right of the end marker at 535.
    QCOMPARE(selector->MaxHandleRect(), Bounds(536, 31, 545, 40));
    // The bar covers MinX through MaxX inclusive, on rows 15 to 24.
    QCOMPARE(selector->RangeRect(), Bounds(145, 15, 536, 25));

    // (140, 35) lies inside the start grip, so this press starts a drag even though the widget was
    // never shown.
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, {140, 35});
    QTest::mouseMove(selector.get(), {280, 35});
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, {280, 35});
    // (280 - 15) / 65.1 ≈ 4.07, which truncates to frame 4.
    QCOMPARE(selector->Sel_Min(), 4);
    // 15 + Trunc(4 * 65.1) = 275, and the grip moved with the marker.
    QCOMPARE(selector->MinHandleRect(), Bounds(266, 31, 275, 40));
}

void TestSampleSelector::drags_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<int>>("moves"); // x positions, at the press's y
    QTest::addColumn<int>("selMin");
    QTest::addColumn<int>("selMax");

    // The range starts at 2..8: start marker at x 145, end marker at x 535.
    const QPoint startGrip(140, 35);
    const QPoint endGrip(540, 35);
    // Row 20 is inside the bar's rows, and x 300 is between the markers.
    const QPoint bar(300, 20);

    QTest::newRow("start marker") << startGrip << QList<int>{280} << 4 << 8;
    // (14 - 15) / 65.1 truncates toward zero, giving frame 0.
    QTest::newRow("start marker to the left end") << startGrip << QList<int>{14} << 0 << 8;
    // Frames below 0 are held at 0.
    QTest::newRow("start marker far left") << startGrip << QList<int>{-100} << 0 << 8;
    // (650 - 15) / 65.1 ≈ 9.75 gives 9, which is held at the end marker's 8.
    QTest::newRow("start marker past the end marker") << startGrip << QList<int>{650} << 8 << 8;
    // (400 - 15) / 65.1 ≈ 5.91 gives 5.
    QTest::newRow("end marker") << endGrip << QList<int>{400} << 2 << 5;
    QTest::newRow("end marker to the right end") << endGrip << QList<int>{666} << 2 << 10;
    QTest::newRow("end marker far right") << endGrip << QList<int>{900} << 2 << 10;
    // (20 - 15) / 65.1 gives 0, which is held at the start marker's 2.
    QTest::newRow("end marker past the start marker") << endGrip << QList<int>{20} << 2 << 2;
    // The range rows fit a shift of Trunc((x - 300) / 65.1) frames measured from the press. Here
    // 130 / 65.1 ≈ 1.997 gives 1, so 2..8 becomes 3..9.
    QTest::newRow("range") << bar << QList<int>{430} << 3 << 9;
    QTest::newRow("range and back") << bar << QList<int>{430, 300} << 2 << 8;
    // 131 / 65.1 ≈ 2.01 gives 2, just enough to put the end on 10.
    QTest::newRow("range to the right end") << bar << QList<int>{431} << 4 << 10;
    // One frame to spare on the right, then a move that would pass the end:
    // the range stays where the last move left it rather than at the end.
    QTest::newRow("range does not stick to the right end") << bar << QList<int>{430, 500} << 3 << 9;
    // -130 gives -1, so 1..7. Then -200 gives -3, which would start at -1, so it is refused.
    QTest::newRow("range does not stick to the left end") << bar << QList<int>{170, 100} << 1 << 7;
    // -800 / 65.1 ≈ -12.3 is far past the start, so the range does not move at all.
    QTest::newRow("range outside the control") << bar << QList<int>{-500} << 2 << 8;
}

void TestSampleSelector::drags()
{
    QFETCH(QPoint, press);
    QFETCH(QList<int>, moves);
    QFETCH(int, selMin);
    QFETCH(int, selMax);

    auto selector = ShownTrimSelector(10, 2, 8);
    QSignalSpy changes(selector.get(), &TSampleSelector::OnChange);
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, press);
    // A press only starts a drag; nothing is announced until the mouse moves.
    QCOMPARE(changes.count(), 0);
    QVERIFY(selector->DraggingMin() || selector->DraggingMax() || selector->DraggingRange());

    for (int x : moves)
        QTest::mouseMove(selector.get(), {x, press.y()});
    // Each move announces once, including moves that were refused and left the range as it was.
    QCOMPARE(changes.count(), moves.size());
    QCOMPARE(selector->Sel_Min(), selMin);
    QCOMPARE(selector->Sel_Max(), selMax);
    QCOMPARE(selector->MinX(), selector->XOfFrame(selMin));
    QCOMPARE(selector->MaxX(), selector->XOfFrame(selMax));
    // RangeRect's exclusive right edge is MaxX + 1.
    QCOMPARE(selector->RangeRect(), Bounds(selector->MinX(), 15, selector->MaxX() + 1, 25));

    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, {moves.last(), press.y()});
    QVERIFY(!selector->DraggingMin() && !selector->DraggingMax() && !selector->DraggingRange());
    // A buttonless move 200 pixels on after the release must move nothing, which shows the drag
    // has ended.
    Hover(selector.get(), {moves.first() + 200, press.y()});
    QCOMPARE(selector->Sel_Min(), selMin);
    QCOMPARE(selector->Sel_Max(), selMax);
}

void TestSampleSelector::pressesThatStartNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("press");

    // The right button starts no drag, even on a grip or the bar.
    QTest::newRow("right button on the start grip") << Qt::RightButton << QPoint(140, 35);
    QTest::newRow("right button on the end grip") << Qt::RightButton << QPoint(540, 35);
    QTest::newRow("right button on the bar") << Qt::RightButton << QPoint(300, 20);
    // x 135 is painted as the start flag's outline (see pixels), but the grip's hit rect begins at
    // 136.
    QTest::newRow("left of the start grip") << Qt::LeftButton << QPoint(135, 35);
    // x 545 is the end flag's outline, but the end grip's hit rect stops at 544.
    QTest::newRow("right of the end grip") << Qt::LeftButton << QPoint(545, 35);
    // Row 25 is just below the bar's rows 15 to 24. The middle button, which can start drags,
    // misses here too.
    QTest::newRow("below the bar") << Qt::MiddleButton << QPoint(300, 25);
}

void TestSampleSelector::pressesThatStartNothing()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, press);

    auto selector = ShownTrimSelector(10, 2, 8);
    QTest::mousePress(selector.get(), button, {}, press);
    QVERIFY(!selector->DraggingMin() && !selector->DraggingMax() && !selector->DraggingRange());
    // 140 pixels is about two frames, so a drag that had begun would show in the markers.
    QTest::mouseMove(selector.get(), {press.x() + 140, press.y()});
    QTest::mouseRelease(selector.get(), button, {}, {press.x() + 140, press.y()});
    QCOMPARE(selector->Sel_Min(), 2);
    QCOMPARE(selector->Sel_Max(), 8);
}

void TestSampleSelector::middleButtonDragEndsOnlyAtLeftRelease()
{
    auto selector = ShownTrimSelector(10, 2, 8);
    QTest::mousePress(selector.get(), Qt::MiddleButton, {}, {140, 35});
    // A middle press on the start grip does start a drag.
    QVERIFY(selector->DraggingMin());
    QTest::mouseMove(selector.get(), {280, 35});
    // (280 - 15) / 65.1 gives 4, the same as with the left button.
    QCOMPARE(selector->Sel_Min(), 4);

    QTest::mouseRelease(selector.get(), Qt::MiddleButton, {}, {280, 35});
    // Releasing the middle button leaves the drag running.
    QVERIFY(selector->DraggingMin());
    Hover(selector.get(), {345, 5});
    // Even with no button held, the drag still follows: (345 - 15) / 65.1 ≈ 5.07 gives 5.
    QCOMPARE(selector->Sel_Min(), 5);

    // A left press where nothing is hit, then its release, ends the drag.
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, {345, 5});
    QVERIFY(selector->DraggingMin());
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, {345, 5});
    QVERIFY(!selector->DraggingMin());
    // x 410 would be frame 6, so a min still at 5 shows the drag is over.
    Hover(selector.get(), {410, 5});
    QCOMPARE(selector->Sel_Min(), 5);
}

void TestSampleSelector::everyMoveAnnouncesAChange()
{
    auto selector = ShownTrimSelector(10, 2, 8);
    QSignalSpy changes(selector.get(), &TSampleSelector::OnChange);
    Hover(selector.get(), {300, 20});
    Hover(selector.get(), {300, 20});
    // Two identical hovers over the bar announce twice, although neither marker moves.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(selector->Sel_Min(), 2);
    QCOMPARE(selector->Sel_Max(), 8);
}

void TestSampleSelector::inheritedEventsAndCallbacks()
{
    auto selector = ShownTrimSelector(10, 2, 8);
    QStringList heard;
    connect(selector.get(), &TSampleSelector::OnMouseDown, this,
            [&](TSampleSelector *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                // Qt::LeftButton is 1 and Qt::RightButton is 2 in these strings.
                heard << QStringLiteral("down %1 %2,%3").arg(int(button)).arg(x).arg(y);
            });
    connect(selector.get(), &TSampleSelector::OnMouseUp, this,
            [&](TSampleSelector *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                heard << QStringLiteral("up %1 %2,%3").arg(int(button)).arg(x).arg(y);
            });
    connect(selector.get(), &TSampleSelector::OnMouseMove, this,
            [&](TSampleSelector *, Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
                heard << QStringLiteral("move %1 %2,%3").arg(int(buttons)).arg(x).arg(y);
            });
    connect(selector.get(), &TSampleSelector::OnClick, this,
            [&](TSampleSelector *) { heard << QStringLiteral("click"); });
    connect(selector.get(), &TSampleSelector::OnChange, this,
            [&](TSampleSelector *sender) { heard << QStringLiteral("change %1").arg(sender->Sel_Min()); });
    // Enter and leave come through callbacks set on the selector, not through signals.
    selector->SetOnMouseEnter([&](TSampleSelector *) { heard << QStringLiteral("enter"); });
    selector->SetOnMouseLeave([&](TSampleSelector *) { heard << QStringLiteral("leave"); });

    // Local, scene and global positions all lie on the start grip.
    QEnterEvent enter(QPointF(140, 35), QPointF(140, 35), QPointF(140, 35));
    QApplication::sendEvent(selector.get(), &enter);
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, {140, 35});
    QTest::mouseMove(selector.get(), {280, 35});
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, {280, 35});
    QTest::mousePress(selector.get(), Qt::RightButton, {}, {280, 35});
    QTest::mouseRelease(selector.get(), Qt::RightButton, {}, {280, 35});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(selector.get(), &leave);

    // The move is heard before the change it causes, the click comes before the left release, and
    // the right button's press and release give no click.
    QCOMPARE(heard,
             QStringList({"enter", "down 1 140,35", "move 1 280,35", "change 4", "click", "up 1 280,35",
                          "down 2 280,35", "up 2 280,35", "leave"}));
}

void TestSampleSelector::pixels_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");

    // A throwaway selector supplies the palette, so the expected face, light and dark colours
    // match the style in use.
    const QPalette colours = TSampleSelector().palette();
    const QColor face = colours.color(QPalette::Button);
    const QColor light = colours.color(QPalette::Light);
    const QColor dark = colours.color(QPalette::Dark);
    // These colours are fixed and do not come from the palette.
    const QColor black(0, 0, 0), grey(128, 128, 128), yellow(255, 255, 0), red(255, 0, 0), white(255, 255, 255);

    // 681 wide, range 2..8: start marker at x 145, end marker at x 535.
    QTest::newRow("background") << QPoint(5, 5) << face;
    // The top and left edges are light, the bottom and right dark. The corners show that (680, 0)
    // takes the light edge and (0, 44) the dark one.
    QTest::newRow("bevel top") << QPoint(300, 0) << light;
    QTest::newRow("bevel top right corner") << QPoint(680, 0) << light;
    QTest::newRow("bevel left") << QPoint(0, 30) << light;
    QTest::newRow("bevel bottom left corner") << QPoint(0, 44) << dark;
    QTest::newRow("bevel bottom") << QPoint(300, 44) << dark;
    QTest::newRow("bevel right") << QPoint(680, 30) << dark;
    QTest::newRow("bevel bottom right corner") << QPoint(680, 44) << dark;

    // The track's black outline spans x 15 to 665 on rows 15 to 24, with grey inside.
    QTest::newRow("track outline left") << QPoint(15, 20) << black;
    QTest::newRow("track outline top") << QPoint(100, 15) << black;
    QTest::newRow("track outline bottom") << QPoint(100, 24) << black;
    QTest::newRow("track outline right") << QPoint(665, 20) << black;
    QTest::newRow("right of the track") << QPoint(666, 20) << face;
    QTest::newRow("below the track") << QPoint(100, 25) << face;
    QTest::newRow("track fill left") << QPoint(16, 16) << grey;
    QTest::newRow("track fill right") << QPoint(664, 23) << grey;

    // The bar's left and right outline columns are the markers' x, 145 and 535, with red fill
    // between.
    QTest::newRow("bar outline left") << QPoint(145, 20) << black;
    QTest::newRow("bar outline right") << QPoint(535, 20) << black;
    QTest::newRow("bar outline top") << QPoint(300, 15) << black;
    QTest::newRow("bar fill left") << QPoint(146, 16) << red;
    QTest::newRow("bar fill right") << QPoint(534, 23) << red;
    QTest::newRow("track right of the bar") << QPoint(536, 20) << grey;

    // Each marker is a black vertical line from row 10 down to row 40.
    QTest::newRow("start marker top") << QPoint(145, 10) << black;
    QTest::newRow("above the start marker") << QPoint(145, 9) << face;
    QTest::newRow("start marker bottom corner") << QPoint(145, 40) << black;
    // The start flag is a black-outlined square from x 135 to 145 on rows 30 to 40, filled yellow
    // inside.
    QTest::newRow("start flag top") << QPoint(140, 30) << black;
    QTest::newRow("start flag outer edge") << QPoint(135, 35) << black;
    QTest::newRow("start flag outer corner") << QPoint(135, 40) << black;
    QTest::newRow("start flag top corner") << QPoint(135, 30) << black;
    QTest::newRow("start flag fill") << QPoint(136, 31) << yellow;
    QTest::newRow("start flag fill corner") << QPoint(144, 39) << yellow;
    QTest::newRow("left of the start flag") << QPoint(134, 35) << face;
    QTest::newRow("below the start flag") << QPoint(140, 41) << face;

    // The end flag mirrors it from x 535 to 545.
    QTest::newRow("end marker top") << QPoint(535, 10) << black;
    QTest::newRow("end flag outer edge") << QPoint(545, 35) << black;
    QTest::newRow("end flag outer corner") << QPoint(545, 40) << black;
    QTest::newRow("end flag top corner") << QPoint(545, 30) << black;
    QTest::newRow("end flag fill") << QPoint(536, 31) << yellow;
    QTest::newRow("end flag fill corner") << QPoint(544, 39) << yellow;
    QTest::newRow("right of the end flag") << QPoint(546, 35) << face;

    // Row 27 has white dots every third pixel from the start marker: 145, 148, up to 532 = 145 +
    // 129 * 3. The next, 535, is drawn black as the end marker.
    QTest::newRow("first dot, on the start marker") << QPoint(145, 27) << white;
    QTest::newRow("gap") << QPoint(146, 27) << face;
    QTest::newRow("gap 2") << QPoint(147, 27) << face;
    QTest::newRow("second dot") << QPoint(148, 27) << white;
    QTest::newRow("last dot") << QPoint(532, 27) << white;
    QTest::newRow("no dot on the end marker") << QPoint(535, 27) << black;
    QTest::newRow("no dot right of the range") << QPoint(538, 27) << face;
}

void TestSampleSelector::pixels()
{
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);

    auto selector = ShownTrimSelector(10, 2, 8);
    // grab renders the shown widget into a pixmap at its current size.
    const QImage image = selector->grab().toImage();
    QCOMPARE(image.size(), QSize(681, 45));
    // A QColor built from a QRgb is opaque, and rgb() drops alpha, so only red, green and blue are
    // compared.
    QCOMPARE(QColor(image.pixel(pixel)), QColor(colour.rgb()));
}

void TestSampleSelector::emptyRangeIsOnePixelBar()
{
    auto selector = ShownTrimSelector(10, 5, 5);
    // 15 + Trunc(5 * 65.1) = 15 + 325 = 340, for both markers.
    QCOMPARE(selector->MinX(), 340);
    QCOMPARE(selector->MaxX(), 340);
    // The bar shrinks to the single column at 340.
    QCOMPARE(selector->RangeRect(), Bounds(340, 15, 341, 25));

    const QImage image = selector->grab().toImage();
    // Both flags hang from one black line, which is all that is left of the bar.
    for (int y = 10; y <= 40; ++y)
        QCOMPARE(image.pixelColor(340, y), QColor(0, 0, 0));
    // Grey track lies on both sides of the shared line.
    QCOMPARE(image.pixelColor(339, 20), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(341, 20), QColor(128, 128, 128));
    // The start flag spans x 330 to 340 and the end flag 340 to 350, so each has yellow fill 5
    // pixels out.
    QCOMPARE(image.pixelColor(335, 35), QColor(255, 255, 0));
    QCOMPARE(image.pixelColor(345, 35), QColor(255, 255, 0));
    // With no inner bar left, no red should appear anywhere in the image.
    for (int y = 0; y < image.height(); ++y) {
        // Columns 0 and 680 are skipped in the dot check below because the bevel there may be
        // white.
        for (int x = 0; x < image.width(); ++x)
            QVERIFY2(image.pixelColor(x, y) != QColor(255, 0, 0),
                     qPrintable(QStringLiteral("red at (%1, %2)").arg(x).arg(y)));
    }
    // Nor is there a dotted line (only the bevel is white there).
    for (int x = 1; x < image.width() - 1; ++x)
        QVERIFY2(image.pixelColor(x, 27) != QColor(255, 255, 255),
                 qPrintable(QStringLiteral("white at (%1, 27)").arg(x)));
}

void TestSampleSelector::sizeIsEnforcedAtPaint_data()
{
    QTest::addColumn<QSize>("placed");
    QTest::addColumn<QSize>("painted");

    // Narrower than 100 is widened to 100, and the height becomes 45 whatever was asked for.
    QTest::newRow("narrow and tall") << QSize(80, 60) << QSize(100, 45);
    QTest::newRow("flat") << QSize(681, 30) << QSize(681, 45);
    QTest::newRow("just wide enough") << QSize(100, 45) << QSize(100, 45);
}

void TestSampleSelector::sizeIsEnforcedAtPaint()
{
    QFETCH(QSize, placed);
    QFETCH(QSize, painted);

    TSampleSelector selector;
    selector.resize(placed);
    QCOMPARE(selector.size(), placed); // not before it paints
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    // Showing paints the widget, and painting applies the size.
    QCOMPARE(selector.size(), painted);

    // Frames 0..5 leave the end of the track in sight.
    selector.SetSamples(10);
    // A max of 5 keeps the bar well short of the track's right end, so the outline there can be
    // checked.
    selector.SetSel_Max(5);
    QCOMPARE(selector.size(), painted);
    const QImage image = selector.grab().toImage();
    QCOMPARE(image.size(), painted);
    const QPalette colours = selector.palette();
    // The track's right outline sits 16 pixels in from the widget's right edge: 681 - 16 = 665, as
    // in pixels.
    const int trackEnd = painted.width() - 16;
    QCOMPARE(image.pixelColor(trackEnd, 20), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(trackEnd - 1, 20), QColor(128, 128, 128));
    // Past the track's right end comes the palette's face colour.
    QCOMPARE(image.pixel(trackEnd + 1, 20), colours.color(QPalette::Button).rgb());
    QCOMPARE(image.pixel(painted.width() - 1, painted.height() - 1), colours.color(QPalette::Dark).rgb());
}

void TestSampleSelector::widerSelectorSpreadsTheRange()
{
    // Frames 2..8 of 10 on the trim page's selector, shown, then 300 pixels
    // wider: the same frames over the longer track, and nothing announced.
    auto selector = ShownTrimSelector(10, 2, 8);
    // The spy starts after showing, so only what the resize announces is counted.
    QSignalSpy changes(selector.get(), &TSampleSelector::OnChange);
    selector->resize(981, 45);
    // (981 - 30) / 10 = 95.1.
    QCOMPARE(selector->Scale(), 95.1);
    QCOMPARE(selector->Sel_Min(), 2);
    QCOMPARE(selector->Sel_Max(), 8);
    // 2 * 95.1 = 190.2 truncates to 190, and 8 * 95.1 = 760.8 truncates to 760.
    QCOMPARE(selector->MinX(), 15 + 190);
    QCOMPARE(selector->MaxX(), 15 + 760);
    // 776 is MaxX + 1, the exclusive right edge.
    QCOMPARE(selector->RangeRect(), Bounds(205, 15, 776, 25));
    // A resize moves pixels, not frames, so nothing is announced.
    QCOMPARE(changes.count(), 0);

    // Narrower again, the frames are where they were at first.
    selector->resize(681, 45);
    // Back at 681 the markers map to 145 and 535 again, so no frame was lost in the round trip.
    QCOMPARE(selector->MinX(), 145);
    QCOMPARE(selector->MaxX(), 535);
}

void TestSampleSelector::picture()
{
    // QUARNEL_PICTURES names a directory for a picture of the control as the
    // trim page shows it; scripts/pictures sets it.
    const QString directory = qEnvironmentVariable("QUARNEL_PICTURES");
    if (directory.isEmpty())
        QSKIP("QUARNEL_PICTURES is not set");

    auto selector = ShownTrimSelector(1873, 412, 1390);
    const QString file = QDir(directory).filePath(QStringLiteral("selector.png"));
    // mkpath creates any missing parent directories and also succeeds when the directory already
    // exists.
    QVERIFY(QDir().mkpath(directory));
    // save picks the image format from the .png suffix.
    QVERIFY(selector->grab().save(file));
}

// A left press on the track beside the bar moves the marker nearer to it
// there, and that marker then takes the keys.
void TestSampleSelector::clickOnTheTrackMovesTheNearerMarker()
{
    // On 10 frames from 2 to 8, the bar spans x 145 to 535 on the track's row 20.
    auto selector = ShownTrimSelector(10, 2, 8);
    const auto at = [&](int frame) {
        // The midpoint of a frame's pixels: at(1) = (80 + 145) / 2 = 112, which reads back as
        // frame 1.
        return QPoint((selector->XOfFrame(frame) + selector->XOfFrame(frame + 1)) / 2, 20);
    };
    // x 112 is left of the bar, and the start marker at 145 is nearer than the end marker at 535.
    QTest::mouseClick(selector.get(), Qt::LeftButton, {}, at(1));
    QCOMPARE(selector->Sel_Min(), 1);
    QCOMPARE(selector->Sel_Max(), 8);
    // at(9) = (600 + 665) / 2 = 632, right of the bar and nearer the end marker.
    QTest::mouseClick(selector.get(), Qt::LeftButton, {}, at(9));
    QCOMPARE(selector->Sel_Min(), 1);
    QCOMPARE(selector->Sel_Max(), 9);
    // The end marker, moved last, now takes the arrow.
    QTest::keyClick(selector.get(), Qt::Key_Left);
    QCOMPARE(selector->Sel_Max(), 8);
}

// Arrows a frame, Page Up and Down a tenth of the track, Home and End to the
// ends, never past the other marker; Tab moves the keys to the end marker.
void TestSampleSelector::keysMoveTheFocusedMarker()
{
    auto selector = ShownTrimSelector(100, 20, 80);
    // Keys reach only the focused widget.
    selector->setFocus();
    // On 100 frames a tenth is 10. End lifts the start marker only as far as the end marker at 80,
    // and after Tab, Home lowers the end marker only to the start marker at 80.
    const struct
    {
        Qt::Key key;
        int min, max;
    } steps[] = {
        {Qt::Key_Right, 21, 80}, {Qt::Key_Left, 20, 80}, {Qt::Key_PageUp, 30, 80}, {Qt::Key_PageDown, 20, 80},
        {Qt::Key_Home, 0, 80},   {Qt::Key_End, 80, 80},  {Qt::Key_Tab, 80, 80},    {Qt::Key_PageUp, 80, 90},
        {Qt::Key_End, 80, 100},  {Qt::Key_Home, 80, 80},
    };
    for (const auto &step : steps) {
        QTest::keyClick(selector.get(), step.key);
        QCOMPARE(selector->Sel_Min(), step.min);
        QCOMPARE(selector->Sel_Max(), step.max);
    }

    // With Shift a second, with Ctrl ten, at the stream's rate: 93.75 frames
    // a second, so 94 and 938 frames; a frame where the rate is not known.
    auto longer = ShownTrimSelector(20000, 0, 15000);
    // The start marker moves from 0 to 5000 while the end marker stays at 15000, leaving room both
    // ways.
    longer->SetSel_Min(5000);
    longer->setFocus();
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        int min;
    } seconds[] = {
        {Qt::Key_Right, Qt::ShiftModifier, 5001},  {Qt::Key_Right, Qt::ShiftModifier, 5095},
        {Qt::Key_Left, Qt::ShiftModifier, 5001},   {Qt::Key_Right, Qt::ControlModifier, 5939},
        {Qt::Key_Left, Qt::ControlModifier, 5001}, {Qt::Key_Left, Qt::NoModifier, 5000},
    };
    for (const auto &step : seconds) {
        QTest::keyClick(longer.get(), step.key, step.held);
        QCOMPARE(longer->Sel_Min(), step.min);
        // The rate is set only after the first step. That step, taken with the rate still 0, moves
        // one frame; the rest use 93.75 frames a second, so ten seconds is 937.5 and becomes 938.
        if (longer->FramesPerSecond() == 0)
            longer->SetFramesPerSecond(93.75);
    }
}

namespace {

// eighths is the vertical angle delta in eighths of a degree, where 120 is one standard notch.
void Wheel(QWidget *widget, int x, int eighths)
{
    const QPointF at(x, 20);
    // The event sits on the track's row 20, with no buttons, no modifiers, no scroll phase and no
    // inversion, and is delivered at once.
    QWheelEvent event(at, widget->mapToGlobal(at), {}, QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The wheel zooms the view around the pointer: the frame under it stays
// under it (but at the stream's ends), the range stays as it was, and
// turning it back out, or ShowWhole, shows the whole stream again.
void TestSampleSelector::wheelZoomsAroundThePointer_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("pinned"); // the frame under the pointer stays there
    // x 340 is mid-track, 40 and 650 are near its ends, and x 5 lies in the margin left of the
    // track.
    QTest::newRow("middle") << 340 << true;
    QTest::newRow("near the start") << 40 << true;
    QTest::newRow("near the end") << 650 << true;
    // In the margin the frame under the pointer is not required to stay there.
    QTest::newRow("left margin") << 5 << false;
}

void TestSampleSelector::wheelZoomsAroundThePointer()
{
    QFETCH(int, x);
    QFETCH(bool, pinned);
    // Two hours at 93.75 frames a second: over 10 s a pixel when whole.
    const int frames = 675000;
    auto selector = ShownTrimSelector(frames, 0, frames);
    selector->SetSel_Max(600000);
    selector->SetSel_Min(100000);
    QSignalSpy changes(selector.get(), &TSampleSelector::OnChange);
    QSignalSpy views(selector.get(), &TSampleSelector::ViewChanged);
    // The frame under the pointer before any zoom; pinned rows require it to stay there.
    const int under = selector->FrameAtX(x);
    int shown = frames;
    // Zooming in stops after 60 notches, or sooner once a notch no longer narrows the view, which
    // is the zoom limit.
    for (int notch = 0; notch < 60; ++notch) {
        // Also in halves of a notch, as touchpads send.
        if (notch % 2 == 0) {
            // One full notch on even turns, and two half notches on odd turns; both must zoom.
            Wheel(selector.get(), x, 120);
        } else {
            Wheel(selector.get(), x, 60);
            Wheel(selector.get(), x, 60);
        }
        if (selector->ViewFrames() == shown)
            break;
        // Until the limit, every notch must strictly narrow the view.
        QVERIFY(selector->ViewFrames() < shown);
        shown = selector->ViewFrames();
        QVERIFY(selector->IsZoomed());
        if (pinned)
            QCOMPARE(selector->FrameAtX(x), under);
        // ViewChanged carries the view's first frame and then its frame count.
        QCOMPARE(views.last().at(0).toInt(), selector->ViewFirst());
        QCOMPARE(views.last().at(1).toInt(), selector->ViewFrames());
    }
    // All the way in, a frame takes several pixels.
    QCOMPARE(selector->ViewFrames(), selector->MinViewFrames());
    // At the limit one frame spans at least 4 pixels.
    QVERIFY(selector->XOfFrame(under + 1) - selector->XOfFrame(under) >= 4);
    QCOMPARE(selector->Sel_Min(), 100000);
    QCOMPARE(selector->Sel_Max(), 600000);
    // Zooming moves no marker, so OnChange stayed silent throughout.
    QCOMPARE(changes.count(), 0);

    for (int notch = 0; notch < 60 && selector->IsZoomed(); ++notch)
        Wheel(selector.get(), x, -120);
    // Zooming out by notches returns to the whole stream within 60 notches.
    QVERIFY(!selector->IsZoomed());
    QCOMPARE(selector->ViewFirst(), 0);
    QCOMPARE(selector->ViewFrames(), frames);
    QCOMPARE(views.last().at(1).toInt(), frames);

    // Five notches in a single event also zoom in.
    Wheel(selector.get(), x, 5 * 120);
    QVERIFY(selector->IsZoomed());
    selector->ShowWhole();
    QVERIFY(!selector->IsZoomed());
    // ShowWhole puts frame 0 back at the margin.
    QCOMPARE(selector->XOfFrame(0), TSampleSelector::Margin);
    // Over a marker, whose pixel holds some ten seconds of frames, the
    // marker's frame is the one that stays.
    const int markerX = selector->MinX();
    // Twenty-five notches in one event, one pixel right of the start marker.
    Wheel(selector.get(), markerX + 1, 25 * 120);
    QVERIFY(selector->ViewFrames() < 1000);
    // After zooming, the marker is still within a pixel of the pointer.
    QVERIFY(std::abs(selector->MinX() - (markerX + 1)) <= 1);
    selector->ShowWhole();
    // A fresh, never-zoomed selector maps the last frame to the same pixel, so ShowWhole restores
    // the full mapping.
    QCOMPARE(selector->XOfFrame(frames), TrimSelector(frames, 0, frames)->XOfFrame(frames));
    QCOMPARE(views.last().at(0).toInt(), 0);
    QCOMPARE(views.last().at(1).toInt(), frames);
}

// Zoomed in on a long stream, a press on the track, a drag of a grip and the
// keys put the markers on the frames under the mouse, each of its own.
void TestSampleSelector::zoomedMarkersLandOnTheirFrames()
{
    // Both markers left of the view: a press there is beside the bar.
    auto selector = ShownTrimSelector(675000, 0, 675000);
    selector->SetSel_Max(349000);
    selector->SetSel_Min(100000);
    // SetView takes a first frame and a count: 100 frames from 349950, with both markers left of
    // them.
    selector->SetView(349950, 100);
    QCOMPARE(selector->ViewFirst(), 349950);
    // The middle of a frame's pixels.
    const auto at = [&](int frame) { return (selector->XOfFrame(frame) + selector->XOfFrame(frame + 1)) / 2; };
    // Each click lands the end marker exactly on its frame, even 349991, one frame after the
    // previous click.
    for (const int frame : {349990, 349991, 350020}) {
        QTest::mouseClick(selector.get(), Qt::LeftButton, {}, QPoint(at(frame), 20));
        QCOMPARE(selector->Sel_Max(), frame); // the end marker is the nearer
        QCOMPARE(selector->Sel_Min(), 100000);
    }
    // The end marker's grip dragged onto frame 350010.
    const QPoint grip = selector->MaxHandleRect().center();
    const QPoint target(at(350010), grip.y());
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, grip);
    QTest::mouseMove(selector.get(), target);
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, target);
    QCOMPARE(selector->Sel_Max(), 350010);
    // A key that moves the marker out of view brings the view along.
    selector->SetFramesPerSecond(93.75);
    selector->setFocus();
    QTest::keyClick(selector.get(), Qt::Key_Right, Qt::ControlModifier);
    const int moved = selector->Sel_Max();
    // 350948 lies past 349950 + 100, the view set above, so the check below shows that the view
    // followed the marker.
    QCOMPARE(moved, 350010 + 938);
    QVERIFY(selector->ViewFirst() <= moved && moved <= selector->ViewFirst() + selector->ViewFrames());
}

// QTEST_MAIN creates the QApplication and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSampleSelector)
#include "tst_sampleselector.moc"
