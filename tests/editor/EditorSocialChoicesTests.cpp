#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::ComboBox& combo (EditorWindow& window, const juce::String& id)
{
    auto* box = dynamic_cast<juce::ComboBox*> (window.find (id));
    EXPECT_NE (box, nullptr) << id;
    return *box;
}

juce::TextEditor& artistField (EditorWindow& window)
{
    return dynamic_cast<juce::TextEditor&> (*window.find ("videoArtist"));
}

juce::Button& effectedOnlyToggle (EditorWindow& window)
{
    return dynamic_cast<juce::Button&> (*window.find ("videoEffectedOnly"));
}

// A keyboard user's choice: the box takes the focus and the arrow keys, entered at the peer, step to
// the item (the pop-up menu cannot be driven by synthetic pointer events on X11). The box is given
// the focus again before each key, as a user clicks back into it.
bool chooseWithKeys (EditorWindow& window, juce::ComboBox& box, const juce::String& itemText)
{
    for (int guard = 0; guard < box.getNumItems() && box.getText() != itemText; ++guard)
    {
        int target = -1;

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
                target = i;

        if (target < 0)
            return false;

        if (! box.hasKeyboardFocus (true))
        {
            box.grabKeyboardFocus();
            pumpMessages (10);
        }

        window.pressKey (juce::KeyPress (target > box.getSelectedItemIndex() ? juce::KeyPress::downKey : juce::KeyPress::upKey));
        pumpMessages (20);
    }

    return box.getText() == itemText;
}

// A loaded source long enough for every duration item: shorter selections leave only FULL to choose.
void loadThirtySecondSource (VortisaneAudioProcessor& processor)
{
    juce::String error;
    ASSERT_TRUE (processor.startSourcePreparation (writeWav ("thirty.wav", 2, 48000.0, 48000 * 30), error, false)) << error;
    ASSERT_EQ (waitForPreparation (processor).state, (int) SourcePreparationState::done);
}

juce::MemoryBlock hostState (VortisaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (VortisaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

void typeArtist (EditorWindow& window, const juce::String& text)
{
    EXPECT_TRUE (window.clickToFocus (artistField (window)));
    window.type (text);
}

// Takes the keyboard focus off the artist field, as a user clicking elsewhere does.
void leaveArtistField (EditorWindow& window)
{
    window.click (*window.find ("quarnPersonality"));
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (20);
    window.focus (window.editor());
    pumpMessages (10);
}
} // namespace

TEST (EditorSocialChoices, ChoicesAndArtistReachTheProcessorAndComeBackFromHostState)
{
    struct Case
    {
        const char* aspect;
        const char* duration;
        const char* background;
        std::array<int, 3> stored;
    };
    const Case cases[] = {
        { "16:9", "30 SEC", "VECTOR BLOOM", { 2, 1, 2 } },
        { "1:1", "FULL", "SPECTRAL FLUX", { 1, 2, 1 } },
        { "9:16", "15 SEC", "QUARN RINGS", { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.aspect);
        auto processor = makePreparedProcessor (true);
        loadThirtySecondSource (*processor);
        // Start away from every case so each choice has to move the box.
        processor->setSocialExportSettings (c.stored[0] == 0 ? 1 : 0, c.stored[1] == 0 ? 1 : 0, c.stored[2] == 0 ? 1 : 0);
        juce::MemoryBlock saved;

        {
            EditorWindow window (*processor);
            window.tick();
            ASSERT_TRUE (chooseWithKeys (window, combo (window, "socialAspect"), c.aspect));
            ASSERT_TRUE (chooseWithKeys (window, combo (window, "socialDuration"), c.duration));
            ASSERT_TRUE (chooseWithKeys (window, combo (window, "socialBackground"), c.background));
            EXPECT_EQ (processor->getSocialExportSettings(), c.stored);

            typeArtist (window, "Mira Vale");
            window.click (effectedOnlyToggle (window));
            EXPECT_EQ (processor->getVideoArtist(), std::make_pair (juce::String ("Mira Vale"), true));

            // The timer's write-back leaves the user's choices standing.
            window.tick (3);
            EXPECT_EQ (combo (window, "socialAspect").getText(), c.aspect);
            EXPECT_EQ (combo (window, "socialBackground").getText(), c.background);
            EXPECT_EQ (artistField (window).getText(), "Mira Vale");
            EXPECT_TRUE (effectedOnlyToggle (window).getToggleState());
            saved = hostState (*processor);
        }

        // A host reopening the session: a fresh processor, the saved state, then the editor.
        auto reopened = makePreparedProcessor (true);
        restore (*reopened, saved);
        // Restoring a state lets go of the source; the user loads it again.
        loadThirtySecondSource (*reopened);
        EXPECT_EQ (reopened->getSocialExportSettings(), c.stored);
        EditorWindow window (*reopened);
        EXPECT_EQ (combo (window, "socialAspect").getText(), c.aspect);
        EXPECT_EQ (combo (window, "socialDuration").getText(), c.duration);
        EXPECT_EQ (combo (window, "socialBackground").getText(), c.background);
        EXPECT_EQ (artistField (window).getText(), "Mira Vale");
        EXPECT_TRUE (effectedOnlyToggle (window).getToggleState());
    }
}

TEST (EditorSocialChoices, HostStateRestoredUnderAnOpenEditorShowsOnTheNextTick)
{
    auto source = makePreparedProcessor (true);
    source->setSocialExportSettings (2, 2, 1);
    source->setVideoArtist ("Night Shift", true);
    const auto saved = hostState (*source);

    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    typeArtist (window, "draft");
    EXPECT_EQ (processor->getVideoArtist().first, "draft");

    restore (*processor, saved);
    window.tick();
    EXPECT_EQ (combo (window, "socialAspect").getText(), "16:9");
    EXPECT_EQ (combo (window, "socialDuration").getText(), "FULL");
    EXPECT_EQ (combo (window, "socialBackground").getText(), "SPECTRAL FLUX");
    EXPECT_TRUE (effectedOnlyToggle (window).getToggleState());
    // The field being typed in is not pulled from under the user's caret...
    EXPECT_EQ (artistField (window).getText(), "draft");

    // ...but once the user leaves it, it shows what the processor holds.
    leaveArtistField (window);
    ASSERT_FALSE (artistField (window).hasKeyboardFocus (true));
    window.tick();
    EXPECT_EQ (artistField (window).getText(), "Night Shift");
    EXPECT_EQ (processor->getVideoArtist(), std::make_pair (juce::String ("Night Shift"), true));
}

TEST (EditorSocialChoices, HostileArtistTextIsStoredCleaned)
{
    juce::String hostile;
    for (int i = 0; i < 20; ++i)
        hostile << "ab\tc\r\nd" << juce::String::charToString ((juce::juce_wchar) 1) << "e\n";
    ASSERT_EQ (hostile.length(), 200);
    // Every control character becomes a space: the text goes into XML project files, which cannot
    // hold the others.
    const auto controls = "\r\n\t" + juce::String::charToString ((juce::juce_wchar) 1);
    const auto expected = hostile.substring (0, 80).replaceCharacters (controls, "    ");

    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    juce::SystemClipboard::copyTextToClipboard (hostile);
    EXPECT_TRUE (window.clickToFocus (artistField (window)));
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), hostile);
    window.pressKey (juce::KeyPress ('V', juce::ModifierKeys::commandModifier, 0));

    const auto [stored, effectedOnly] = processor->getVideoArtist();
    EXPECT_EQ (stored, expected);
    EXPECT_FALSE (stored.containsAnyOf ("\r\n\t"));
    EXPECT_FALSE (stored.containsChar ((juce::juce_wchar) 1));
    EXPECT_LE (stored.length(), 80);
    EXPECT_FALSE (effectedOnly);

    leaveArtistField (window);
    window.tick();
    EXPECT_EQ (artistField (window).getText(), expected);

    // The toggle writes the cleaned text back unchanged along with its own state.
    window.click (effectedOnlyToggle (window));
    EXPECT_EQ (processor->getVideoArtist(), std::make_pair (expected, true));
}

