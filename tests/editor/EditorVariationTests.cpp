/*
 * Drives the MUTATE, GENERATE, variant, undo and redo buttons through a real editor window and
 * compares the processor's parameters before and after. The seed field feeds both generators:
 * MUTATE adds one to it and changes the sound, while GENERATE takes it as it stands and only fills
 * a list of four variants. The active variant is -1 for the baseline A, 0 to 3 for B1 to B4 and -2
 * after undo or redo. The later tests cover locked knobs, the seed field's layout and the seed's
 * survival when the editor is rebuilt.
 */
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;

namespace
{
// Joins the normalised parameter values into one text in the processor's parameter order, so two
// sounds can be compared with a single string comparison and a failure prints both.
juce::String liveParameters (VortisaneAudioProcessor& processor)
{
    juce::String values;

    for (auto* p : processor.getParameters())
        values << p->getValue() << ";";

    return values;
}

// True when every parameter node of tree holds the value the live state holds.
bool liveStateMatches (VortisaneAudioProcessor& processor, const juce::ValueTree& tree)
{
    const auto live = processor.getParameterState().copyState();

    // Children of another type are skipped, and a tree with no PARAM child counts as a match.
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && nodeValue (live, child["id"]) != static_cast<double> (child["value"]))
            return false;

    return true;
}

// A ValueTree is a handle to shared data, so copying the vector alone would still follow later
// edits to the originals; createCopy detaches each tree.
std::vector<juce::ValueTree> copiesOf (const std::vector<juce::ValueTree>& trees)
{
    std::vector<juce::ValueTree> copies;

    for (const auto& t : trees)
        copies.push_back (t.createCopy());

    return copies;
}
} // namespace

TEST (EditorVariation, MutateAdvancesTheSeedFirst)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();

    struct Case
    {
        const char* seedText;
        const char* after;
    };
    // An empty field counts as 0 and becomes 1. The largest 32-bit value wraps to 0. For the last
    // row, 9999999999 - 2 x 4294967296 = 1410065407, and adding one gives 1410065408.
    const Case cases[] = {
        { "", "1" }, { "42", "43" }, { "4294967295", "0" }, { "9999999999", "1410065408" }, // counts as its low 32 bits, 1410065407
    };
    for (const auto& c : cases)
    {
        access.seedEditor().setText (c.seedText, juce::dontSendNotification);
        window.click (access.mutateButton());
        EXPECT_EQ (access.seedEditor().getText(), c.after) << c.seedText;
        EXPECT_EQ (access.statusMessage(), "MUTATED / CHARACTER STAGES PUSHED / UNDO TO RETURN");
        EXPECT_EQ (access.activeVariant(), -1);
        // MUTATE leaves no variants behind, so there is no baseline for A to return to.
        EXPECT_FALSE (access.variantAButton().isEnabled());
    }

    // The mutation used the advanced seed: the same seed and strength from the same sound give the
    // same result.
    const auto before = processor->getParameterState().copyState();
    // The field has to be set to 41 again for the second run, because the first click leaves 42 in
    // it; both runs then mutate with 42.
    access.seedEditor().setText ("41", juce::dontSendNotification);
    window.click (access.mutateButton());
    const auto first = liveParameters (*processor);
    processor->applyStateSnapshot (before);
    access.seedEditor().setText ("41", juce::dontSendNotification);
    window.click (access.mutateButton());
    EXPECT_EQ (liveParameters (*processor), first);
    access.seedEditor().setText ("42", juce::dontSendNotification);
    // Each comparison starts from the same saved sound, since a mutation builds on whatever is
    // live.
    processor->applyStateSnapshot (before);
    window.click (access.mutateButton());
    // Starting from 42 mutates with 43, so the result has to differ from the one made with 42.
    EXPECT_NE (liveParameters (*processor), first);
}

TEST (EditorVariation, GenerateUsesTheSeedAsItIsAndKeepsTheSound)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    const ProcessorTestAccess processorAccess (*processor);
    const auto sound = liveParameters (*processor);

    // Sets the field, clicks GENERATE and checks that the text stays as typed. It returns detached
    // copies, so an earlier result can still be compared after a later click.
    const auto generate = [&] (const char* seedText)
    {
        access.seedEditor().setText (seedText, juce::dontSendNotification);
        window.click (access.generateVariantsButton());
        EXPECT_EQ (access.seedEditor().getText(), seedText);
        return copiesOf (processorAccess.variation().getVariants());
    };
    // Order matters here: variant i is compared with variant i, including all properties and
    // children.
    const auto same = [] (const std::vector<juce::ValueTree>& a, const std::vector<juce::ValueTree>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (! a[i].isEquivalentTo (b[i]))
                return false;
        return true;
    };

    const auto once = generate ("1410065407");
    ASSERT_EQ (once.size(), 4u);
    EXPECT_EQ (liveParameters (*processor), sound);
    EXPECT_EQ (access.statusMessage(), "4 DISTINCT VARIANTS READY / A IS THE BASELINE");
    EXPECT_EQ (access.activeVariant(), -1);
    EXPECT_TRUE (access.variantAButton().getToggleState());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (access.mutationVariantButton (i).isEnabled()) << i;

    EXPECT_TRUE (same (generate ("1410065407"), once));
    // Only the low 32 bits count, so 9999999999 stands for 1410065407 and gives the same four
    // variants; the next seed up must not.
    EXPECT_TRUE (same (generate ("9999999999"), once));
    EXPECT_FALSE (same (generate ("1410065408"), once));
    // The two calls may run in either order, which is harmless because each one sets the field
    // itself before clicking.
    EXPECT_TRUE (same (generate (""), generate ("0")));
    EXPECT_EQ (liveParameters (*processor), sound);
}

