/*
 * Exercises the processor's snapshot handling: capturing the sound as a value tree, pushing it to
 * the history, applying it, stepping with undo and redo, and restoring host state. A typical test
 * captures a snapshot, edits that copy, pushes or applies it, then reads the result back through
 * the live parameters, the live tree and the history entries. Pushing and applying are separate
 * steps, so a test that needs undo to move a parameter must apply a snapshot as well as push it.
 * Each test builds its own processors, so no history, lock word or dirty mark carries over from
 * one test to the next.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// The returned tree refers to the same node as the one inside the argument, so setting a property
// on it edits the caller's tree despite the const reference. An unknown id gives an invalid tree.
juce::ValueTree paramNode (const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty ("id", id);
}

// A missing node or value reads as 0.0, so a check against 0 can't tell an absent parameter from
// one stored as zero.
double paramValue (const juce::ValueTree& tree, const juce::String& id)
{
    return static_cast<double> (paramNode (tree, id).getProperty ("value"));
}

// Reads the parameter's own atomic value rather than the tree, so it shows what an apply or undo
// really did to the live sound. The id must belong to an existing parameter, because an unknown
// one gives a null pointer that is dereferenced here.
float liveValue (VortisaneAudioProcessor& processor, const char* id)
{
    return processor.getParameterState().getRawParameterValue (id)->load();
}

// A snapshot of the processor's current sound, with "drive" moved and a tag that names it.
juce::ValueTree taggedSnapshot (VortisaneAudioProcessor& processor, char tag)
{
    auto snapshot = processor.captureStateSnapshot();
    snapshot.setProperty ("tag", juce::String::charToString (tag), nullptr);
    // Each tag gets its own drive value: 'A' gives 10, 'B' 11 and 'C' 12. None equals the initial
    // 8, so the value alone tells which entry was applied.
    paramNode (snapshot, "drive").setProperty ("value", 10.0 + (tag - 'A'), nullptr);
    return snapshot;
}

// Joins the tags from oldest to newest. An entry without a tag, such as the one a new processor
// starts with, adds nothing to the string, so compare the size too when such an entry may be
// present.
juce::String historyTags (VortisaneAudioProcessor& processor)
{
    ProcessorTestAccess access (processor);
    juce::String tags;

    for (size_t i = 0; i < access.history().size(); ++i)
        tags << access.history().entry (i).getProperty ("tag").toString();

    return tags;
}

struct HistoryScript
{
    const char* steps;   // a letter pushes that snapshot, 'u' undoes, 'r' redoes
    const char* history; // tags left in the history, oldest first
    // Expected position of the current entry; it is 0 for an empty history as well.
    uint64_t index;
    const char* outcomes; // what each undo and redo returned, in order
    bool canUndo, canRedo;
};

// GoogleTest finds this overload by argument lookup and prints the steps for a failing case
// instead of the raw bytes of the struct.
void PrintTo (const HistoryScript& s, std::ostream* os)
{
    *os << '"' << s.steps << '"';
}

class StateHistoryScripts : public ::testing::TestWithParam<HistoryScript>
{
};
} // namespace

//==============================================================================
TEST (StateHistory, FreshProcessorHasOneCleanEntry)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    // Asserted rather than expected, because entry (0) is read further down.
    ASSERT_EQ (access.history().size(), 1u);
    EXPECT_EQ (access.history().currentIndex(), 0u);
    EXPECT_FALSE (processor->canUndo());
    EXPECT_FALSE (processor->canRedo());
    EXPECT_FALSE (processor->undo());
    EXPECT_FALSE (processor->redo());
    EXPECT_FALSE (processor->isStateDirty());

    const auto initial = access.history().entry (0);
    EXPECT_TRUE (initial.hasType ("VORTISANE_STATE"));
    // The fallback of -1 makes an absent property fail, where a plain conversion would turn it
    // into the expected 0.
    EXPECT_EQ ((int) initial.getProperty ("program", -1), 0);
    EXPECT_EQ ((juce::int64) initial.getProperty ("macroLocks", -1), 0);
    EXPECT_EQ (paramValue (initial, "drive"), 8.0);
    EXPECT_EQ (initial.getNumChildren(), numParameters);
}

// Plays one script character by character, skipping spaces, and collects a 't' or 'f' for each
// undo and redo. Letters only push, so the live sound changes only when an undo or redo succeeds.
TEST_P (StateHistoryScripts, PushUndoAndRedo)
{
    const auto& script = GetParam();
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);
    // Drops the initial entry, so the script starts from an empty history and every entry left at
    // the end shows up in the tag string.
    access.history().clear();

    juce::String outcomes;

    for (auto* c = script.steps; *c != 0; ++c)
    {
        if (*c == 'u')
            outcomes << (processor->undo() ? "t" : "f");
        else if (*c == 'r')
            outcomes << (processor->redo() ? "t" : "f");
        else if (*c != ' ')
            processor->pushStateHistory (taggedSnapshot (*processor, *c));
    }

    EXPECT_EQ (historyTags (*processor), script.history);
    EXPECT_EQ (access.history().currentIndex(), script.index);
    EXPECT_EQ (outcomes, script.outcomes);
    EXPECT_EQ (processor->canUndo(), script.canUndo);
    EXPECT_EQ (processor->canRedo(), script.canRedo);

    // When the script ends with an undo or redo and one of them applied something, the live sound
    // is the current entry's.
    const auto steps = juce::String (script.steps).trim();
    const auto endsWithUndoOrRedo = steps.endsWithChar ('u') || steps.endsWithChar ('r');

    // A script ending in a push leaves the live sound where the last undo put it, not at the
    // pushed entry. With no successful step nothing was applied: "A u r" leaves drive at 8 while
    // its entry holds 10, and "u r" has no entry to read at all.
    if (endsWithUndoOrRedo && juce::String (script.outcomes).containsChar ('t'))
    {
        const auto current = access.history().entry ((size_t) script.index);
        EXPECT_FLOAT_EQ (liveValue (*processor, "drive"), (float) paramValue (current, "drive"));
        EXPECT_EQ (processor->getParameterState().state.getProperty ("tag"), current.getProperty ("tag"));
    }
}

// In "A B C u u D" the pushes end at index 2, two undos go back to index 0, and pushing D there
// discards B and C, leaving "AD" at index 1. In "A B u u r r r" the second undo has nowhere to go,
// the first redo returns to B, and the last two fail, giving "tftff".
INSTANTIATE_TEST_SUITE_P (Table, StateHistoryScripts,
                          ::testing::Values (HistoryScript { "u r", "", 0, "ff", false, false },
                                             HistoryScript { "A u r", "A", 0, "ff", false, false },
                                             HistoryScript { "A B C u u D", "AD", 1, "tt", true, false },
                                             HistoryScript { "A B C u u r", "ABC", 1, "ttt", true, true },
                                             HistoryScript { "A B u u r r r", "AB", 1, "tftff", true, false },
                                             HistoryScript { "A B C u D E", "ABDE", 3, "t", true, false }));

// The initial entry plus 70 pushes make 71, seven more than the 64 that are kept. The initial
// entry and n = 0 to 5 are dropped, so the oldest survivor is n = 6 and the newest n = 69.
TEST (StateHistory, SeventyPushesKeepTheNewestSixtyFour)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    for (int i = 0; i < 70; ++i)
    {
        auto snapshot = processor->captureStateSnapshot();
        snapshot.setProperty ("n", i, nullptr);
        processor->pushStateHistory (snapshot);
    }

    ASSERT_EQ (access.history().size(), 64u);
    EXPECT_EQ (access.history().currentIndex(), 63u);
    EXPECT_FALSE (processor->canRedo());
    EXPECT_EQ ((int) access.history().entry (0).getProperty ("n"), 6);
    EXPECT_EQ ((int) access.history().entry (63).getProperty ("n"), 69);

    // Walking from index 63 down to 0 takes 63 steps. The undo that ends the loop fails and leaves
    // the oldest entry applied.
    int undos = 0;
    while (processor->undo())
        ++undos;

    EXPECT_EQ (undos, 63);
    EXPECT_EQ ((int) processor->getParameterState().state.getProperty ("n"), 6);
}

// Drive 70 and lock word 3 both differ from the fresh processor's 8 and 0, so each check shows
// which of the two calls had an effect. The history holds the initial entry plus the one push
// throughout.
TEST (StateHistory, PushingDoesNotApplyAndApplyingDoesNotPush)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    auto snapshot = processor->captureStateSnapshot();
    paramNode (snapshot, "drive").setProperty ("value", 70.0, nullptr);
    snapshot.setProperty ("macroLocks", (juce::int64) 3, nullptr);

    processor->pushStateHistory (snapshot);
    EXPECT_FLOAT_EQ (liveValue (*processor, "drive"), 8.0f);
    EXPECT_EQ (processor->getMacroLocks(), 0u);
    EXPECT_EQ (access.history().size(), 2u);

    processor->applyStateSnapshot (snapshot);
    EXPECT_FLOAT_EQ (liveValue (*processor, "drive"), 70.0f);
    EXPECT_EQ (processor->getMacroLocks(), 3u);
    EXPECT_EQ (access.history().size(), 2u);

    // Invalid trees are ignored by both.
    processor->pushStateHistory ({});
    processor->applyStateSnapshot ({});
    EXPECT_EQ (access.history().size(), 2u);
    EXPECT_FLOAT_EQ (liveValue (*processor, "drive"), 70.0f);
}

// Value trees are handles to shared nodes, so every boundary (push, capture, apply, undo) needs a
// deep copy. Each block edits one side afterwards and checks the other; a missing copy would let
// later edits rewrite stored sounds.
TEST (StateHistory, StoredSnapshotsShareNothing)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    // A pushed tree changed afterwards leaves its history entry alone.
    auto pushed = taggedSnapshot (*processor, 'A');
    processor->pushStateHistory (pushed);
    pushed.setProperty ("tag", "changed", nullptr);
    paramNode (pushed, "drive").setProperty ("value", 99.0, nullptr);

    // Entry 0 is the untagged initial one, so the pushed A sits at index 1.
    EXPECT_EQ (access.history().entry (1).getProperty ("tag").toString(), "A");
    EXPECT_EQ (paramValue (access.history().entry (1), "drive"), 10.0);

    // A captured tree changed afterwards leaves the live state alone.
    auto captured = processor->captureStateSnapshot();
    paramNode (captured, "drive").setProperty ("value", 42.0, nullptr);
    captured.setProperty ("capturedOnly", true, nullptr);
    EXPECT_NE (paramValue (processor->captureStateSnapshot(), "drive"), 42.0);
    EXPECT_FALSE (processor->getParameterState().state.hasProperty ("capturedOnly"));

    // An applied tree changed afterwards leaves the live state alone, and the live state changing
    // leaves the applied tree and the history entry it came from alone.
    auto applied = taggedSnapshot (*processor, 'B');
    processor->applyStateSnapshot (applied);
    applied.setProperty ("tag", "changed", nullptr);
    EXPECT_EQ (processor->getParameterState().state.getProperty ("tag").toString(), "B");

    // The applied B was never pushed: the first undo records it and goes back to A, the second
    // reaches the initial entry.
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (paramValue (processor->captureStateSnapshot(), "drive"), 10.0);
    ASSERT_TRUE (processor->undo());
    setPlainValue (*processor, "drive", 55.0f);
    processor->captureStateSnapshot(); // flushes the live value into the live tree
    EXPECT_EQ (paramValue (access.history().entry (0), "drive"), 8.0);

    // Stepping away and back applies the initial entry again, so the live drive must return from
    // 55 to its stored 8.
    ASSERT_TRUE (processor->redo());
    ASSERT_TRUE (processor->undo());
    EXPECT_FLOAT_EQ (liveValue (*processor, "drive"), 8.0f);

    // Tree comparison tests whether both handles refer to the same node, not whether the contents
    // match. The live tree must be a separate object even right after this entry was applied.
    EXPECT_NE (access.history().entry (0), processor->getParameterState().state);
}

// The pushed snapshots differ only in the lock word, so undo and redo move no parameter. The first
// word sets both the highest and the lowest bit, which would expose any narrowing below 64 bits.
TEST (StateHistory, UndoOfALockOnlyChangeRestoresTheWordWithoutMarkingDirty)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    access.setMacroLockWord (0x8000000000000001ull);
    processor->pushStateHistory (processor->captureStateSnapshot());
    access.setMacroLockWord ((1ull << 25) | (2ull << 27) | 0x10ull);
    processor->pushStateHistory (processor->captureStateSnapshot());
    // Clears marks left by the setup, so the dirty checks below reflect undo and redo alone.
    access.unsavedChanges().clear();

    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (processor->getMacroLocks(), 0x8000000000000001ull);
    EXPECT_FALSE (processor->isStateDirty());

    ASSERT_TRUE (processor->redo());
    EXPECT_EQ (processor->getMacroLocks(), (1ull << 25) | (2ull << 27) | 0x10ull);
    EXPECT_FALSE (processor->isStateDirty());
}

TEST (StateHistory, ParameterChangesAppliedByUndoMarkTheStateDirty)
{
    auto processor = makePluginProcessor();
    const auto changed = taggedSnapshot (*processor, 'C');
    // Applying first moves the live drive to 12, so the undo back to the initial 8 is a real
    // parameter change. With a push alone the live drive would already be 8.
    processor->applyStateSnapshot (changed);
    processor->pushStateHistory (changed);
    ProcessorTestAccess (*processor).unsavedChanges().clear();

    ASSERT_TRUE (processor->undo());
    EXPECT_TRUE (processor->isStateDirty());
}

//==============================================================================
namespace
{
struct ApplyCase
{
    const char* name;
    juce::var program;    // void: the property is absent
    juce::var macroLocks; // void: the property is absent
    int expectedProgram;
    uint64_t expectedLocks;
};

void PrintTo (const ApplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ApplySnapshot : public ::testing::TestWithParam<ApplyCase>
{
};
} // namespace

TEST_P (ApplySnapshot, ProgramAndLockWord)
{
    const auto& c = GetParam();
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);
    // Program 7 and a nonzero lock word are starting values that tell the absent cases apart: a
    // missing program keeps 7, while a missing lock word resets to 0.
    access.setCurrentProgramIndex (7);
    access.setMacroLockWord (0xFFFFull | (1ull << 24) | (3ull << 27));

    auto snapshot = processor->captureStateSnapshot();
    // A captured snapshot carries both properties, so they are removed first and put back only
    // where the case supplies a value.
    snapshot.removeProperty ("program", nullptr);
    snapshot.removeProperty ("macroLocks", nullptr);

    if (! c.program.isVoid())
        snapshot.setProperty ("program", c.program, nullptr);
    if (! c.macroLocks.isVoid())
        snapshot.setProperty ("macroLocks", c.macroLocks, nullptr);

    processor->applyStateSnapshot (snapshot);

    EXPECT_EQ (processor->getCurrentProgram(), c.expectedProgram);
    EXPECT_EQ (processor->getMacroLocks(), c.expectedLocks);
}

// Out-of-range programs are clamped, 99 to 36 and -3 to 0, and numbers held as text are accepted.
// Lock words are stored as signed 64-bit integers: 0x8000000000000001 reads as
// -9223372036854775807, and -1 has every bit set.
INSTANTIATE_TEST_SUITE_P (
        Table, ApplySnapshot,
        ::testing::Values (ApplyCase { "program99", 99, juce::var(), 36, 0 }, ApplyCase { "programMinus3", -3, juce::var(), 0, 0 },
                           ApplyCase { "programAbsent", juce::var(), juce::var(), 7, 0 },
                           ApplyCase { "programAsText", "12", juce::var(), 12, 0 },
                           ApplyCase { "locksWhole", 4, juce::var ((juce::int64) 0x8000000000000001ull), 4, 0x8000000000000001ull },
                           ApplyCase { "locksAsXmlText", 4, "-9223372036854775807", 4, 0x8000000000000001ull },
                           ApplyCase { "locksAllBits", 4, juce::var ((juce::int64) -1), 4, ~0ull }));

// Properties read from XML come back as text, so the lock word has to be parsed as a full 64-bit
// integer. Going through a double or a 32-bit integer would lose its lowest or highest bit.
TEST (ApplySnapshotTree, AWholeLockWordSurvivesAnXmlRoundTrip)
{
    auto source = makePluginProcessor();
    ProcessorTestAccess (*source).setMacroLockWord (0x8000000000000001ull);
    const auto text = source->captureStateSnapshot().createXml()->toString();

    auto target = makePluginProcessor();
    target->applyStateSnapshot (juce::ValueTree::fromXml (text));
    EXPECT_EQ (target->getMacroLocks(), 0x8000000000000001ull);
}

TEST (ApplySnapshotTree, MissingTempoNodesComeBackAsMillisecondsAnd120)
{
    auto processor = makeStandaloneProcessor();
    // Both values are moved away from the expected 0 and 120, so an apply that merely left
    // parameters with missing nodes untouched would fail.
    setPlainValue (*processor, "delaySync", 5.0f);
    setPlainValue (*processor, "standaloneTempo", 140.0f);

    auto snapshot = processor->captureStateSnapshot();
    snapshot.removeChild (paramNode (snapshot, "delaySync"), nullptr);
    snapshot.removeChild (paramNode (snapshot, "standaloneTempo"), nullptr);

    processor->applyStateSnapshot (snapshot);

    EXPECT_FLOAT_EQ (liveValue (*processor, "delaySync"), 0.0f);
    EXPECT_FLOAT_EQ (liveValue (*processor, "standaloneTempo"), 120.0f);
    EXPECT_FALSE (paramNode (snapshot, "delaySync").isValid()); // the caller's tree is not repaired
}

TEST (ApplySnapshotTree, WorkflowMarksNeverReachTheLiveTree)
{
    auto processor = makePluginProcessor();

    auto snapshot = processor->captureStateSnapshot();
    snapshot.setProperty ("workflowGroupRestore", true, nullptr);
    snapshot.setProperty ("workflowRestoreSeed", (juce::int64) 0xFFFFFFFFll, nullptr);
    snapshot.setProperty ("workflowRestoreVariant", 2, nullptr);
    // The drive change proves that the marked snapshot was really applied, not just ignored along
    // with its marks.
    paramNode (snapshot, "drive").setProperty ("value", 30.0, nullptr);

    processor->applyStateSnapshot (snapshot);

    const auto& live = processor->getParameterState().state;
    EXPECT_FLOAT_EQ (liveValue (*processor, "drive"), 30.0f);

    for (const auto* mark : { "workflowGroupRestore", "workflowRestoreSeed", "workflowRestoreVariant" })
    {
        EXPECT_FALSE (live.hasProperty (mark)) << mark;
        EXPECT_FALSE (processor->captureStateSnapshot().hasProperty (mark)) << mark;
        EXPECT_TRUE (snapshot.hasProperty (mark)) << mark; // the applied tree keeps its marks
    }
}

//==============================================================================
TEST (StateHistoryHostState, RestoreLeavesOneEntryOfTheRestoredSoundAndAFreshSession)
{
    auto source = makePluginProcessor();
    setPlainValue (*source, "drive", 61.5f);
    ProcessorTestAccess (*source).setMacroLockWord (0x8000000000000002ull);
    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto target = makePluginProcessor();
    ProcessorTestAccess access (*target);
    // These pushes leave four entries, so the single entry found after the restore shows that the
    // old history was discarded.
    for (char tag : { 'A', 'B', 'C' })
        target->pushStateHistory (taggedSnapshot (*target, tag));

    // The callback returns a plain copy of the baseline, which is enough to fill the session
    // without generating real variations.
    buildQuarnSession (target->getQuarnSessionStore(), target->captureStateSnapshot(), 1u, vortisane::QuarnPersonality::Glass, 50.0f, false,
                       [] (const juce::ValueTree& baseline, uint32_t, float) { return baseline.createCopy(); });
    // Guards the later check: if the session had never been complete, finding it incomplete after
    // the restore would prove nothing.
    ASSERT_TRUE (target->getQuarnSession().isComplete());

    target->setStateInformation (blob.getData(), (int) blob.getSize());

    ASSERT_EQ (access.history().size(), 1u);
    EXPECT_EQ (access.history().currentIndex(), 0u);
    EXPECT_FALSE (target->canUndo());
    // The target never had drive 61.5 itself, so this value can only come from the blob; the entry
    // must be captured after the restore has taken effect.
    EXPECT_EQ (paramValue (access.history().entry (0), "drive"), 61.5);
    EXPECT_EQ ((juce::int64) access.history().entry (0).getProperty ("macroLocks"), (juce::int64) 0x8000000000000002ull);
    EXPECT_FALSE (target->getQuarnSession().isComplete());
    EXPECT_FALSE (target->isStateDirty());
}