TEST (EditorSocialChoices, QuarnSurfaceScreenshot)
{
    auto processor = makePreparedProcessor (true);
    processor->setSocialExportSettings (2, 1, 2);
    processor->setVideoArtist ("Mira Vale", true);
    EditorWindow window (*processor);
    window.tick (2);
    for (const auto* id : { "socialAspect", "socialDuration", "socialBackground", "videoArtist", "videoEffectedOnly" })
    {
        ASSERT_NE (window.find (id), nullptr) << id;
        EXPECT_TRUE (window.find (id)->isShowing()) << id;
    }
    EXPECT_TRUE (window.screenshot ("quarn-social-choices").existsAsFile());
}

// The user's 15 / 30 SEC choice survives a start without a source (the plug-in, or the standalone
// program while the restored source is still being prepared): the box shows FULL while it must, the
// stored choice stays, and it shows again once the source allows it.
TEST (EditorSocialChoices, TheStoredDurationSurvivesAStartWithoutASource)
{
    // The plug-in never has a source of its own.
    {
        auto processor = makePreparedProcessor (false);
        processor->setSocialExportSettings (1, 1, 2);
        ProcessorTestAccess (*processor).unsavedChanges().startClean();
        EditorWindow window (*processor);
        window.editor().setInterfaceMode (true);
        window.tick (3);
        EXPECT_EQ (combo (window, "socialDuration").getText(), "FULL");
        EXPECT_EQ (processor->getSocialExportSettings(), (std::array<int, 3> { 1, 1, 2 }));
        EXPECT_FALSE (processor->isStateDirty());

        // Another choice made meanwhile keeps the stored duration too.
        ASSERT_TRUE (chooseWithKeys (window, combo (window, "socialAspect"), "16:9"));
        EXPECT_EQ (processor->getSocialExportSettings(), (std::array<int, 3> { 2, 1, 2 }));
    }

    // The standalone program restarted with a source that still has to be prepared.
    juce::MemoryBlock saved;
    {
        auto processor = makePreparedProcessor (true);
        loadThirtySecondSource (*processor);
        EditorWindow window (*processor);
        window.tick();
        ASSERT_TRUE (chooseWithKeys (window, combo (window, "socialDuration"), "30 SEC"));
        saved = hostState (*processor);
    }

    auto reopened = makePreparedProcessor (true);
    restore (*reopened, saved);
    EditorWindow window (*reopened);
    window.editor().setInterfaceMode (true);
    window.tick (3);
    EXPECT_EQ (reopened->getSocialExportSettings()[1], 1);

    waitForPreparation (*reopened);
    ASSERT_TRUE (reopened->hasLoadedSample());
    window.tick (2);
    EXPECT_EQ (combo (window, "socialDuration").getText(), "30 SEC");
    EXPECT_EQ (reopened->getSocialExportSettings()[1], 1);

    window.editor().setStatusMessage ({}, 0);
    window.tick();
    window.screenshot ("social-duration-kept-after-restart");
}