TEST (EditorVariation, VariantUndoRedoAndBaseline)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    const ProcessorTestAccess processorAccess (*processor);

    window.click (access.generateVariantsButton());
    const auto baseline = liveParameters (*processor);
    // The copies are the reference for the undo and redo checks further down, independent of what
    // the processor does with its own list.
    const auto variants = copiesOf (processorAccess.variation().getVariants());
    ASSERT_EQ (variants.size(), 4u);
    window.tick();

    window.click (access.mutationVariantButton (2));
    EXPECT_EQ (access.statusMessage(), "B3 ACTIVE / UNDO TO RETURN");
    EXPECT_EQ (access.activeVariant(), 2);
    EXPECT_TRUE (access.mutationVariantButton (2).getToggleState());
    EXPECT_FALSE (access.variantAButton().getToggleState());
    // Index 2 is the button labelled B3, the third of the four.
    EXPECT_TRUE (liveStateMatches (*processor, variants[2]));
    EXPECT_NE (liveParameters (*processor), baseline);

    window.tick();
    window.click (access.undoButton());
    EXPECT_EQ (access.statusMessage(), "UNDO APPLIED");
    // -2 means that no button describes the sound: even though the values equal the baseline
    // again, neither A nor any B is lit.
    EXPECT_EQ (access.activeVariant(), -2);
    EXPECT_EQ (liveParameters (*processor), baseline);
    EXPECT_FALSE (access.variantAButton().getToggleState());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (access.mutationVariantButton (i).getToggleState()) << i;

    window.tick();
    window.click (access.redoButton());
    EXPECT_EQ (access.statusMessage(), "REDO APPLIED");
    // Redo brings back B3's values but not its selection, so the index stays at -2 instead of
    // returning to 2.
    EXPECT_EQ (access.activeVariant(), -2);
    EXPECT_TRUE (liveStateMatches (*processor, variants[2]));

    window.click (access.variantAButton());
    EXPECT_EQ (access.statusMessage(), "A ACTIVE / ORIGINAL BASELINE RESTORED");
    EXPECT_EQ (access.activeVariant(), -1);
    EXPECT_TRUE (access.variantAButton().getToggleState());
    // A still leads back to the sound from before the first variant click, even after undo and
    // redo.
    EXPECT_EQ (liveParameters (*processor), baseline);
}

TEST (EditorVariation, ClicksWithoutWhatTheyNeedDoNothing)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    // An empty status line makes any message written by the calls below visible to the checks.
    window.editor().setStatusMessage ({}, 0);
    const auto sound = liveParameters (*processor);
    const auto history = ProcessorTestAccess (*processor).history().size();

    // The buttons are disabled then; their actions must hold even when reached another way.
    for (auto* b : { &access.variantAButton(), &access.mutationVariantButton (0), &access.mutationVariantButton (3), &access.undoButton(),
                     &access.redoButton() })
    {
        // Calling the handler directly gets past the disabled state, which would swallow an
        // ordinary click.
        b->onClick();
        EXPECT_EQ (access.statusMessage(), "") << b->getButtonText();
        EXPECT_EQ (access.activeVariant(), -1) << b->getButtonText();
    }

    EXPECT_EQ (liveParameters (*processor), sound);
    // An unchanged history size shows that the refused actions added no undo step either.
    EXPECT_EQ (ProcessorTestAccess (*processor).history().size(), history);

    // Two variants more than there are: B4 of a list emptied by MUTATE.
    window.click (access.generateVariantsButton());
    window.click (access.mutateButton());
    // GENERATE and MUTATE both leave a message, so the line is cleared again before the call under
    // test.
    window.editor().setStatusMessage ({}, 0);
    // Index 3 was valid after GENERATE but now points past the end of an empty list; the handler
    // has to check the list's size and stay silent.
    access.mutationVariantButton (3).onClick();
    EXPECT_EQ (access.statusMessage(), "");
}

