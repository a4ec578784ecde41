/*
 * Checks three processor tools: putting a control group of a Quarn result back to its Before
 * values, reporting how the live sound differs from Before, and setting lock groups and focus. The
 * restore tests share AuditionedResult, which leaves hand edits unrecorded on an auditioned
 * variant. A restore records those edits, then pushes a snapshot marked with the seed and variant
 * it belongs to, and undo and redo use it to keep the session's variant in step with the sound.
 * The lock tests write a word directly and check the resulting word, the history and the dirty
 * flag.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;
using vortisane::QuarnPersonality;

namespace
{
// Properties that a restore puts on its history snapshot. The live parameter tree must not carry
// them.
const char* const restoreMarks[] { "workflowGroupRestore", "workflowRestoreSeed", "workflowRestoreVariant" };

bool carriesMarks (const juce::ValueTree& tree)
{
    // One mark is enough, so a false result means that none of the three is left.
    for (const auto* mark : restoreMarks)
        if (tree.hasProperty (mark))
            return true;

    return false;
}

// A Quarn result over a shaped sound, with variant 2 auditioned and its drive and tone then turned.
// The seed is above 2^31, where a sign-extended seed would no longer match its marks.
struct AuditionedResult
{
    static constexpr uint32_t seed = 0x9E3779B9u;

    // Must stay declared before access, whose initializer dereferences it; members are initialized
    // in declaration order.
    std::unique_ptr<VortisaneAudioProcessor> processor = makePluginProcessor();
    ProcessorTestAccess access { *processor };

    AuditionedResult()
    {
        // Set before generating, so these values belong to Before: drive 0 and ring 30. The drive
        // and tone set after the audition are hand edits that no history step holds yet.
        setPlainValue (*processor, "drive", 0.0f);
        setPlainValue (*processor, "ring", 30.0f);
        processor->generateQuarn (seed, QuarnPersonality::Broken, 80.0f, {}, false, false);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE (processor->auditionQuarnVariant (2));
        setPlainValue (*processor, "drive", 75.0f);
        setPlainValue (*processor, "tone", 1800.0f);
    }

    QuarnSession session() const { return processor->getQuarnSession(); }
    // The tree behind the parameters themselves, unlike captureStateSnapshot, so marks left behind
    // on it would show.
    juce::ValueTree live() const { return processor->getParameterState().state; }
};
} // namespace

//==============================================================================
TEST (ProcessorWorkflowRestore, OneUndoStepThatBecomesTheSelectedVariant)
{
    AuditionedResult result;
    auto& processor = *result.processor;
    const auto unrestored = processor.captureStateSnapshot();
    const auto historySize = result.access.history().size();
    result.access.unsavedChanges().clear();

    processor.setMacroLocks ({ "ring" });
    result.access.unsavedChanges().clear();

    ASSERT_TRUE (processor.restoreWorkflowGroup (0));

    // Every unlocked TONE control is back at Before; the locked one and the other groups are not.
    const auto before = result.session().baseline;
    // Group 0 is TONE. Its ring control is missing from this list because it was locked just
    // above, and it is checked with the untouched controls below.
    for (const auto* id : { "drive", "crush", "reduce", "ringFreq", "resonance", "resFreq", "resDecay", "tone", "fold", "spark" })
        EXPECT_FLOAT_EQ (plainValue (processor, id), (float) nodeValue (before, id)) << id;

    for (const auto* id : { "ring", "glitch", "delay", "feedback", "mix" })
        EXPECT_FLOAT_EQ (plainValue (processor, id), (float) nodeValue (unrestored, id)) << id;

    // Two entries: the hand edits and the ring lock are recorded first, so that undo can return to
    // them, and then the restored sound.
    EXPECT_EQ (result.access.history().size(), historySize + 2);
    EXPECT_TRUE (processor.isStateDirty());
    EXPECT_FALSE (carriesMarks (result.live()));

    const auto restored = result.access.history().entry (result.access.history().size() - 1);
    // The session and the variation state each hold the variants, and both must take the restored
    // snapshot, marks included, since isEquivalentTo compares properties as well.
    EXPECT_TRUE (result.session().variants[2].isEquivalentTo (restored));
    EXPECT_TRUE (result.access.variation().getVariants()[2].isEquivalentTo (restored));
    // As a signed 64-bit value the seed must stay 2654435769; sign extension from 32 bits would
    // make it -1640531527.
    EXPECT_EQ ((juce::int64) restored.getProperty ("workflowRestoreSeed"), juce::int64 { AuditionedResult::seed });

    // A second press finds nothing left to change.
    EXPECT_FALSE (processor.restoreWorkflowGroup (0));
    EXPECT_EQ (result.access.history().size(), historySize + 2);
}

TEST (ProcessorWorkflowRestore, UndoAndRedoCarryTheSessionVariantAlong)
{
    AuditionedResult result;
    auto& processor = *result.processor;
    const auto unrestoredSession = result.session();

    ASSERT_TRUE (processor.restoreWorkflowGroup (0));
    const auto restoredDrive = plainValue (processor, "drive");
    // Guards the checks below: if the restore had left drive at 75, they could not tell the two
    // states apart.
    ASSERT_NE (restoredDrive, 75.0f);

    ASSERT_TRUE (processor.undo());
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 75.0f);
    // Undo returns to the recorded hand edits and writes that sound into variant 2 in both places,
    // so the variant now holds the turned drive of 75.
    EXPECT_FLOAT_EQ ((float) nodeValue (result.session().variants[2], "drive"), 75.0f);
    EXPECT_FLOAT_EQ ((float) nodeValue (result.access.variation().getVariants()[2], "drive"), 75.0f);
    EXPECT_FALSE (carriesMarks (result.live()));

    // The variants that were not restored never move.
    EXPECT_TRUE (result.session().variants[1].isEquivalentTo (unrestoredSession.variants[1]));

    ASSERT_TRUE (processor.redo());
    EXPECT_FLOAT_EQ ((float) nodeValue (result.session().variants[2], "drive"), restoredDrive);

    // Undone again and auditioned: the variant plays as it was before the restore.
    ASSERT_TRUE (processor.undo());
    // Moves drive away from 75, so that the audition has to bring the value back from the variant.
    setPlainValue (processor, "drive", 10.0f);
    ASSERT_TRUE (processor.auditionQuarnVariant (2));
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 75.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "tone"), 1800.0f);
}

TEST (ProcessorWorkflowRestore, UndoingPastAnOldRestoreLeavesANewResultAlone)
{
    AuditionedResult result;
    auto& processor = *result.processor;
    ASSERT_TRUE (processor.restoreWorkflowGroup (0));
    const auto restoredSound = processor.captureStateSnapshot();

    // A different seed makes this a different result: the marks in the older history entry name
    // the old seed and must not match the new session.
    processor.generateQuarn (AuditionedResult::seed + 1, QuarnPersonality::Broken, 80.0f, {}, false, false);
    const auto fresh = result.session();
    const auto freshVariants = result.access.variation().getVariants();
    const auto soundOfFreshResult = processor.captureStateSnapshot();

    ASSERT_TRUE (processor.undo()); // back to the restored sound of the old result
    EXPECT_TRUE (changedIds (restoredSound, processor.captureStateSnapshot()).isEmpty());
    // Shows that the undo really left the new result's sound; otherwise the unchanged variants
    // below would prove little.
    EXPECT_FALSE (changedIds (soundOfFreshResult, processor.captureStateSnapshot()).isEmpty());
    ASSERT_TRUE (processor.undo()); // and to the sound before that restore
    EXPECT_FLOAT_EQ (plainValue (processor, "drive"), 75.0f);

    // Both undo steps crossed the old restore, yet neither copy of the new variants may change.
    for (size_t i = 0; i < (size_t) QuarnSession::numVariants; ++i)
    {
        EXPECT_TRUE (result.session().variants[i].isEquivalentTo (fresh.variants[i])) << i;
        EXPECT_TRUE (result.access.variation().getVariants()[i].isEquivalentTo (freshVariants[i])) << i;
    }
}

TEST (ProcessorWorkflowRestore, RefusesWithoutAQuarnResult)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);
    setPlainValue (*processor, "drive", 75.0f);
    access.unsavedChanges().clear();

    EXPECT_FALSE (processor->restoreWorkflowGroup (0));
    // A refused restore does not even record the pending drive edit: the history keeps its single
    // first entry and the state stays clean.
    EXPECT_EQ (access.history().size(), 1u);
    EXPECT_FALSE (processor->isStateDirty());
    EXPECT_EQ (processor->describeQuarnChanges(), "Generate a QUARN result to compare it with Before.");
}

TEST (ProcessorWorkflowRestore, TheReportComparesTheLiveSoundWithBefore)
{
    AuditionedResult result;
    const auto report = result.processor->describeQuarnChanges();

    EXPECT_TRUE (report.startsWith ("TONE\n")) << report;
    // Drive went from 0 to 75, and 75.0% means that its range is 100 wide.
    EXPECT_TRUE (report.contains ("drive: 0.00 -> 75.00 (75.0% of range)\n")) << report;
    EXPECT_TRUE (report.contains ("tone: 14500.00 -> 1800.00 (44.1% of range)\n")) << report;
    EXPECT_TRUE (report.endsWith ("\n\n")) << report;

    ASSERT_TRUE (result.processor->restoreWorkflowGroup (0));
    // A group without differences keeps its heading and says so, and the next group follows after
    // a blank line.
    EXPECT_TRUE (result.processor->describeQuarnChanges().startsWith ("TONE\nNo control changes.\n\nRHYTHM\n"));
}

//==============================================================================
TEST (ProcessorLockGroups, SetsGroupBitsAndFocusAsOneUndoStep)
{
    struct Case
    {
        uint64_t start;
        unsigned groupBits;
        int focus;
        uint64_t expected;
    };

    // The new word is the old low 24 bits, plus (groupBits & 7) << 24, plus the focus limited to
    // 0..3 and shifted by 27. In the third case 0xABC stays, 4 gives 0x04000000 and focus 1 gives
    // 0x08000000: together 0x0C000ABC.
    const Case cases[] {
        { 0, 9, 7, 0x19000000 },                     // 9 & 7 keeps group 0; focus above 3 is 3
        { 0x09000000, 5, 1, 0x0D000000 },            // Pitch focus, Space switched on
        { 0xFFFFFFFFE0000ABCull, 4, 1, 0x0C000ABC }, // individual locks stay, bits 29..63 go
        { 0x1F000000, 0, -1, 0 },                    // a negative focus is 0
    };

    for (const auto& c : cases)
    {
        auto processor = makePluginProcessor();
        ProcessorTestAccess access (*processor);
        // Writes the word without a history step, so the start word and the drive edit below are
        // both still unrecorded when the call is made.
        access.setMacroLockWord (c.start);
        setPlainValue (*processor, "drive", 42.0f);
        access.unsavedChanges().clear();
        const auto size = access.history().size();

        processor->setMacroLockGroups (c.groupBits, c.focus);

        EXPECT_EQ (processor->getMacroLocks(), c.expected) << std::hex << c.start;
        EXPECT_TRUE (processor->isStateDirty());
        // The first new entry records the start word with the edited drive, the second the new
        // word. Undo can then take back the locks alone and leave drive at 42.
        ASSERT_EQ (access.history().size(), size + 2);
        // The property is read as a signed 64-bit integer and cast back, so a start word with bit
        // 63 set compares bit for bit.
        EXPECT_EQ ((uint64_t) (juce::int64) access.history().entry (size).getProperty ("macroLocks"), c.start);
        EXPECT_EQ ((uint64_t) (juce::int64) access.history().entry (size + 1).getProperty ("macroLocks"), c.expected);

        ASSERT_TRUE (processor->undo());
        EXPECT_EQ (processor->getMacroLocks(), c.start) << std::hex << c.start;
        EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 42.0f);
    }
}

TEST (ProcessorLockGroups, TheSameWordAgainIsNoStep)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);
    // The word already holds group 0, focus 1 and one individual lock, so the call below works out
    // the same value.
    access.setMacroLockWord (0x09000010);
    access.unsavedChanges().clear();

    processor->setMacroLockGroups (1, 1);

    EXPECT_EQ (processor->getMacroLocks(), 0x09000010u);
    // With no change to make, the call also leaves the directly written word unrecorded, and only
    // the first entry remains.
    EXPECT_EQ (access.history().size(), 1u);
    EXPECT_FALSE (processor->isStateDirty());
}
