/*
 * Drives the QUARN controls through an editor window on a prepared processor and compares what the
 * window shows with what the processor holds. A test sets a seed or personality and clicks a
 * component found by its id; window.tick() then stands in for the editor's timer, so countdowns
 * and button states advance by a known number of steps. Results are read from three places: the
 * status message, the buttons' state, and the processor's session and parameter values. The
 * processor is created before its window because the window works on it and must be destroyed
 * first.
 */
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Every parameter's plain value, by id.
std::map<juce::String, float> parameterValues (VortisaneAudioProcessor& processor)
{
    // getValue() is JUCE's normalised value from 0 to 1, not the value in the parameter's own
    // units. That suits the use made of these maps, which is comparing two whole sounds with each
    // other. A parameter that is not a RangedAudioParameter is left out.
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();
    return values;
}

juce::Button& button (EditorWindow& window, const juce::String& id)
{
    // The id must name a juce::Button in this window. The reference belongs to the window, so it
    // must not be kept beyond it.
    auto* b = dynamic_cast<juce::Button*> (window.find (id));
    EXPECT_NE (b, nullptr) << id;
    return *b;
}

// Plays a sine through the processor as a host would, so the Keep That history has sound in it.
void playSignal (VortisaneAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // The phase runs on across blocks: block 1 starts at sample 512, where block 0 ended, so
        // the sine has no jump at a block edge. The buffer is filled anew for each block because
        // processBlock works in place.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.3f * std::sin (0.05f * (float) (b * 512 + i)));
        processor.processBlock (block, midi);
    }
}
} // namespace

TEST (EditorQuarnSurface, QuarnClickWithAnEmptySeedRevealsThenCompletes)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    ASSERT_TRUE (access.quarnMode());
    // The false keeps the text editor from sending a change message, so the empty field is first
    // acted on by the click.
    access.seedEditor().setText ({}, false);

    window.click (*window.find ("quarnGenerate"));

    // An empty field counts as seed 0, and the seed that was used is written back so that it can
    // be seen and repeated.
    EXPECT_EQ (access.seedEditor().getText(), "0");
    EXPECT_EQ (access.statusMessage(),
               "QUARN / DRUNK / A ACTIVE / FOUR EXACT VARIANTS READY / BLIND FALLBACK (LOW CONFIDENCE) / REVEALING ACTUAL CHOICES");
    EXPECT_EQ (processor->getQuarnSession().seed, 0u);
    // Checked before any tick: the variant is already active while the reveal is still counting
    // down.
    EXPECT_EQ (access.activeVariant(), processor->getQuarnSession().selectedVariant);

    // The countdown lasts 30 ticks: after 29 the reveal text still stands, and the thirtieth
    // replaces it. Testing both sides of that step catches a count that is off by one.
    window.tick (29);
    EXPECT_TRUE (access.statusMessage().endsWith ("REVEALING ACTUAL CHOICES"));
    window.tick (1);
    EXPECT_EQ (access.statusMessage(), "QUARN REVEAL COMPLETE / AUDIO WAS AVAILABLE IMMEDIATELY");
    EXPECT_TRUE (textOf (*window.find ("transportStatus")).contains ("QUARN REVEAL COMPLETE"));

    // INSTANT: no countdown, and no reveal message afterwards.
    window.click (*window.find ("quarnReducedMotion"));
    ASSERT_TRUE (button (window, "quarnReducedMotion").getToggleState());
    window.click (*window.find ("quarnGenerate"));
    EXPECT_TRUE (access.statusMessage().endsWith (" / INSTANT")) << access.statusMessage();
    // 40 ticks is more than the 30 of a normal reveal, so a countdown started by mistake would
    // have ended and left its message.
    window.tick (40);
    EXPECT_FALSE (access.statusMessage().contains ("REVEAL COMPLETE"));

    const auto shot = window.screenshot ("quarn-surface-after-generation");
    EXPECT_TRUE (shot.existsAsFile());
}

