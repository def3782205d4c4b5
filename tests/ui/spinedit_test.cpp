/*
 * Drives TSpinEdit with simulated keys, wheel events and focus changes, and checks four things:
 * how text that is no number reads, how set and typed values are clamped to the bounds, and when
 * OnChange and OnCommit fire. Each test builds a Fixture, and its spies count only what the test
 * itself does. Data-driven tests pair a `_data` function with rows of bounds, input, expected text
 * and expected signal counts. Tests that move the focus first show the window and wait until it is
 * active, so that setFocus and the focus leaving are delivered.
 */
#include "ui/spinedit.h"

#include "support/modalanswer.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

class SpinEditTest : public QObject
{
    Q_OBJECT

private:
    // A spin edit in a window of its own, next to a button to move the focus to.
    struct Fixture
    {
        QWidget window;
        // Both widgets are children of window, so they are deleted with it; they are declared
        // after it, so they are built after it.
        TSpinEdit *edit = new TSpinEdit(&window);
        QWidget *other = new QLineEdit(&window);
        // Declared after edit because its initializer uses edit, and members are initialized in
        // declaration order.
        QSignalSpy changes{edit, &TSpinEdit::OnChange};

        // Bounds are set before the value, so SetValue is clamped against the final range.
        // Clearing the spy afterwards drops the changes the setup itself caused.
        Fixture(int minimum, int maximum, int value)
        {
            edit->SetMinValue(minimum);
            edit->SetMaxValue(maximum);
            edit->SetValue(value);
            // Puts the second widget below the edit instead of over it at the window's origin.
            other->move(0, 40);
            changes.clear();
        }
        // The text actually shown, read from the spin edit's inner QLineEdit. It can differ from
        // Value(): empty text reads as the minimum.
        QString text() const { return edit->findChild<QLineEdit *>()->text(); }
    };

private slots:
    void readsTextThatIsNoNumberAsTheMinimum()
    {
        Fixture f(5, 10, 7);
        // Ctrl+A selects the whole text, so the Backspace that follows empties it rather than
        // deleting one digit.
        QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.edit, Qt::Key_Backspace);
        QCOMPARE(f.text(), QString());
        QCOMPARE(f.edit->Value(), 5);
        // A lone minus sign is accepted as text but still reads as the minimum, 5.
        QTest::keyClicks(f.edit, "-");
        QCOMPARE(f.edit->Value(), 5);
    }

    void setValue_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes");

        QTest::newRow("inside") << 0 << 100 << 3 << 42 << "42" << 1;
        QTest::newRow("above the maximum") << 0 << 100 << 3 << 500 << "100" << 1;
        QTest::newRow("below the minimum") << 10 << 100 << 30 << -4 << "10" << 1;
        // Minimum and maximum both 0 mean no range, so 7 is kept as given.
        QTest::newRow("no range, no clamping") << 0 << 0 << 0 << 7 << "7" << 1;
        QTest::newRow("same text, no change") << 0 << 100 << 42 << 42 << "42" << 0;
        // 375 is clamped to 100, which is the text already shown, so OnChange does not fire.
        QTest::newRow("clamped to the same text") << 0 << 100 << 100 << 375 << "100" << 0;
    }

    void setValue()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, start);
        QFETCH(int, value);
        Fixture f(minimum, maximum, start);
        f.edit->SetValue(value);
        QTEST(f.text(), "text");
        QTEST(int(f.changes.count()), "changes");
    }

    void everyKeystrokeThatChangesTheTextFires()
    {
        Fixture f(0, 1000, 0);
        QList<int> seen;
        // Records Value() at each OnChange, so every keystroke's reading can be checked in order.
        connect(f.edit, &TSpinEdit::OnChange, this, [&](TSpinEdit *sender) { seen.append(sender->Value()); });
        QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.edit, "123x");
        // Typing replaces the selected "0"; the letter is refused.
        QCOMPARE(seen, (QList<int>{1, 12, 123}));
        // The spy's first emission carries the sending spin edit as its first argument.
        QCOMPARE(f.changes.first().first().value<TSpinEdit *>(), f.edit);
    }

    void typedNumbersAreClampedAtOnce_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");

        QTest::newRow("above the maximum") << 0 << 375 << "500"
                                           << "375";
        QTest::newRow("below the minimum") << 1 << 99999 << "0"
                                           << "1";
        QTest::newRow("negative") << 1 << 99999 << "-2"
                                  << "1";
        // Twenty-one digits overflow an int. The row expects the maximum, 100, as the text.
        QTest::newRow("too long to read") << 0 << 100 << "123456789012345678901"
                                          << "100";
        QTest::newRow("a sign alone stays") << 0 << 100 << "-"
                                            << "-";
        QTest::newRow("no range, no clamping") << 0 << 0 << "1234"
                                               << "1234";
    }

    void typedNumbersAreClampedAtOnce()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(QString, keys);
        // Starts at the minimum, so the typed keys replace the minimum's text after Ctrl+A.
        Fixture f(minimum, maximum, minimum);
        QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.edit, keys);
        QTEST(f.text(), "text");
    }

    // OnCommit: for a settled value, not for each keystroke.
    void commits_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("commits");

        QTest::newRow("typing alone") << "" << 42 << 0;
        QTest::newRow("Enter") << "enter" << 42 << 1;
        QTest::newRow("focus leaving") << "focus" << 42 << 1;
        QTest::newRow("arrow") << "up" << 43 << 1;
        // Arrow and wheel each step the typed 42 up by one, to 43.
        QTest::newRow("wheel") << "wheel" << 43 << 1;
    }

    void commits()
    {
        QFETCH(QString, how);
        Fixture f(0, 100, 50);
        QSignalSpy commits(f.edit, &TSpinEdit::OnCommit);
        f.window.show();
        f.window.activateWindow();
        // The window must be active before setFocus, or the focus-leaving rows would never commit.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.edit, "42");
        if (how == "enter") {
            QTest::keyClick(f.edit, Qt::Key_Return);
        } else if (how == "focus") {
            f.other->setFocus();
        } else if (how == "up") {
            QTest::keyClick(f.edit, Qt::Key_Up);
        } else if (how == "wheel") {
            const QPoint centre = f.edit->rect().center();
            // An angle delta of (0, 120) is one standard wheel notch up, with no pixel delta and
            // no buttons or modifiers.
            QWheelEvent wheel(centre, f.edit->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.edit, &wheel);
        }
        QTEST(f.edit->Value(), "value");
        QTEST(int(commits.count()), "commits");

        // The focus leaving settles a value once, or not again.
        f.other->setFocus();
        // Each row ends with exactly one commit. For "typing alone", the focus leaving here is the
        // first commit; for the other rows, it adds none to the one already counted.
        QCOMPARE(commits.count(), 1);
    }

    void setValueCommitsWhenTheTextChanges()
    {
        Fixture f(0, 100, 50);
        QSignalSpy commits(f.edit, &TSpinEdit::OnCommit);
        // Setting the value already shown commits nothing. Setting 70 changes the text and commits
        // once.
        f.edit->SetValue(50);
        QCOMPARE(commits.count(), 0);
        f.edit->SetValue(70);
        QCOMPARE(commits.count(), 1);
    }

    void clampsWhenTheFocusLeavesAfterTheBoundsChanged()
    {
        Fixture f(0, 1000, 50);
        f.window.show();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.edit->setFocus();
        QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.edit, "500");
        // Lowering the maximum below the typed 500 leaves the text as it is. Only the focus
        // leaving clamps it to 100, and that clamping fires OnChange once.
        f.edit->SetMaxValue(100);
        f.changes.clear();
        f.other->setFocus();
        QCOMPARE(f.text(), QStringLiteral("100"));
        QCOMPARE(f.changes.count(), 1);
    }

    void settingTheBoundsNeitherClampsNorFires()
    {
        Fixture f(0, 100, 50);
        f.edit->SetMaxValue(10);
        f.edit->SetMinValue(5);
        // The value 50 stays above the new maximum of 10: bounds alone never clamp.
        QCOMPARE(f.text(), QStringLiteral("50"));
        QCOMPARE(f.changes.count(), 0);
        QCOMPARE(f.edit->MinValue(), 5);
        QCOMPARE(f.edit->MaxValue(), 10);
    }

    void arrowsStepWithinTheRange()
    {
        Fixture f(0, 3, 2);
        // In the range 0 to 3 starting at 2, the first Up reaches 3. The second Up stays at 3 and
        // fires nothing, hence one change.
        QTest::keyClick(f.edit, Qt::Key_Up);
        QCOMPARE(f.edit->Value(), 3);
        QTest::keyClick(f.edit, Qt::Key_Up);
        QCOMPARE(f.edit->Value(), 3);
        QCOMPARE(f.changes.count(), 1);
        // Stepping down by 10 from 3 stops at the minimum, 0.
        f.edit->stepBy(-10);
        QCOMPARE(f.edit->Value(), 0);
    }
};

QUARNEL_UI_TEST_MAIN(SpinEditTest)
#include "spinedit_test.moc"