TEST (EditorVariation, LockedKnobsKeepTheirExactValues)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    const ProcessorTestAccess processorAccess (*processor);

    // These are plain values in the knobs' own units, and each has an exact float representation.
    const std::pair<const char*, float> locked[] = { { "drive", 37.25f }, { "crush", 11.5f }, { "feedback", 63.0f } };

    for (const auto& [id, value] : locked)
    {
        setPlainValue (*processor, id, value);
        auto* knob = access.knobBank().find (id);
        ASSERT_NE (knob, nullptr) << id;
        window.click (knob->getLockButton());
        ASSERT_TRUE (knob->isLocked()) << id;
    }

    // Compares with the live state, which GENERATE leaves alone, using exact equality: a locked
    // value that went through a lossy conversion would fail.
    const auto exact = [&] (const juce::ValueTree& tree, const char* label)
    {
        for (const auto& [id, value] : locked)
            EXPECT_EQ (nodeValue (tree, id), nodeValue (processor->getParameterState().copyState(), id)) << label << " " << id;
    };
    // Taken after the values are set and locked, so later differences come from the generators
    // alone.
    const auto liveBefore = processor->getParameterState().copyState();

    window.click (access.generateVariantsButton());
    // This is a reference to the processor's own list, not a copy. MUTATE empties that list, so it
    // must not be used after the loop below.
    const auto& variants = processorAccess.variation().getVariants();
    ASSERT_EQ (variants.size(), 4u);
    for (size_t i = 0; i < variants.size(); ++i)
    {
        // Something unlocked has to differ, otherwise variants identical to the live sound would
        // pass the lock check.
        EXPECT_FALSE (changedIds (liveBefore, variants[i]).isEmpty()) << i;
        exact (variants[i], "variant");
    }

    // The mutations build on one another but are compared with the first state, so even a small
    // drift per click would show.
    for (int i = 0; i < 3; ++i)
    {
        window.click (access.mutateButton());
        EXPECT_FALSE (changedIds (liveBefore, processor->getParameterState().copyState()).isEmpty());
        for (const auto& [id, value] : locked)
            EXPECT_EQ (nodeValue (processor->getParameterState().copyState(), id), nodeValue (liveBefore, id)) << "mutate " << id;
    }
}

TEST (EditorVariation, TheLongestSeedKeepsTheFieldsInnerPaddingOnBothSides)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto& seed = window.access().seedEditor();
    auto& search = dynamic_cast<juce::TextEditor&> (*window.find ("presetTextSearch"));

    // The same indent and border as the other text fields...
    EXPECT_EQ (seed.getLeftIndent(), search.getLeftIndent());
    EXPECT_EQ (seed.getTopIndent(), search.getTopIndent());
    EXPECT_EQ (seed.getBorder(), search.getBorder());

    // ...and room for ten digits with that indent free on the right as well, so nothing scrolls.
    for (const auto* text : { "4294967295", "0000000000", "2147483647" })
    {
        seed.setText (text, false);
        // With the caret at the end, a text too wide for the field would scroll left and move its
        // first digit.
        seed.moveCaretToEnd();
        const auto shown = seed.getTextBounds ({ 0, seed.getTotalNumChars() }).getBounds();
        EXPECT_EQ (shown.getX(), seed.getBorder().getLeft() + seed.getLeftIndent()) << text;
        // With a width of 100, a border of 1 and an indent of 4, for example, the digits must
        // start at 5 and end no further than 95.
        EXPECT_LE (shown.getRight(), seed.getWidth() - seed.getBorder().getRight() - seed.getLeftIndent()) << text;
    }
}

TEST (EditorVariation, ARebuiltEditorShowsTheSeedTheProcessorHolds)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorWindow&)> act;
        const char* seedText;
    };
    // GENERATE and the B1 click keep the typed seed, while MUTATE stores the advanced one, so 77
    // comes back as 78.
    const Case cases[] = {
        { "generate then B1",
          [] (EditorWindow& w)
          {
              w.access().seedEditor().setText ("2012785366", juce::dontSendNotification);
              w.click (w.access().generateVariantsButton());
              w.click (w.access().mutationVariantButton (0));
              EXPECT_EQ (w.access().statusMessage(), "B1 ACTIVE / UNDO TO RETURN");
          },
          "2012785366" },
        { "mutate",
          [] (EditorWindow& w)
          {
              w.access().seedEditor().setText ("77", juce::dontSendNotification);
              w.click (w.access().mutateButton());
          },
          "78" },
    };

    for (const auto& c : cases)
    {
        auto processor = makePreparedProcessor (false);
        auto first = std::make_unique<EditorWindow> (*processor);
        c.act (*first);
        ASSERT_EQ (first->access().seedEditor().getText(), c.seedText) << c.name;
        first->close();
        // The first window is gone before the second is built, so the seed can only come from the
        // processor.
        first.reset();

        EditorWindow rebuilt (*processor);
        EXPECT_EQ (rebuilt.access().seedEditor().getText(), c.seedText) << c.name;

        // The rebuilt editor goes on from the seed it shows.
        rebuilt.click (rebuilt.access().generateVariantsButton());
        EXPECT_EQ (processor->getMutationSeed(), (uint32_t) juce::String (c.seedText).getLargeIntValue()) << c.name;
    }

    // A processor that never made a sound from a seed gets a fresh seed from the clock.
    auto processor = makePreparedProcessor (false);
    EditorWindow fresh (*processor);
    const auto shown = fresh.access().seedEditor().getText();
    // An empty field would pass containsOnly, but its value is 0, so the second condition rejects
    // it.
    EXPECT_TRUE (shown.containsOnly ("0123456789") && shown.getLargeIntValue() > 0) << shown;
}
