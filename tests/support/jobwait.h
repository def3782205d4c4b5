#pragma once

#include "ui/main.h"

#include <QTest>

// Spins the event loop until the window runs no job and the end of the last
// one (an error box, a job that follows it, the painting) has been dealt with.
inline bool WaitForJobs(const TForm1 *form, int timeout = 30000)
{
    if (!QTest::qWaitFor([form] { return !form->IsBusy(); }, timeout))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}