TEST (EditorQuarnSurface, SeedAndPersonalityChoices)
{
    struct Case
    {
        const char* seedText;
        int personalityIndex; // 0 AUTO, 11 ???
        const char* button;
        const char* expectedSeedField;
        const char* expectedStatusStart;
        bool blindNote;
    };
    // With AUTO (0) the seed also decides the personality, DRUNK for 0 and PANIC for 123, and the
    // status carries the blind note; the rows with index 11 expect no note. On quarnAgain the
    // largest 32-bit seed, 4294967295, is followed by 0. dailyQuarn replaces the typed 77 with a
    // seed of its own.
    const Case cases[] = {
        { "", 0, "quarnGenerate", "0", "QUARN / DRUNK / ", true },        { "0", 11, "quarnGenerate", "0", "QUARN / BROKEN / ", false },
        { "123", 0, "quarnGenerate", "123", "QUARN / PANIC / ", true },   { "123", 11, "quarnGenerate", "123", "QUARN / GHOST / ", false },
        { "4294967295", 0, "quarnAgain", "0", "QUARN / DRUNK / ", true }, { "77", 0, "dailyQuarn", "1027587432", "DAILY QUARN / ", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.button) + " " + c.seedText + " " + juce::String (c.personalityIndex));
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        auto access = window.access();
        // The clock is fixed so that the seed expected from dailyQuarn does not depend on the day
        // of the run. JUCE counts months from 0, so month 4 is May.
        access.setClock ([] { return juce::Time (2024, 4, 1, 12, 0, 0, 0, true); });
        access.seedEditor().setText (c.seedText, false);
        // Selecting a personality on the Quarn surface generates at once; the click below makes a fresh session.
        dynamic_cast<juce::ComboBox&> (*window.find ("quarnPersonality"))
                .setSelectedItemIndex (c.personalityIndex, juce::sendNotificationSync);

        window.click (*window.find (c.button));

        EXPECT_EQ (access.seedEditor().getText(), c.expectedSeedField);
        EXPECT_EQ (juce::String (processor->getQuarnSession().seed), c.expectedSeedField);
        EXPECT_TRUE (access.statusMessage().startsWith (c.expectedStatusStart)) << access.statusMessage();
        EXPECT_EQ (access.statusMessage().contains (" / BLIND FALLBACK (LOW CONFIDENCE) / "), c.blindNote) << access.statusMessage();
    }
}

TEST (EditorQuarnSurface, SameSeedGivesTheSameVariants)
{
    // The sessions are copied out here because the processor and window of each pass are gone when
    // the comparison runs. Two separate processors also mean that no state of the first run can
    // help the second.
    std::array<QuarnSession, 2> sessions;
    for (auto& session : sessions)
    {
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        window.access().seedEditor().setText ("424242", false);
        window.click (*window.find ("quarnGenerate"));
        session = processor->getQuarnSession();
    }

    // Without this check, two runs that both generated nothing could compare as equal and pass.
    ASSERT_TRUE (sessions[0].isComplete());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE (sessions[0].variants[i].isEquivalentTo (sessions[1].variants[i])) << i;
}

