// GoogleTest comes before Xlib's macros (None, Bool), which would clash with its names.
#include <gtest/gtest.h>

// Xlib's declarations are needed to move the X focus the way a window manager does.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls/KnobBank.h"
#include "editor/controls/ParameterKnob.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/HostedEditor.h"
#include "tests/support/TestProcessors.h"

#include <functional>

using namespace vortisane::testing;

namespace
{
::Window windowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()) : 0;
}

// Gives the X focus to this window and waits for the events that follow to be handled.
void setXFocus (::Window window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSetInputFocus (display, window, RevertToParent, CurrentTime);
        juce::X11Symbols::getInstance()->xSync (display, False);
    }

    pumpMessages (100);
}

// The editor's window holds the X focus and the given field the editor's focus, as after a click
// into the field.
bool focusField (HostedEditor& view, juce::Component& field)
{
    for (int i = 0; i < 50 && ! view.editor().getPeer()->isFocused(); ++i)
        setXFocus (windowOf (view.editor()));

    for (int i = 0; i < 5 && ! field.hasKeyboardFocus (false); ++i)
    {
        field.grabKeyboardFocus();
        pumpMessages (20);
    }

    return field.hasKeyboardFocus (false);
}

// A click in a window embedded in a host's, in the order a user's click arrives there: the window
// manager gives the focus to the host's frame (the editor's window loses it), the press and release
// reach the editor, and the host hands the focus back to the editor's window after them.
void clickAsInAHost (HostedEditor& view, juce::Component& target, int clicks = 1)
{
    setXFocus (windowOf (view.host));
    ASSERT_FALSE (view.editor().getPeer()->isFocused());

    auto& editor = view.editor();
    auto& peer = *editor.getPeer();
    const auto position = editor.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    static juce::int64 eventTime = 0;
    eventTime = juce::jmax (eventTime + 1000, juce::Time::currentTimeMillis());

    const auto send = [&] (juce::ModifierKeys modifiers)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, eventTime++);
    };

    send ({});

    for (int i = 0; i < clicks; ++i)
    {
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send ({});
    }

    setXFocus (windowOf (editor));
}

void typeInto (HostedEditor& view, const juce::String& text)
{
    for (auto c : text)
        view.editor().getPeer()->handleKeyPress (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), {}, c));

    pumpMessages (20);
}
} // namespace

// In a host, every click in the plug-in's window takes the X focus away from it and gives it back
// (the window manager focuses the host's frame, the host hands the focus on to the plug-in after the
// click). The window's focus coming back put the keyboard focus back on the field that had it before
// the click: once a text field had been typed into, clicking another field (or a knob's value box)
// left the caret in the first one, and the keys typed went there. The field clicked keeps the focus
// and takes the keys, as it does in the standalone window.
TEST (EmbeddedEditorFocus, TheFieldClickedKeepsTheFocusWhenTheWindowGetsItBackAfterTheClick)
{
    ignoreMissingWindowManagerErrors();
    auto processor = makePluginProcessor();
    HostedEditor view (*processor);
    ASSERT_TRUE (view.isOpen());

    auto access = view.access();
    auto& seed = access.seedEditor();
    auto* search = dynamic_cast<juce::TextEditor*> (view.editor().findChildWithID ("presetTextSearch"));
    ASSERT_NE (search, nullptr);
    auto* knob = access.knobBank().find ("resFreq");
    ASSERT_NE (knob, nullptr);
    seed.setText ("7", juce::dontSendNotification);

    struct Case
    {
        const char* name;
        juce::TextEditor& first;
        std::function<void()> clickSecond;
        std::function<juce::TextEditor*()> fieldClicked;
        juce::String typed, expected;
    };

    const Case cases[] = {
        { "from the seed to the preset search", seed, [&] { clickAsInAHost (view, *search); }, [&] { return search; }, "bass",
          "bass" },
        { "from the preset search to the seed", *search, [&] { clickAsInAHost (view, seed); }, [&] { return &seed; }, "42", "742" },
        { "from the seed to a knob's value box", seed, [&] { clickAsInAHost (view, knob->getValueLabel(), 2); },
          [&] { return knob->getValueLabel().getCurrentTextEditor(); }, "A4", "A4" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        search->clear();
        ASSERT_TRUE (focusField (view, c.first));
        const auto firstText = c.first.getText();

        c.clickSecond();

        auto* clicked = c.fieldClicked();
        ASSERT_NE (clicked, nullptr);
        EXPECT_TRUE (clicked->hasKeyboardFocus (false));
        EXPECT_FALSE (c.first.hasKeyboardFocus (false));

        typeInto (view, c.typed);
        EXPECT_EQ (clicked->getText(), c.expected);
        EXPECT_EQ (c.first.getText(), firstText);

        if (knob->getValueLabel().isBeingEdited())
            knob->getValueLabel().hideEditor (true);
    }
}
