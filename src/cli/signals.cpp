#include "signals.h"

#include "writing/safeoutput.h"

#include <csignal>
#include <pthread.h>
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
// The program then ends by the signal itself, not by exit(): the status is
// still 128 + the signal's number for a shell, and a shell running a loop
// of jobs stops at Ctrl-C instead of taking the job as finished and going
// on with the next one.
extern "C" void OnTerminatingSignal(int number)
{
    quarnel::SafeOutput::removeTemporaryFiles();

    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(number, &standard, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(number);
    ::_exit(128 + number); // not reached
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