TEST (EditorQuarnSurface, ButtonsFollowTheSession)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const char* quarnOnly[] = { "quarnBefore", "quarnVariant0", "quarnVariant3", "quarnKeep", "copyQuarnDna" };
    for (const auto* id : quarnOnly)
        EXPECT_FALSE (button (window, id).isEnabled()) << id;
    EXPECT_FALSE (access.mutationVariantButton (0).isEnabled());

    window.click (*window.find ("quarnGenerate"));
    for (const auto* id : quarnOnly)
        EXPECT_TRUE (button (window, id).isEnabled()) << id;
    EXPECT_TRUE (button (window, "quarnVariant0").getToggleState());
    EXPECT_FALSE (button (window, "quarnBefore").getToggleState());
    EXPECT_TRUE (button (window, "keepThat").isEnabled());
    window.tick(); // the studio buttons follow on the next tick
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (access.mutationVariantButton (i).isEnabled(), i < processor->getVariantCount()) << i;

    // A variant: its label in the status, its button toggled, BEFORE not.
    window.click (*window.find ("quarnVariant2"));
    EXPECT_EQ (access.activeVariant(), 2);
    // The label is read from the button, so the checks below require the status, tooltip and title
    // to use the same text as the button face.
    const auto label = button (window, "quarnVariant2").getButtonText();
    EXPECT_TRUE (label.startsWith ("C"));
    EXPECT_EQ (access.statusMessage(), "VARIANT " + label + " ACTIVE / KEEP OR RETURN TO BEFORE");
    EXPECT_EQ (button (window, "quarnVariant2").getTooltip(), "Audition exact QUARN variant " + label);
    EXPECT_EQ (button (window, "quarnVariant2").getTitle(), "Audition QUARN " + label);
    EXPECT_TRUE (button (window, "quarnVariant2").getToggleState());
    EXPECT_FALSE (button (window, "quarnVariant0").getToggleState());
    const auto variantSound = parameterValues (*processor);

    // BEFORE: the baseline again, as one undoable step back to the variant.
    window.click (*window.find ("quarnBefore"));
    // -1 stands for the baseline, where no variant is active.
    EXPECT_EQ (access.activeVariant(), -1);
    EXPECT_EQ (access.statusMessage(), "BEFORE ACTIVE / EXACT QUARN BASELINE RESTORED");
    EXPECT_TRUE (button (window, "quarnBefore").getToggleState());
    // The two sounds must differ here, or the comparison after the undo would pass even if undo
    // changed nothing.
    EXPECT_NE (parameterValues (*processor), variantSound);
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (parameterValues (*processor), variantSound);

    // KEEP of the auditioned variant.
    window.click (*window.find ("quarnKeep"));
    EXPECT_EQ (access.statusMessage(), "VARIANT KEPT / EXACT DNA READY");

    // Re-reading the same session leaves the user's controls alone.
    auto& slider = dynamic_cast<juce::Slider&> (*window.find ("quarnSanityChaos"));
    // 80 is away from the slider's starting 35, so a tick that wrote the session's controls back
    // would show.
    slider.setValue (80.0, juce::sendNotificationSync);
    window.tick (3);
    EXPECT_EQ (slider.getValue(), 80.0);
}

TEST (EditorQuarnSurface, SanityChaosCaptionsFollowThePersonality)
{
    auto processor = makePreparedProcessor (false); // Studio: changing the personality generates nothing
    EditorWindow window (*processor);
    auto& personality = dynamic_cast<juce::ComboBox&> (*window.find ("quarnPersonality"));
    auto& slider = dynamic_cast<juce::Slider&> (*window.find ("quarnSanityChaos"));
    auto& value = *window.find ("quarnSanityChaosValue");
    // Both ends of the scale share one caption, held apart by exactly 25 spaces.
    const auto blanks = juce::String::repeatedString (" ", 25);

    personality.setSelectedItemIndex (12, juce::sendNotificationSync);
    EXPECT_EQ (textOf (value), "ENHANCE 0%" + blanks + "100%");
    EXPECT_EQ (slider.getTitle(), "Enhance amount: 35%");
    EXPECT_TRUE (slider.getTooltip().startsWith ("0% recalls the exact baseline;"));
    EXPECT_FALSE (processor->getQuarnSession().isComplete());

    personality.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (textOf (value), "SANITY 0%" + blanks + "CHAOS 100%");
    EXPECT_EQ (slider.getTitle(), "Sanity to Chaos intensity: 35%");
    // The amount stays at 35 through both changes of personality; just its wording changes.
    EXPECT_EQ (slider.getValue(), 35.0);
    EXPECT_FALSE (processor->getQuarnSession().isComplete());

    // On the Quarn surface the same change generates, from the session's baseline.
    window.editor().setInterfaceMode (true);
    // This has to be a real change, from 3 to 12: a JUCE ComboBox sends no notification when the
    // item is already selected.
    personality.setSelectedItemIndex (12, juce::sendNotificationSync);
    EXPECT_TRUE (processor->getQuarnSession().isComplete());
    EXPECT_TRUE (window.access().statusMessage().startsWith ("QUARN / ENHANCE / ")) << window.access().statusMessage();
}

