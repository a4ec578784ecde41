#pragma once

#include "editor/VortisaneAudioProcessorEditor.h"
#include "tests/editor/support/EditorTestAccess.h"

class VortisaneAudioProcessor;

namespace vortisane::testing
{
// The editor in a real top-level window on the display (Xvfb in the test runs). Mouse and key events
// enter at the window's peer, so JUCE's hit-testing, focus and key routing run as they do for a user.
// The editor's own timer is stopped: tests drive ticks one by one with tick().
class EditorWindow
{
public:
    explicit EditorWindow (VortisaneAudioProcessor& processor);
    ~EditorWindow();

    VortisaneAudioProcessorEditor& editor() { return *editorComponent; }
    EditorTestAccess access() { return EditorTestAccess (*editorComponent); }
    juce::ComponentPeer& peer();

    // Destroys the editor as a host closes its view; the window is gone afterwards.
    void close();

    void tick (int n = 1) { access().tick (n); }

    // The child with this component id, searched through the whole tree; null when none has it.
    juce::Component* find (const juce::String& componentId);

    // Mouse gestures in editor coordinates, entered at the peer.
    void moveMouse (juce::Point<int> position);
    void click (juce::Point<int> position);
    void click (juce::Component& component);
    // Clicks the component until it holds the keyboard focus (a few times at most): windows of parallel
    // test processes on the same display take the X focus now and then, and a user whose click went to
    // a window that lost the focus clicks again. True when the component has the focus.
    bool clickToFocus (juce::Component& component);
    // Gives the component the keyboard focus, taking the window's X focus back first when another
    // window holds it (a grab fails while the window is not focused). True when the component has it.
    bool focus (juce::Component& component);
    // Takes the X focus back for the window when a parallel test's window holds it. JUCE counts the
    // process as in the foreground only while one of its windows has the focus, and shows tooltips
    // only then, as a user sees tips only in the window they are working in. True when it has it.
    bool bringToForeground();
    void doubleClick (juce::Component& component);
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);
    // Presses at from and moves to to with the button still held: the drag is left in progress.
    void dragAndHold (juce::Point<int> from, juce::Point<int> to, int steps = 8);
    // True when some component on the way up from the focused one consumed the key.
    bool pressKey (const juce::KeyPress& key);
    // Types text one character at a time, as key presses at the peer.
    void type (const juce::String& text);

    // One line per component: depth, id, kind, visible, focus, bounds. Direct children are all listed;
    // deeper components only when they carry an id.
    juce::String dumpTree();
    // The ids of the editor's direct children that have one, in child order.
    juce::StringArray directChildIds();

    // Saves an X-server screenshot of the window (or of the whole screen, with the windows that lie
    // over it such as a tooltip) under build/screenshots; returns the file (which does not exist when
    // the capture failed).
    juce::File screenshot (const juce::String& name, bool wholeScreen = false);

private:
    void mouseEvent (juce::Point<int> position, juce::ModifierKeys modifiers);

    VortisaneAudioProcessor& processor;
    std::unique_ptr<VortisaneAudioProcessorEditor> editorComponent;
    juce::int64 eventTime = 0;
};

// Lets a test open top-level windows of its own (alert windows add themselves to the desktop) on an X
// server without a window manager; EditorWindow does this by itself.
void ignoreMissingWindowManagerErrors();

// Clicks the button with this caption inside a dialog (a file dialog, an alert), with mouse events
// entered at the peer of the window that shows it; false when there is no such button or peer.
bool clickButtonInWindow (juce::Component& window, const juce::String& caption);

// The last text editor in the component's tree, in child order, that is showing (a dialog's file-name
// field); nullptr when none is.
juce::TextEditor* findShowingTextEditor (juce::Component& parent);

// The text of a label, button, combo box or text editor.
juce::String textOf (const juce::Component& component);
} // namespace vortisane::testing
