#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vortisane::testing
{
// A user's keyboard on the test's X server. The layout is set as a user sets it (setxkbmap), and keys
// go down and up through the XTEST extension over a connection of its own, so the server's keyboard
// state (layout, group, level, modifiers) decides what the focused window receives, as for a user.
// The connection stays open while the object lives: an X server resets its keymap to the US layout
// when its last client leaves.
class LayoutKeyboard
{
public:
    // X key codes of physical keys (the names are those of the keys on a US layout).
    enum Key
    {
        keyEquals = 21, // the dead acute key of the German layout
        keyQ = 24,
        keyE = 26,
        keyO = 32,
        keyLeftControl = 37,
        keyA = 38,
        keyS = 39,
        keyL = 46,
        keyApostrophe = 48,
        keyLeftShift = 50,
        keyC = 54,
        keySpace = 65,
        keyRightAlt = 108, // AltGr on most European layouts
        keyRight = 114, // the right arrow
        keyMenu = 135 // the compose key with the option compose:menu
    };

    LayoutKeyboard();
    ~LayoutKeyboard();

    // False when the display, XTEST or setxkbmap is not available.
    bool isOpen() const { return display != nullptr; }

    // Sets the layouts (comma separated, as setxkbmap takes them), the variant and the options,
    // replacing any options set before; the first layout's group is active afterwards. True when
    // setxkbmap succeeded.
    bool setLayout (const juce::String& layouts, const juce::String& variant = {}, const juce::String& options = {});

    // Makes the group of the layout at this index active, as a layout switch does.
    bool lockGroup (int group);

    // Presses the keys of a chord in order and releases them in reverse order (modifiers first).
    void press (const std::vector<int>& chord);

private:
    void* display = nullptr;
    juce::String displayName;
};
} // namespace vortisane::testing
