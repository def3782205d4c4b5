// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/framedetailstrip.h"
#include "controls/sampleselector.h"
#include "controls/waveformstrip.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Sends one wheel event to the widget's centre, with an angle delta of 120 per notch, so positive
// notches scroll up and negative ones scroll down.
void Wheel(QWidget *widget, int notches)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so any zoom it causes is already applied when
    // Wheel returns.
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// Widget tests that check the frame strips' pixel-to-frame mapping, their picking and zooming, and
// how the waveform's selection shading lines up with the sample selector.
class TestStrips : public QObject
{
    Q_OBJECT

private slots:
    // A 2-hour stream at 48 kHz, 100 frames across 500 pixels: 5 pixels a
    // frame, frames 399950 to 400049 in view.
    void clickAndDragPickTheFrameUnderTheMouse()
    {
        FrameDetailStrip strip;
        strip.resize(500, FrameDetailStrip::PreferredHeight);
        strip.setFrameCount(675000);
        strip.setFramesShown(100);
        strip.setCenterFrame(400000);
        // Centring 400000 with 100 frames shown puts 50 frames before the centre.
        QCOMPARE(strip.firstVisibleFrame(), 399950);
        QSignalSpy picked(&strip, &FrameDetailStrip::framePicked);

        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(0, 30));
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(14, 30));
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(15, 30));
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(499, 30));
        QTest::mousePress(&strip, Qt::LeftButton, {}, QPoint(250, 30));
        QTest::mouseMove(&strip, QPoint(304, 30));
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, QPoint(304, 30));
        // Each x divides by 5 pixels a frame, added to 399950: 14/5 = 2, 15/5 = 3, 499/5 = 99,
        // 250/5 = 50 and 304/5 = 60.8, which truncates to 60.
        const QList<int> expected = {399950, 399952, 399953, 400049, 400000, 400010};
        // The four clicks emit one pick each, and the press-drag-release adds two more, ending at
        // 400010.
        QCOMPARE(picked.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(picked.at(i).at(0).toInt(), expected[i]);
        // The marker follows the last picked frame.
        QCOMPARE(strip.markerFrame(), 400010);
        // The view stays where it was: the marker moved, not the stream.
        QCOMPARE(strip.firstVisibleFrame(), 399950);
    }

    // More frames than pixels, the view held at the stream's ends, and the
    // wheel's zoom: every pixel still names the frame whose span holds it.
    void mappingHoldsAtEveryZoomAndAtTheEnds()
    {
        FrameDetailStrip strip;
        strip.resize(300, FrameDetailStrip::PreferredHeight);
        strip.setFrameCount(1000);
        strip.setMaxFramesShown(900);
        QSignalSpy view(&strip, &FrameDetailStrip::visibleRangeChanged);
        // The centres hit both clamped ends and the middle, while 301 and 900 shown frames exceed
        // the 300 pixel width.
        for (int center : {0, 500, 999}) {
            strip.setCenterFrame(center);
            for (int shown : {8, 100, 300, 301, 900}) {
                strip.setFramesShown(shown);
                const int first = strip.firstVisibleFrame();
                QVERIFY(first >= 0 && first + strip.visibleFrameCount() <= 1000);
                // Even when the view is clamped at an end, the requested centre stays visible.
                QVERIFY(first <= center && center < first + shown);
                for (int x = 0; x < strip.width(); ++x) {
                    const int frame = strip.frameAtX(x);
                    // Each x must fall in its frame's half-open span from xOfFrame(frame) to
                    // xOfFrame(frame + 1). The last frame has no successor, so its span is not
                    // checked on the right.
                    QVERIFY2(strip.xOfFrame(frame) <= x && (frame == 999 || x < strip.xOfFrame(frame + 1)),
                             qPrintable(QString("shown %1, x %2, frame %3").arg(shown).arg(x).arg(frame)));
                }
            }
        }
        // The last step is centre 999 with 900 shown. The checks above force the first visible
        // frame to 100, since 100 + 900 = 1000.
        QCOMPARE(view.last().at(0).toInt(), strip.firstVisibleFrame());
        QCOMPARE(view.last().at(1).toInt(), 900);

        strip.setFramesShown(100);
        // One notch up shrinks 100 to 75, a factor of 3/4 per notch. Two notches down give 75 ×
        // 16/9 = 133.3, which is truncated to 133.
        Wheel(&strip, 1);
        QCOMPARE(strip.framesShown(), 75);
        Wheel(&strip, -2);
        QCOMPARE(strip.framesShown(), 133);
        // Twenty notches up would go far below the floor, so the count stops at MinFramesShown.
        Wheel(&strip, 20);
        QCOMPARE(strip.framesShown(), FrameDetailStrip::MinFramesShown);
    }

    // The waveform shades the selected range exactly where the selector of
    // the same width puts its markers.
    void waveformShadesTheSelectorsRange()
    {
        TSampleSelector selector;
        selector.resize(681, TSampleSelector::FixedHeight);
        selector.SetSamples(2000);
        selector.SetSel_Max(777);
        selector.SetSel_Min(123);
        WaveformStrip strip;
        strip.resize(681, WaveformStrip::PreferredHeight);
        strip.setFrameCount(2000);
        strip.setSelection(123, 777);
        // One default column per track pixel lets the strip paint without real audio data.
        strip.setLevels(std::vector<quarnel::OverviewColumn>(static_cast<std::size_t>(strip.trackWidth())));
        // At equal widths the strip and the selector map frames to the same x.
        QCOMPARE(strip.xOfFrame(123), selector.MinX());
        QCOMPARE(strip.xOfFrame(777), selector.MaxX());

        const QImage image = strip.grab().toImage();
        const int y = 2; // above the zero line
        // x = 5 lies left of the selection, so it gives the unshaded colour.
        const QRgb plain = image.pixel(5, y);
        // The shading covers MinX up to, but not including, MaxX.
        QCOMPARE(image.pixel(selector.MinX() - 1, y), plain);
        QVERIFY(image.pixel(selector.MinX(), y) != plain);
        QVERIFY(image.pixel(selector.MaxX() - 1, y) != plain);
        QCOMPARE(image.pixel(selector.MaxX(), y), plain);
    }
};

// Creates the application object that the widgets need, then runs every private slot as a test.
QTEST_MAIN(TestStrips)
#include "tst_framedetailstrip.moc"
