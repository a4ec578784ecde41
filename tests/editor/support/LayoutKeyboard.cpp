/*
 * Drives the keyboard of an X server through Xlib and XTEST functions that are looked up at run
 * time. The constructor opens a connection to the display named in DISPLAY, and setLayout,
 * lockGroup and press work on it or return early when there is none. setLayout runs setxkbmap as a
 * child process against the same display and then makes the first group active. Key presses are
 * read by the server in the layout and group current at that moment, so the layout is set before
 * the keys are sent.
 */
#include "tests/editor/support/LayoutKeyboard.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vortisane::testing
{
namespace
{
// Xlib and XTEST are loaded at run time, as JUCE loads Xlib: the test needs no X development files.
struct XFunctions
{
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    int (*sync) (void*, int) = nullptr;
    int (*lockGroup) (void*, unsigned int, unsigned int) = nullptr;
    int (*fakeKeyEvent) (void*, unsigned int, int, unsigned long) = nullptr;

    bool isComplete() const { return openDisplay && closeDisplay && sync && lockGroup && fakeKeyEvent; }
};

// The table is filled once, on the first call, and the libraries are not closed again, so the
// pointers stay valid. When either library is missing it stays all null, isComplete() is false and
// the constructor leaves display null.
const XFunctions& x()
{
    static const XFunctions functions = []
    {
        XFunctions f;
        auto* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        auto* xtest = dlopen ("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);

        if (xlib == nullptr || xtest == nullptr)
            return f;

        f.openDisplay = reinterpret_cast<decltype (f.openDisplay)> (dlsym (xlib, "XOpenDisplay"));
        f.closeDisplay = reinterpret_cast<decltype (f.closeDisplay)> (dlsym (xlib, "XCloseDisplay"));
        f.sync = reinterpret_cast<decltype (f.sync)> (dlsym (xlib, "XSync"));
        f.lockGroup = reinterpret_cast<decltype (f.lockGroup)> (dlsym (xlib, "XkbLockGroup"));
        f.fakeKeyEvent = reinterpret_cast<decltype (f.fakeKeyEvent)> (dlsym (xtest, "XTestFakeKeyEvent"));
        return f;
    }();

    return functions;
}

constexpr unsigned int useCoreKeyboard = 0x0100;
} // namespace

LayoutKeyboard::LayoutKeyboard()
{
    displayName = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (x().isComplete() && displayName.isNotEmpty())
        display = x().openDisplay (displayName.toRawUTF8());
}

LayoutKeyboard::~LayoutKeyboard()
{
    if (display != nullptr)
        x().closeDisplay (display);
}

bool LayoutKeyboard::setLayout (const juce::String& layouts, const juce::String& variant, const juce::String& options)
{
    if (display == nullptr)
        return false;

    // An empty -option clears the options set before; juce::ChildProcess would drop the empty
    // arguments, so setxkbmap is started directly.
    std::vector<std::string> arguments { "setxkbmap", "-display", displayName.toStdString(), "-layout", layouts.toStdString(),
                                         "-variant", variant.toStdString(), "-option", "" };

    // setxkbmap adds options to those already in force, so the empty -option comes first and the
    // wanted one after it.
    if (options.isNotEmpty())
    {
        arguments.push_back ("-option");
        arguments.push_back (options.toStdString());
    }

    // These pointers lead into the strings of arguments, which must not change before the spawn
    // has returned. The null entry ends the list, as for any argv.
    std::vector<char*> argv;

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    pid_t child = 0;

    if (posix_spawnp (&child, "setxkbmap", nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    int status = 0;

    // Waiting here means the program has finished with the layout before any key is sent. A child
    // ended by a signal counts as failed, just like one with a non-zero exit code.
    if (waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return false;

    x().sync (display, 0);
    return lockGroup (0);
}

bool LayoutKeyboard::lockGroup (int group)
{
    if (display == nullptr)
        return false;

    // The result says only that the request was sent, not that the layout has such a group; the
    // sync then waits until the server has processed it.
    const auto sent = x().lockGroup (display, useCoreKeyboard, (unsigned int) group) != 0;
    x().sync (display, 0);
    return sent;
}

void LayoutKeyboard::press (const std::vector<int>& keys)
{
    if (display == nullptr)
        return;

    for (const auto key : keys)
        x().fakeKeyEvent (display, (unsigned int) key, 1, 0);

    // With { keyLeftShift, keyA } the server sees Shift down, A down, A up, Shift up, so the
    // modifier covers the whole stroke.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        x().fakeKeyEvent (display, (unsigned int) *key, 0, 0);

    x().sync (display, 0);
}
} // namespace vortisane::testing
