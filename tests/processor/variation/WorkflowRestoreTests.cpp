/*
 * Checks the comparison of a sound with the Before of a stored Quarn result, and the restore of
 * one workflow group to that Before. The rig stores a result whose trees all differ, and the tests
 * pass plain trees as the current sound without touching the live parameters.
 * prepareWorkflowRestore only builds a before and an after tree, marked with seed and variant;
 * storeWorkflowRestore then writes the after tree to the selected variant.
 * reconcileWorkflowRestoreMarks does the same for a tree that arrives with marks, provided they
 * match the stored session. The selected variant lives both in the session store and in the
 * session's own list, and the two must agree.
 */
#include "processor/variation/VariationSession.h"

#include "processor/parameters/LockWord.h"
#include "processor/parameters/Parameters.h"
#include "processor/variation/WorkflowGroups.h"
#include "tests/support/SilentProcessor.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::ValueTree paramNode (const juce::ValueTree& tree, const juce::String& parameterId)
{
    return tree.getChildWithProperty ("id", parameterId);
}

void setNode (juce::ValueTree& tree, const juce::String& parameterId, double value)
{
    // paramNode returns a handle to the shared node, so setting the property on that temporary
    // changes the caller's tree. The id must exist in the tree, since a failed lookup gives an
    // invalid node that cannot hold a value.
    paramNode (tree, parameterId).setProperty ("value", value, nullptr);
}

juce::StringArray lockableIds()
{
    return parameterIdsFromMask (lockableBitsMask);
}

// A session over the program's parameters with a Quarn result stored: Before at the defaults,
// four variants that move every lockable control, variant 1 selected.
struct RestoreRig : SilentProcessor
{
    static constexpr uint32_t seed = 0x80000003u; // above 2^31: an int would see it negative

    juce::AudioProcessorValueTreeState state { *this, nullptr, "VORTISANE_STATE", createParameterLayout() };
    VariationSession session { state };
    // Taken after state is constructed, so it holds the defaults. movedSound and storeResult copy
    // from it when called, so a test that edits it has to do so before storing a result.
    juce::ValueTree before = state.copyState();

    // Every lockable control halfway along its knob (none of them defaults there).
    juce::ValueTree movedSound (float position = 0.5f)
    {
        auto tree = before.createCopy();

        for (const auto& parameterId : lockableIds())
            setNode (tree, parameterId, state.getParameter (parameterId)->getNormalisableRange().convertFrom0to1 (position));

        return tree;
    }

    QuarnSession storeResult (int selectedVariant = 1)
    {
        QuarnSession result;
        result.seed = seed;
        result.baseline = before.createCopy();

        // The variants sit at knob positions 0.2, 0.3, 0.4 and 0.5, so a write to the wrong slot
        // shows up in a comparison.
        for (int i = 0; i < QuarnSession::numVariants; ++i)
            result.variants[(size_t) i] = movedSound (0.2f + 0.1f * (float) i);

        result.selectedVariant = selectedVariant;
        // The result goes to the store and to the session's own list, because later tests check
        // both places.
        session.getQuarnSessionStore().set (result);
        session.adoptSession (result);
        return result;
    }
};
} // namespace

//==============================================================================
TEST (WorkflowGroups, MasksAndHeadingsByIndex)
{
    EXPECT_EQ (parameterIdsFromMask (workflowGroupMask (0)),
               juce::StringArray (
                       { "drive", "crush", "reduce", "ring", "ringFreq", "resonance", "resFreq", "resDecay", "tone", "fold", "spark" }));
    EXPECT_EQ (parameterIdsFromMask (workflowGroupMask (1)),
               juce::StringArray ({ "glitch", "division", "reverse", "spectralWave", "spectralRate", "chaos" }));
    EXPECT_EQ (parameterIdsFromMask (workflowGroupMask (2)), juce::StringArray ({ "delay", "delayTime", "feedback", "dimension" }));

    // No group holds the level and blend controls.
    const auto all = workflowGroupMask (0) | workflowGroupMask (1) | workflowGroupMask (2);
    // Clearing the three groups' bits from the lockable mask leaves what belongs to none of them.
    EXPECT_EQ (parameterIdsFromMask (lockableBitsMask & ~all), juce::StringArray ({ "input", "mix", "output" }));

    // An index past the last group falls back to TONE, for the mask as well as for the heading of
    // 9 below.
    EXPECT_EQ (workflowGroupMask (7), workflowGroupMask (0));
    EXPECT_EQ (workflowGroupHeading (1), "RHYTHM");
    EXPECT_EQ (workflowGroupHeading (2), "SPACE");
    EXPECT_EQ (workflowGroupHeading (9), "TONE");
}

