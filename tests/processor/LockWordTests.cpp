/*
 * Checks the 64-bit word that stores which controls are locked. Bits 0 to 23 lock single
 * parameters, bits 24 to 26 lock groups, and bits 27 and 28 hold a focus number from 0 to 3.
 * expandLockMask turns all of that into one mask of 24 parameter bits, while setMacroLocks and
 * isParameterLocked deal with the single bits alone. Changes to the locks also mark the state as
 * unsaved, unless marking is held back.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
constexpr uint64_t bit (int n)
{
    // The shifted value must be 64 bits wide, since the tests go up to bit 63 and a plain int
    // could not hold that.
    return uint64_t { 1 } << n;
}
// Each mask lists the parameter bits of one group: pitch has bits 4 to 8, rhythm has 9 to 11, 16,
// 17 and 21, and space has 12 to 14 and 18. all24 covers every lockable parameter.
constexpr uint64_t pitchMask = 0x1F0, rhythmMask = 0x230E00, spaceMask = 0x47000, all24 = 0xFFFFFF;

struct ExpandCase
{
    uint64_t word;
    uint64_t expected;
};
} // namespace

TEST (LockWord, ExpandLockMaskAppliesGroupsAndFocus)
{
    // A focus locks the complement of its group, and the locks add up. Group bit 24 together with
    // focus 1 therefore leaves nothing free: one locks the pitch bits, the other locks everything
    // else.
    const ExpandCase cases[] {
        { 0, 0 },
        { bit (24), pitchMask },
        { bit (25), rhythmMask },
        { bit (26), spaceMask },
        { bit (27), all24 & ~pitchMask },            // focus 1: everything but Pitch Controls is locked
        { bit (28), all24 & ~rhythmMask },           // focus 2
        { bit (27) | bit (28), all24 & ~spaceMask }, // focus 3
        { bit (24) | bit (27), all24 },
        { bit (3) | bit (26), bit (3) | spaceMask },
        { bit (63) | bit (40) | bit (1), bit (1) }, // bits 29..63 mean nothing
    };

    for (const auto& c : cases)
        EXPECT_EQ (expandLockMask (c.word), c.expected) << std::hex << "word 0x" << c.word;
}

TEST (LockWord, ParameterIdsFromMaskListsLockableIdsInTableOrder)
{
    // Bits 24 and 63 yield no names: a group bit is not expanded here, so callers that want a
    // group's members must pass an expanded mask.
    EXPECT_EQ (parameterIdsFromMask (bit (15) | bit (0) | bit (24) | bit (63)), (juce::StringArray { "input", "tone" }));
    EXPECT_TRUE (parameterIdsFromMask (0).isEmpty());
    EXPECT_EQ (parameterIdsFromMask (spaceMask), (juce::StringArray { "delay", "delayTime", "feedback", "dimension" }));
}

TEST (LockWord, GroupNamesAndFocusNames)
{
    // The positions carry meaning: group names follow bits 24 to 26, and a focus name's index is
    // the focus number, so 3 is Space and 0 is no focus.
    EXPECT_EQ (lockGroupNames(), (juce::StringArray { "Pitch Controls", "Rhythmic Controls", "Space" }));
    EXPECT_EQ (mutationFocusNames()[0], "Vary all unlocked controls");
    EXPECT_EQ (mutationFocusNames()[3], "Vary only Space");
}

TEST (LockWord, SetMacroLocksReplacesIndividualBitsAndKeepsTheRest)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    // Group bit 25, focus 2 and a meaningless high bit must survive.
    const auto kept = bit (25) | (uint64_t { 2 } << 27) | bit (63);
    access.setMacroLockWord (kept | bit (0) | bit (1));

    // Out of these names only tone (bit 15) and mix (bit 22) count. The repeat changes nothing,
    // and the unknown name, the wrong case and the macro, which has no lock bit, are skipped.
    processor->setMacroLocks ({ "tone", "mix", "notAParameter", "tone", "Tone", "macroDamage" });
    EXPECT_EQ (processor->getMacroLocks(), kept | bit (15) | bit (22));

    // An empty list clears the single locks but leaves the group, focus and high bits alone.
    processor->setMacroLocks ({});
    EXPECT_EQ (processor->getMacroLocks(), kept);
}

TEST (LockWord, SetMacroLocksMarksDirtyOnlyOnChange)
{
    auto processor = makePluginProcessor();
    ASSERT_FALSE (processor->isStateDirty());

    processor->setMacroLocks ({});
    EXPECT_FALSE (processor->isStateDirty());

    processor->setMacroLocks ({ "feedback" });
    EXPECT_TRUE (processor->isStateDirty());

    // The mark is cleared so that setting the same lock again can be seen not to bring it back.
    ProcessorTestAccess (*processor).unsavedChanges().clear();
    processor->setMacroLocks ({ "feedback" });
    EXPECT_FALSE (processor->isStateDirty());
}

TEST (LockWord, SetMacroLocksRespectsSuppressedDirtyMarking)
{
    auto processor = makePluginProcessor();
    // While marking is held, neither a lock nor a parameter change counts as unsaved, but the lock
    // itself still takes effect.
    ProcessorTestAccess (*processor).unsavedChanges().hold (true);
    processor->setMacroLocks ({ "drive" });
    setPlainValue (*processor, "drive", 50.0f);
    EXPECT_FALSE (processor->isStateDirty());
    EXPECT_TRUE (processor->isParameterLocked ("drive"));
}

TEST (LockWord, IsParameterLockedReportsOnlyTheIndividualBit)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess (*processor).setMacroLockWord (bit (25));
    EXPECT_FALSE (processor->isParameterLocked ("glitch"));
    // Fracture is bit 9, part of the rhythm group. It is locked in effect, which the expanded mask
    // shows, although its own bit is clear.
    EXPECT_NE (expandLockMask (processor->getMacroLocks()) & bit (9), 0u);

    processor->setMacroLocks ({ "glitch" });
    EXPECT_TRUE (processor->isParameterLocked ("glitch"));
    EXPECT_FALSE (processor->isParameterLocked ("macroDamage"));
    EXPECT_FALSE (processor->isParameterLocked ("GLITCH"));
}

TEST (LockWord, LockBitForParameter)
{
    EXPECT_EQ (VortisaneAudioProcessor::lockBitForParameter ("input"), bit (0));
    EXPECT_EQ (VortisaneAudioProcessor::lockBitForParameter ("output"), bit (23));
    EXPECT_EQ (VortisaneAudioProcessor::lockBitForParameter ("macroDamage"), 0u);
    // This one is in the parameter table, but past the first 24 entries, so it has no bit. Zero is
    // the answer for unknown and empty names too.
    EXPECT_EQ (VortisaneAudioProcessor::lockBitForParameter ("matchSourceLevel"), 0u);
    EXPECT_EQ (VortisaneAudioProcessor::lockBitForParameter (""), 0u);
}

TEST (LockWord, PresetLevelLockIsARootProperty)
{
    auto processor = makePluginProcessor();
    EXPECT_FALSE (processor->isPresetLevelLocked());
    // This lock lives in the state tree and not in the lock word, and a missing property reads as
    // unlocked.
    processor->getParameterState().state.setProperty ("presetLevelLock", true, nullptr);
    EXPECT_TRUE (processor->isPresetLevelLocked());
}
