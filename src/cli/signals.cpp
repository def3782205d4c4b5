#include "signals.h"

#include "writing/safeoutput.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler does the whole job itself rather than setting a flag for the
// copy loop to find: the loop may be waiting in a read of a slow device, or
// in an fsync of gigabytes, for longer than anyone should wait after
// Ctrl-C. SafeOutput keeps the temporary name where a handler may read it,
// and holds signals off while the file is created, renamed or removed, so
// that whenever the signal comes the file goes and the target is either
// untouched or already wholly replaced.
//
// The program then exits with 128 + the signal's number, the status that
// scripts calling it look for.
extern "C" void OnTerminatingSignal(int number)
{
    quarnel::SafeOutput::removeTemporaryFiles();
    ::_exit(128 + number);
}

} // namespace

void RemoveTemporaryFilesOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        sigaddset(&action.sa_mask, number); // one handler at a time
    for (const int number : kSignals) {
        struct sigaction current;
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            ::sigaction(number, &action, nullptr);
    }
}
