#include "app/platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <unistd.h>

namespace vortisane
{
namespace
{
// The pipe the handler writes to; -1 while no instance listens. A plain int: the handler only reads it.
volatile sig_atomic_t signalWriteEnd = -1;

// The signals that ask the program to quit.
constexpr int quitSignalNumbers[] { SIGTERM, SIGHUP, SIGINT };

extern "C" void requestQuitFromSignal (int)
{
    const auto savedErrno = errno;

    // The request is made once; from now on either signal takes its default action.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);

    for (const auto number : quitSignalNumbers)
    {
        // One that was left ignored stays so.
        struct sigaction current {};

        if (sigaction (number, nullptr, &current) == 0 && current.sa_handler == requestQuitFromSignal)
            sigaction (number, &defaultAction, nullptr);
    }

    const int fd = signalWriteEnd;

    if (fd >= 0)
    {
        const char byte = 'q';
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback) : onQuitRequested (std::move (callback))
{
    static_assert (std::size (quitSignalNumbers) == std::size (decltype (taken) {}));

    for (size_t i = 0; i < std::size (taken); ++i)
        taken[i].number = quitSignalNumbers[i];

    int ends[2];

    // Non-blocking, so a burst of signals never blocks the handler; closed on exec, so a child
    // process holds no end of it.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    readEnd = ends[0];
    writeEnd = ends[1];
    signalWriteEnd = writeEnd;

    struct sigaction action {};
    action.sa_handler = requestQuitFromSignal;
    sigemptyset (&action.sa_mask);
    // The action falls back to the default as the first signal is delivered (the handler then does
    // the same for the other one), so a second signal never waits for the first request.
    action.sa_flags = static_cast<int> (SA_RESTART | SA_RESETHAND);

    for (auto& signal : taken)
    {
        if (sigaction (signal.number, nullptr, &signal.previous) != 0)
        {
            restorePrevious();
            return;
        }

        // Asked to be left alone when the program was started (nohup, a background job).
        if (signal.previous.sa_handler == SIG_IGN)
            continue;

        if (sigaction (signal.number, &action, nullptr) != 0)
        {
            restorePrevious();
            return;
        }

        signal.handled = true;
    }

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readRequest(); });
    listening = true;
}

QuitSignals::~QuitSignals()
{
    if (listening)
    {
        restorePrevious();
        juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    }

    signalWriteEnd = -1;

    for (const auto fd : { readEnd, writeEnd })
        if (fd >= 0)
            ::close (fd);
}

void QuitSignals::restorePrevious()
{
    for (auto& signal : taken)
    {
        if (signal.handled)
            sigaction (signal.number, &signal.previous, nullptr);

        signal.handled = false;
    }
}

void QuitSignals::readRequest()
{
    char bytes[16];

    while (::read (readEnd, bytes, sizeof (bytes)) > 0)
    {
    }

    if (answered || onQuitRequested == nullptr)
        return;

    answered = true;
    onQuitRequested();
}
} // namespace vortisane
