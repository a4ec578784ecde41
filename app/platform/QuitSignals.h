#pragma once

#include <functional>
#include <signal.h>

namespace vortisane
{
// Turns the signals by which Linux asks a program to end into the application's quit request, the
// way the system's end-of-session message reaches a program elsewhere: SIGTERM (shutdown, logout,
// `kill`) and SIGHUP (the terminal it was started from went away), and SIGINT (Ctrl+C in that
// terminal), which JUCE's own handler only noted for the loop, so that pressing it again never ended
// a program whose message thread was held up. Without this their default action
// ends the process on the spot: the plug-in state is not saved, the session is never marked as closed
// cleanly, and the next start offers to recover an autosave up to half a minute old.
//
// The handler only writes a byte into a pipe; the pipe's reading end is watched by JUCE's event loop,
// so the request is answered on the message thread once the loop runs. A second signal of either kind
// takes the default action and ends the process at once, for a user or system that insists.
//
// A signal that the program was started with set to be ignored stays ignored: `nohup` starts it with
// SIGHUP ignored so that it outlives the terminal, and a shell starts background jobs with SIGINT
// ignored.
//
// Threads: construct and destroy on the message thread; onQuitRequested is called on the message
// thread, at most once. One instance at a time.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

    // False when the pipe or a handler could not be set up: the signals then keep their old action.
    bool isListening() const noexcept { return listening; }

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    void readRequest();
    void restorePrevious();

    std::function<void()> onQuitRequested;
    int readEnd = -1;
    int writeEnd = -1;
    bool listening = false;
    bool answered = false;
    struct Taken
    {
        int number = 0;
        bool handled = false; // the handler is installed (the signal was not ignored at the start)
        struct sigaction previous {};
    };

    Taken taken[3] {};
};
} // namespace vortisane
