#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/LayoutKeyboard.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vortisane::testing;

// Keys typed on the X server as a user types them: the layout set with setxkbmap, the keys pressed
// through XTEST, the text read from the text field the keys went to.
namespace
{
// The keys of one chord, pressed in order and released in reverse.
using Chord = std::vector<int>;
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

// The locale the program finds in its environment (LANG, LC_CTYPE and LC_ALL alike), for one test;
// the window tests run one to a process, and the window reads it when it first takes the focus.
class ScopedLocaleEnvironment
{
public:
    explicit ScopedLocaleEnvironment (const char* locale)
    {
        for (const auto* name : names)
        {
            if (const auto* old = std::getenv (name))
                previous.emplace_back (name, std::string (old));
            else
                previous.emplace_back (name, std::nullopt);

            setenv (name, locale, 1);
        }
    }

    ~ScopedLocaleEnvironment()
    {
        for (const auto& [name, value] : previous)
        {
            if (value.has_value())
                setenv (name, value->c_str(), 1);
            else
                unsetenv (name);
        }
    }

private:
    static constexpr const char* names[] = { "LANG", "LC_CTYPE", "LC_ALL" };
    std::vector<std::pair<const char*, std::optional<std::string>>> previous;
};

// Types each row's keys into the artist field of a fresh window and compares the text.
void typeDeadKeysAndComposeSequences()
{
    struct Case
    {
        const char* name;
        const char* layouts;
        const char* variant;
        const char* options;
        int group;
        std::vector<Chord> keys;
        const char* expected;
    };

    // The rows change the layout as a user does while the program runs.
    const Case cases[] = {
        { "German: dead acute, e", "de", "", "", 0, { { K::keyEquals }, { K::keyE } }, "\xc3\xa9" },
        { "German: dead acute twice", "de", "", "", 0, { { K::keyEquals }, { K::keyEquals } }, "\xc2\xb4" },
        { "German: Shift, dead grave, a", "de", "", "", 0, { { K::keyLeftShift, K::keyEquals }, { K::keyA } }, "\xc3\xa0" },
        { "German: AltGr+Q, AltGr+E", "de", "", "", 0, { { K::keyRightAlt, K::keyQ }, { K::keyRightAlt, K::keyE } }, "@\xe2\x82\xac" },
        { "Compose key: o, e", "us", "", "compose:menu", 0, { { K::keyMenu }, { K::keyO }, { K::keyE } }, "\xc5\x93" },
        { "Compose key: e, =", "us", "", "compose:menu", 0, { { K::keyMenu }, { K::keyE }, { K::keyEquals } }, "\xe2\x82\xac" },
        { "US international: apostrophe, e", "us", "intl", "", 0, { { K::keyApostrophe }, { K::keyE } }, "\xc3\xa9" },
        { "US international: apostrophe, space", "us", "intl", "", 0, { { K::keyApostrophe }, { K::keySpace } }, "'" },
        { "US international: apostrophe, s", "us", "intl", "", 0, { { K::keyApostrophe }, { K::keyS } }, "\xc5\x9b" },
        { "Russian group of us,ru: plain keys", "us,ru", "", "", 1, { { K::keyS }, { K::keyLeftShift, K::keyL } }, "\xd1\x8b\xd0\x94" },
        { "US: plain and shifted keys", "us", "", "", 0, { { K::keyLeftShift, K::keyC }, { K::keyA }, { K::keyApostrophe } }, "Ca'" },
    };

    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    LayoutKeyboard keyboard;
    ASSERT_TRUE (keyboard.isOpen()) << "needs libXtst and the X server";
    auto* artist = artistField (window);
    ASSERT_NE (artist, nullptr);
    auto& field = *artist;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (setLayout (keyboard, c.layouts, c.group, c.variant, c.options));
        field.clear();
        ASSERT_TRUE (window.focus (field));

        for (const auto& chord : c.keys)
            keyboard.press (chord);

        const auto expected = juce::String::fromUTF8 (c.expected);
        pumpUntil ([&] { return field.getText() == expected; });
        EXPECT_EQ (field.getText(), expected);
    }
}

} // namespace

