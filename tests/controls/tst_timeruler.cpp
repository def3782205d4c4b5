// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/timeruler.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTest>

#include <cmath>

// The ruler's labels, in whatever fonts the machine has, at any size and
// over any stretch of time: every one readable (inside the strip, none
// overlapping the next) and telling its tick's time apart from the next's.
class TestTimeRuler : public QObject
{
    Q_OBJECT

private slots:
    void labelsFitWhateverTheFont_data();
    void labelsFitWhateverTheFont();
    void text_data();
    void text();
};

void TestTimeRuler::labelsFitWhateverTheFont_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("seconds");
    QStringList families = QFontDatabase::families();
    families = families.mid(0, 3);
    families.append(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const struct
    {
        const char *name;
        int width;
        double first, seconds;
    } views[] = {
        {"two hours", 651, 0, 7200},     {"two hours narrow", 70, 0, 7200},   {"a minute in", 651, 3601.3, 61.7},
        {"a second", 651, 4000.25, 1.1}, {"a few frames", 681, 59.99, 0.043}, {"eight frames", 651, 12.5, 0.0853},
    };
    for (const QString &family : std::as_const(families)) {
        for (const int pixels : {7, 12, 20, 32}) {
            QFont font(family);
            font.setPixelSize(pixels);
            for (const auto &view : views)
                QTest::addRow("%s %dpx %s", qPrintable(family), pixels, view.name)
                    << font << view.width << view.first << view.seconds;
        }
    }
}

void TestTimeRuler::labelsFitWhateverTheFont()
{
    QFETCH(QFont, font);
    QFETCH(int, width);
    QFETCH(double, first);
    QFETCH(double, seconds);
    const QFontMetrics metrics(font);
    const int left = 15;
    const TimeRuler ruler(metrics, left, width, first, seconds);
    QVERIFY(ruler.step() > 0);
    const QRect strip(left, 0, width, TimeRuler::bandHeight(metrics));
    QRect before;
    QString beforeText;
    int beforeX = left - 1;
    int labelled = 0;
    for (const TimeRuler::Mark &mark : ruler.marks()) {
        QVERIFY(mark.x > beforeX && mark.x < left + width);
        beforeX = mark.x;
        if (mark.textRect.isEmpty())
            continue;
        ++labelled;
        // The label as the font draws it lies in its rectangle, which lies in the strip.
        QVERIFY2(metrics.horizontalAdvance(mark.text) <= mark.textRect.width(), qPrintable(mark.text));
        QVERIFY2(metrics.height() <= mark.textRect.height(), qPrintable(mark.text));
        QVERIFY2(strip.contains(mark.textRect), qPrintable(mark.text));
        QVERIFY(mark.textRect.left() > mark.x);
        if (!before.isNull()) {
            QVERIFY2(before.right() < mark.textRect.left(), qPrintable(beforeText + " / " + mark.text));
            QVERIFY2(before.right() < mark.x, qPrintable(beforeText + " / " + mark.text)); // past the next tick
            QVERIFY2(beforeText != mark.text, qPrintable(mark.text));
        }
        before = mark.textRect;
        beforeText = mark.text;
    }
    // Where a label fits at all, several do.
    if (width >= 8 * metrics.horizontalAdvance(QStringLiteral("0:00:00.000")))
        QVERIFY(labelled >= 2);
}

void TestTimeRuler::text_data()
{
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("step");
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QString>("expected");
    QTest::newRow("minutes") << 125.0 << 5.0 << false << "2:05";
    QTest::newRow("hours") << 7199.0 << 60.0 << true << "1:59:59";
    QTest::newRow("tenths") << 61.3 << 0.1 << false << "1:01.3";
    QTest::newRow("hundredths") << 3661.25 << 0.05 << true << "1:01:01.25";
    QTest::newRow("milliseconds") << 59.999 << 0.005 << false << "0:59.999";
    QTest::newRow("rounded up to a minute") << 59.9996 << 0.001 << false << "1:00.000";
}

void TestTimeRuler::text()
{
    QFETCH(double, second);
    QFETCH(double, step);
    QFETCH(bool, hours);
    QFETCH(QString, expected);
    QCOMPARE(TimeRuler::text(second, step, hours), expected);
}

QTEST_MAIN(TestTimeRuler)
#include "tst_timeruler.moc"