//==============================================================================
// Five TONE changes (two equal), none in RHYTHM, one in SPACE, one outside every group; the
// variants are not needed for the report.
TEST (WorkflowChangeReport, ListsTheFourLargestChangesPerGroupInKnobTravel)
{
    // With drive, crush and fold starting at 0, their expected percentages equal the new values.
    // The equal changes of crush and fold keep the order they have in the group, and spark, the
    // fifth TONE change, falls off the list. Input changes too but belongs to no group, so it
    // appears nowhere.
    RestoreRig rig;
    setNode (rig.before, "drive", 0.0);
    setNode (rig.before, "crush", 0.0);
    setNode (rig.before, "fold", 0.0);

    QuarnSession beforeOnly;
    beforeOnly.baseline = rig.before.createCopy();
    rig.session.getQuarnSessionStore().set (beforeOnly);

    auto now = rig.before.createCopy();
    setNode (now, "drive", 75.0);
    setNode (now, "crush", 50.0);
    setNode (now, "fold", 50.0);
    setNode (now, "tone", 1800.0);
    setNode (now, "spark", 15.0);
    setNode (now, "dimension", 30.0);
    setNode (now, "input", 6.0);

    EXPECT_EQ (rig.session.describeQuarnChanges (now),
               "TONE\n"
               "drive: 0.00 -> 75.00 (75.0% of range)\n"
               "crush: 0.00 -> 50.00 (50.0% of range)\n"
               "fold: 0.00 -> 50.00 (50.0% of range)\n"
               "tone: 14500.00 -> 1800.00 (44.1% of range)\n"
               "\n"
               "RHYTHM\n"
               "No control changes.\n"
               "\n"
               "SPACE\n"
               "dimension: 18.00 -> 30.00 (12.0% of range)\n"
               "\n");
}

TEST (WorkflowChangeReport, WithoutABeforeItAsksForAQuarnResult)
{
    // No result is stored in this rig, so there is no baseline and the report is a prompt instead
    // of three empty groups.
    RestoreRig rig;
    EXPECT_EQ (rig.session.describeQuarnChanges (rig.movedSound()), "Generate a QUARN result to compare it with Before.");
}

// Locks shield controls from a restore, not from the report.
TEST (WorkflowChangeReport, ReportsLockedControlsAndSkipsControlsMissingFromATree)
{
    RestoreRig rig;
    rig.storeResult();

    auto now = rig.before.createCopy();
    // Sets bits 0 to 26, the individual and group locks, and leaves bit 27, the focus on pitch
    // used further down, clear.
    now.setProperty ("macroLocks", juce::int64 { 0x07FFFFFF }, nullptr);
    setNode (now, "delay", 40.0);
    setNode (now, "feedback", 60.0);
    // Feedback is changed first and then removed, so a report that took a missing node for a value
    // would list it. The blank line expected straight after delay shows that it did not.
    now.removeChild (paramNode (now, "feedback"), nullptr);

    const auto report = rig.session.describeQuarnChanges (now);
    EXPECT_TRUE (report.contains ("SPACE\ndelay: 12.00 -> 40.00 (28.0% of range)\n\n")) << report;
    EXPECT_FALSE (report.contains ("feedback")) << report;
}