TEST (KeyboardLayout, DeadKeysAndComposeSequencesTypeTheCharacterTheyMakeInAUtf8Locale)
{
    ScopedLocaleEnvironment locale ("C.UTF-8");
    typeDeadKeysAndComposeSequences();
}

// A program started with LANG=C (a launcher, a service, a bare session) composes the same characters.
TEST (KeyboardLayout, DeadKeysAndComposeSequencesTypeTheCharacterTheyMakeInTheCLocale)
{
    ScopedLocaleEnvironment locale ("C");
    typeDeadKeysAndComposeSequences();
}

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

// A composition begun in one text field ends when the focus leaves it: the keys that follow in the
// next field type as they are, and the field it was begun in keeps its text.
TEST (KeyboardLayout, ACompositionLeftUnfinishedInOneFieldDoesNotFinishInTheNext)
{
    struct Case
    {
        const char* name;
        const char* layouts;
        const char* variant;
        const char* options;
        std::vector<Chord> begun;
        bool byClick;
    };

    const Case cases[] = {
        { "German dead acute, focus given", "de", "", "", { { K::keyEquals } }, false },
        { "German dead acute, field clicked", "de", "", "", { { K::keyEquals } }, true },
        { "Compose key and o, field clicked", "us", "", "compose:menu", { { K::keyMenu }, { K::keyO } }, true },
        { "US international apostrophe, focus given", "us", "intl", "", { { K::keyApostrophe } }, false },
    };

    ScopedLocaleEnvironment locale ("C.UTF-8");
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    LayoutKeyboard keyboard;
    ASSERT_TRUE (keyboard.isOpen()) << "needs libXtst and the X server";
    window.editor().setInterfaceMode (false);
    auto& seed = window.access().seedEditor();
    auto* search = dynamic_cast<juce::TextEditor*> (window.find ("presetTextSearch"));
    ASSERT_NE (search, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (setLayout (keyboard, c.layouts, 0, c.variant, c.options));
        seed.setText ("41", false);
        search->clear();
        ASSERT_TRUE (window.focus (seed));
        seed.moveCaretToEnd();

        for (const auto& chord : c.begun)
            keyboard.press (chord);

        pumpMessages (100);
        ASSERT_TRUE (c.byClick ? window.clickToFocus (*search) : window.focus (*search));
        keyboard.press ({ K::keyE });
        keyboard.press ({ K::keyLeftShift, K::keyA });

        pumpUntil ([&] { return search->getText().length() >= 2; });
        EXPECT_EQ (search->getText(), juce::String ("eA"));
        EXPECT_EQ (seed.getText(), juce::String ("41"));
    }
}

// Outside a text field keys are the program's own: a dead key or the compose key pressed on the
// editor begins no composition the user cannot see, and the arrow key that follows seeks.
TEST (KeyboardLayout, ADeadKeyPressedOutsideATextFieldLeavesTheNextKeyToTheShortcuts)
{
    struct Case
    {
        const char* name;
        const char* layouts;
        const char* variant;
        const char* options;
        std::vector<Chord> before;
    };

    const Case cases[] = {
        { "The arrow alone", "us", "", "", {} },
        { "German dead acute", "de", "", "", { { K::keyEquals } } },
        { "Compose key", "us", "", "compose:menu", { { K::keyMenu } } },
        { "Compose key and o", "us", "", "compose:menu", { { K::keyMenu }, { K::keyO } } },
        { "US international apostrophe", "us", "intl", "", { { K::keyApostrophe } } },
    };

    ScopedLocaleEnvironment locale ("C.UTF-8");
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    LayoutKeyboard keyboard;
    ASSERT_TRUE (keyboard.isOpen()) << "needs libXtst and the X server";
    auto access = window.access();
    const juce::String seeked ("SEEK +5% / EQUAL-POWER FADE");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (setLayout (keyboard, c.layouts, 0, c.variant, c.options));
        ASSERT_TRUE (window.focus (window.editor()));
        window.editor().setStatusMessage ({}, 0);

        for (const auto& chord : c.before)
            keyboard.press (chord);

        keyboard.press ({ K::keyRight });
        pumpUntil ([&] { return access.statusMessage() == seeked; });
        EXPECT_EQ (access.statusMessage(), seeked);
    }
}