TEST (EditorQuarnSurface, KeepAndKeepThatRequests)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    window.editor().setInterfaceMode (true);
    auto access = window.access();

    button (window, "quarnKeep").setEnabled (true); // as a shortcut reaches it without a session
    button (window, "quarnKeep").triggerClick();
    // triggerClick() posts the click as a message, so the message loop must run before the status
    // can be read.
    pumpMessages();
    EXPECT_EQ (access.statusMessage(), "SELECT A QUARN VARIANT BEFORE KEEPING IT");

    playSignal (*processor, 200);
    access.captureLengthBox().setSelectedId (5, juce::sendNotificationSync); // "16 BARS"
    window.click (*window.find ("keepThat"));
    // 16 bars are selected but 8 are reported, so the message gives the length that was requested
    // of the processor, not the text of the box.
    EXPECT_EQ (access.statusMessage(), "KEEP THAT 8 BARS REQUESTED / FREEZING AT THE NEXT AUDIO BOUNDARY");
    // No audio block is processed after the click, so the freeze cannot happen and the request
    // stays pending for the rest of the test.
    EXPECT_TRUE (processor->isKeepThatPending());
    window.tick();
    EXPECT_FALSE (button (window, "keepThat").isEnabled());
    EXPECT_FALSE (button (window, "beforeAfterCapture").isEnabled());

    // A second request before the freeze: the processor's sentence.
    button (window, "beforeAfterCapture").setEnabled (true);
    // The tick had disabled this button. Switching it on by hand lets the click reach the
    // processor, whose own refusal is then shown; it also shows that the two capture buttons share
    // one pending request.
    window.click (*window.find ("beforeAfterCapture"));
    EXPECT_EQ (access.statusMessage(), "A Keep That snapshot is already being prepared.");
}

TEST (EditorQuarnSurface, CopyDnaThenPasteIntoASecondProcessor)
{
    auto source = makePreparedProcessor (true);
    auto target = makePreparedProcessor (true);

    {
        EditorWindow window (*source);
        window.click (*window.find ("copyQuarnDna"));
        // Disabled before a session: nothing copied, nothing said.
        juce::SystemClipboard::copyTextToClipboard ("not a dna text");
        window.access().seedEditor().setText ("9001", false);
        window.click (*window.find ("quarnGenerate"));
        // Variant 1 is chosen in place of the first one, active after generation, so the copied
        // text has to carry the selection as well as the seed.
        window.click (*window.find ("quarnVariant1"));
        window.click (*window.find ("copyQuarnDna"));
        EXPECT_EQ (window.access().statusMessage(), "EXACT VERSIONED VORTISANE DNA COPIED");
        EXPECT_NE (juce::SystemClipboard::getTextFromClipboard(), "not a dna text");
    }

    EditorWindow window (*target);
    const auto before = parameterValues (*target);
    window.click (*window.find ("pasteQuarnDna"));
    EXPECT_EQ (window.access().statusMessage(), "DNA IMPORTED / PARENT LINEAGE RETAINED OFFLINE");
    // The source's window is closed by now, but its processor still holds the copied variant's
    // sound. The check after this one makes sure that the target really changed and was not equal
    // from the start.
    EXPECT_EQ (parameterValues (*target), parameterValues (*source));
    EXPECT_NE (parameterValues (*target), before);
    EXPECT_EQ (window.access().activeVariant(), target->getQuarnSession().selectedVariant);
    EXPECT_EQ (window.access().seedEditor().getText(), "9001");

    // Foreign text: the processor's sentence, and the sound stays.
    const auto imported = parameterValues (*target);
    juce::SystemClipboard::copyTextToClipboard ("hello there");
    juce::String expectedError;
    // Importing directly first yields the sentence that the window must show for the same text.
    // The sound was recorded before this call, so the last check covers both refused imports.
    EXPECT_FALSE (target->importDna ("hello there", expectedError));
    window.click (*window.find ("pasteQuarnDna"));
    EXPECT_EQ (window.access().statusMessage(), expectedError);
    EXPECT_FALSE (expectedError.isEmpty());
    EXPECT_EQ (parameterValues (*target), imported);
}