//==============================================================================
TEST (WorkflowGroupRestore, PutsTheUnlockedControlsOfTheGroupBackToBefore)
{
    struct Case
    {
        unsigned group;
        uint64_t lockWord;
        juce::StringArray restored;
    };

    const Case cases[] {
        // drive and tone locked individually: the other nine TONE controls go back.
        { 0, lockBit (1) | lockBit (15), { "crush", "reduce", "ring", "ringFreq", "resonance", "resFreq", "resDecay", "fold", "spark" } },
        // Focus on pitch: everything else counts as locked, so TONE restores only its pitch members.
        { 0, uint64_t { 1 } << 27, { "ring", "ringFreq", "resonance", "resFreq", "resDecay" } },
        { 1, 0, { "glitch", "division", "reverse", "spectralWave", "spectralRate", "chaos" } },
        // The pitch group lock does not reach SPACE; an individual feedback lock does.
        { 2, (uint64_t { 1 } << 24) | lockBit (14), { "delay", "delayTime", "dimension" } },
    };

    for (const auto& c : cases)
    {
        RestoreRig rig;
        const auto stored = rig.storeResult();
        const auto now = rig.movedSound();

        VariationSession::WorkflowRestore restore;
        // An ASSERT, because the checks below read trees that a refused restore would leave
        // invalid.
        ASSERT_TRUE (rig.session.prepareWorkflowRestore (c.group, now, c.lockWord, restore)) << c.group;

        // movedSound takes every lockable control away from Before, so the ids that differ here
        // are exactly those the restore put back. A lock that was ignored would add an id, and one
        // that reached too far would remove one.
        EXPECT_EQ (changedIds (now, restore.after), c.restored) << c.group;

        for (const auto& parameterId : c.restored)
            EXPECT_EQ (nodeValue (restore.after, parameterId), nodeValue (rig.before, parameterId)) << parameterId;

        // Both trees are marked with the session they belong to; the caller's tree is untouched.
        for (const auto& tree : { restore.before, restore.after })
        {
            EXPECT_TRUE ((bool) tree.getProperty ("workflowGroupRestore"));
            // The seed is kept as a 64-bit number: 0x80000003 must read back as 2147483651, not as
            // a negative int.
            EXPECT_EQ ((juce::int64) tree.getProperty ("workflowRestoreSeed"), juce::int64 { 0x80000003 });
            EXPECT_EQ ((int) tree.getProperty ("workflowRestoreVariant"), 1);
        }

        // The before tree carries the marks on its root but has the same control values as the
        // caller's sound, so undoing the restore leads back there.
        EXPECT_TRUE (changedIds (now, restore.before).isEmpty());
        EXPECT_FALSE (now.hasProperty ("workflowGroupRestore"));

        // Preparing stores nothing.
        EXPECT_TRUE (rig.session.getQuarnSessionStore().get().variants[1].isEquivalentTo (stored.variants[1]));
    }
}

TEST (WorkflowGroupRestore, RefusesWithoutACompleteSelectedResultOrAnythingToChange)
{
    struct Case
    {
        const char* what;
        unsigned group;
        int selectedVariant;
        bool dropVariant;
        bool dropBefore;
        uint64_t lockWord;
        bool nowAtBefore;
    };

    // Each row breaks one condition and leaves the others met. Group 3 is refused here, although
    // workflowGroupMask would turn an index past the end into TONE, so the range needs its own
    // check. The missing variant is number 3 while number 1 is selected: a result counts as
    // complete only with all four.
    const Case cases[] {
        { "group 3", 3, 1, false, false, 0, false },
        { "a wrapped negative group", static_cast<unsigned> (-1), 1, false, false, 0, false },
        { "nothing selected", 0, -1, false, false, 0, false },
        { "a variant missing", 0, 1, true, false, 0, false },
        { "no Before", 0, 1, false, true, 0, false },
        { "every SPACE control locked", 2, 1, false, false, uint64_t { 1 } << 26, false },
        { "already at Before", 1, 1, false, false, 0, true },
    };

    for (const auto& c : cases)
    {
        RestoreRig rig;
        auto result = rig.storeResult (c.selectedVariant);

        if (c.dropVariant)
            result.variants[3] = {};

        if (c.dropBefore)
            result.baseline = {};

        // Writes the altered result back, since storeResult has already stored the complete one.
        rig.session.getQuarnSessionStore().set (result);

        VariationSession::WorkflowRestore restore;
        EXPECT_FALSE (rig.session.prepareWorkflowRestore (c.group, c.nowAtBefore ? rig.before : rig.movedSound(), c.lockWord, restore))
                << c.what;
        // A refusal must leave the output as it was, so a caller cannot pick up a half-built tree.
        EXPECT_FALSE (restore.after.isValid()) << c.what;
    }
}

// The report snaps to a knob position; the restore compares the stored numbers themselves.
TEST (WorkflowGroupRestore, RestoresADifferenceTooSmallToReport)
{
    RestoreRig rig;
    rig.storeResult();

    auto now = rig.before.createCopy();
    // The offset of 0.00005 vanishes once the value is snapped to a knob position, yet the stored
    // number is no longer equal to Before.
    setNode (now, "feedback", nodeValue (rig.before, "feedback") + 0.00005);

    EXPECT_TRUE (rig.session.describeQuarnChanges (now).contains ("SPACE\nNo control changes.\n"));

    VariationSession::WorkflowRestore restore;
    ASSERT_TRUE (rig.session.prepareWorkflowRestore (2, now, 0, restore));
    EXPECT_EQ (nodeValue (restore.after, "feedback"), nodeValue (rig.before, "feedback"));
}

