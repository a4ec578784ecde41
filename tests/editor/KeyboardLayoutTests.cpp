#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/LayoutKeyboard.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;

// Keys typed on the X server as a user types them: the layout set with setxkbmap, the keys pressed
// through XTEST, the text read from the text field the keys went to.
namespace
{
using K = LayoutKeyboard;

// The key events are at the server once press() returns; the window reads them within a few rounds
// of the message loop.
bool pumpUntil (const std::function<bool()>& done)
{
    for (int round = 0; round < 100 && ! done(); ++round)
        pumpMessages (20);

    return done();
}

// Sets the layout and lets the window read the server's notice of the new keymap before any key.
bool setLayout (LayoutKeyboard& keyboard, const char* layouts, int group, const char* variant = "", const char* options = "")
{
    const auto set = keyboard.setLayout (layouts, variant, options) && keyboard.lockGroup (group);
    pumpMessages (100);
    return set;
}

// The Quarn surface's artist name field, shown.
juce::TextEditor* artistField (EditorWindow& window)
{
    window.editor().setInterfaceMode (true);
    return dynamic_cast<juce::TextEditor*> (window.find ("videoArtist"));
}
} // namespace

TEST (KeyboardLayout, LetterShortcutsWorkOnNonLatinLayouts)
{
    struct Case
    {
        const char* name;
        const char* layouts;
        int group;
        const char* letterOfKeyS;
    };

    const Case cases[] = {
        { "US", "us", 0, "s" },
        { "Russian group of us,ru", "us,ru", 1, "\xd1\x8b" },
        { "Russian alone", "ru", 0, "\xd1\x8b" },
        { "Greek alone", "gr", 0, "\xcf\x83" },
    };

    LayoutKeyboard keyboard;
    ASSERT_TRUE (keyboard.isOpen()) << "needs libXtst and the X server";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        auto access = window.access();
        window.editor().setInterfaceMode (false);
        access.seedEditor().setText ("41", false);
        ASSERT_TRUE (setLayout (keyboard, c.layouts, c.group));
        ASSERT_TRUE (window.focus (window.editor()));

        // Ctrl+L shows the Quarn surface and generates with the seed as it is; Ctrl+Shift+L advances
        // the seed first.
        keyboard.press ({ K::keyLeftControl, K::keyL });
        pumpUntil ([&] { return processor->getQuarnSession().isComplete(); });
        EXPECT_TRUE (access.quarnMode());
        EXPECT_TRUE (processor->getQuarnSession().isComplete());
        EXPECT_EQ (processor->getQuarnSession().seed, 41u);

        keyboard.press ({ K::keyLeftControl, K::keyLeftShift, K::keyL });
        pumpUntil ([&] { return processor->getQuarnSession().seed == 42u; });
        EXPECT_EQ (processor->getQuarnSession().seed, 42u);

        // In a text field Ctrl+A is the field's own: it selects all (it types no letter), and the
        // next key replaces the selection with the layout's letter.
        auto* artist = artistField (window);
        ASSERT_NE (artist, nullptr);
        auto& field = *artist;
        field.setText ("abc", false);
        ASSERT_TRUE (window.focus (field));
        keyboard.press ({ K::keyLeftControl, K::keyA });
        keyboard.press ({ K::keyS });
        const auto expected = juce::String::fromUTF8 (c.letterOfKeyS);
        pumpUntil ([&] { return field.getText() == expected; });
        EXPECT_EQ (field.getText(), expected);
    }
}