TEST (WorkflowGroupRestore, StoringMakesTheRestoredSoundTheSelectedVariant)
{
    RestoreRig rig;
    const auto stored = rig.storeResult();

    VariationSession::WorkflowRestore restore;
    // The current sound sits at position 0.5 and variant 1 was stored at 0.3, so the controls
    // outside TONE also show whether the whole tree was stored.
    ASSERT_TRUE (rig.session.prepareWorkflowRestore (0, rig.movedSound(), 0, restore));
    rig.session.storeWorkflowRestore (restore);

    const auto session = rig.session.getQuarnSessionStore().get();
    EXPECT_TRUE (session.variants[1].isEquivalentTo (restore.after));
    EXPECT_TRUE (rig.session.getVariants()[1].isEquivalentTo (restore.after));

    // The others stay, and what is stored shares nothing with the restore's tree.
    for (size_t i : { 0u, 2u, 3u })
        EXPECT_TRUE (session.variants[i].isEquivalentTo (stored.variants[i])) << i;

    setNode (restore.after, "drive", 99.0);
    EXPECT_NE (nodeValue (rig.session.getQuarnSessionStore().get().variants[1], "drive"), 99.0);
    EXPECT_NE (nodeValue (rig.session.getVariants()[1], "drive"), 99.0);
}

//==============================================================================
TEST (WorkflowRestoreMarks, AMarkedTreeOfThisSessionBecomesTheSelectedVariant)
{
    struct Case
    {
        const char* what;
        // A void value in either column means the property is left off the tree altogether.
        juce::var seed;
        juce::var variant;
        bool stored;
    };

    // Only the row that matches both the seed and the selected variant may store. In the
    // sign-extended row 0x80000003 becomes -2147483645, which must not be accepted as 2147483651.
    const Case cases[] {
        { "this session", juce::int64 { 0x80000003 }, 1, true },
        { "another seed", juce::int64 { 0x80000004 }, 1, false },
        { "another variant", juce::int64 { 0x80000003 }, 2, false },
        { "the seed sign-extended", static_cast<int> (0x80000003u), 1, false },
        { "no seed", juce::var(), 1, false },
        { "no variant", juce::int64 { 0x80000003 }, juce::var(), false },
    };

    for (const auto& c : cases)
    {
        RestoreRig rig;
        const auto stored = rig.storeResult();

        // No stored variant sits at 0.9, so an overwritten one cannot be mistaken for the
        // original.
        auto applied = rig.movedSound (0.9f);
        applied.setProperty ("workflowGroupRestore", true, nullptr);

        if (! c.seed.isVoid())
            applied.setProperty ("workflowRestoreSeed", c.seed, nullptr);

        if (! c.variant.isVoid())
            applied.setProperty ("workflowRestoreVariant", c.variant, nullptr);

        rig.session.reconcileWorkflowRestoreMarks (applied);

        // When the marks match, the tree is stored whole, marks included, since isEquivalentTo
        // compares properties as well as children.
        const auto expected = c.stored ? applied : stored.variants[1];
        EXPECT_TRUE (rig.session.getQuarnSessionStore().get().variants[1].isEquivalentTo (expected)) << c.what;
        EXPECT_TRUE (rig.session.getVariants()[1].isEquivalentTo (expected)) << c.what;
        // Variant 2 stays as it was even in the row whose mark names it: a mark for a variant that
        // is not selected is ignored, not redirected.
        EXPECT_TRUE (rig.session.getQuarnSessionStore().get().variants[2].isEquivalentTo (stored.variants[2])) << c.what;
    }
}

TEST (WorkflowRestoreMarks, AnIncompleteSessionIsLeftAlone)
{
    RestoreRig rig;
    auto result = rig.storeResult();
    // The marks below all match this session, so the missing variant 0 is the one reason left for
    // variant 1 to stay unchanged.
    result.variants[0] = {};
    rig.session.getQuarnSessionStore().set (result);

    auto applied = rig.movedSound (0.9f);
    applied.setProperty ("workflowGroupRestore", true, nullptr);
    applied.setProperty ("workflowRestoreSeed", juce::int64 { 0x80000003 }, nullptr);
    applied.setProperty ("workflowRestoreVariant", 1, nullptr);

    rig.session.reconcileWorkflowRestoreMarks (applied);

    EXPECT_TRUE (rig.session.getQuarnSessionStore().get().variants[1].isEquivalentTo (result.variants[1]));
    EXPECT_FALSE (rig.session.getQuarnSessionStore().get().variants[0].isValid());
}
