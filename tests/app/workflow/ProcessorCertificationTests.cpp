/*
 * Runs certifyMacroLockAndUndo and certifyPresetFavourite on a standalone processor and checks
 * that they leave the user's state as they found it. Each of the first two tests sets up a state,
 * keeps a copy of what matters, runs the certification and then compares both the outcome and the
 * processor. The last test covers the failing path.
 */
#include "app/workflow/ProcessorCertification.h"
#include "processor/parameters/LockWord.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane;

namespace
{
// Lists entries with the third argument true, where the search in the test below passes false, and
// looks for the id among them. An empty list counts as not a favourite.
bool isFavourite (VortisaneAudioProcessor& processor, const juce::String& id)
{
    for (const auto& entry : processor.findEntries ({}, {}, true, {}))
        if (entry.id == id)
            return true;

    return false;
}
} // namespace

TEST (ProcessorCertification, TheUsersLocksAndMacroSurviveTheLockAndUndoRoundTrip)
{
    auto processor = vortisane::testing::makeStandaloneProcessor();
    auto* damage = processor->getParameterState().getParameter ("macroDamage");
    ASSERT_NE (damage, nullptr);

    // The user's own state: two locks of their own and a macro setting, saved as an undo step.
    processor->setMacroLocks ({ "crush", "tone" });
    damage->setValueNotifyingHost (0.3f);
    processor->pushStateHistory (processor->captureStateSnapshot());
    const auto userLocks = processor->getMacroLocks();
    // Guards the comparison below, which would prove little if the two locks had not been taken.
    ASSERT_EQ (parameterIdsFromMask (userLocks).size(), 2);

    const auto outcome = certifyMacroLockAndUndo (*processor);
    EXPECT_TRUE (outcome.held);
    EXPECT_TRUE (outcome.failure.isEmpty());

    // Both sides are masked, so bits outside lockableBitsMask do not count.
    EXPECT_EQ (processor->getMacroLocks() & lockableBitsMask, userLocks & lockableBitsMask);
    EXPECT_FALSE (processor->isParameterLocked ("drive"));
    EXPECT_NEAR (damage->getValue(), 0.3f, 1.0e-6f);
}

TEST (ProcessorCertification, TheFavouriteFlagEndsAsItWasAndTheEntryIsFoundBothWays)
{
    // Both starting values are needed: a certification that simply cleared or set the flag at the
    // end would pass one of them.
    for (const bool favouriteBefore : { false, true })
    {
        SCOPED_TRACE (favouriteBefore ? "was a favourite" : "was not a favourite");
        auto processor = vortisane::testing::makeStandaloneProcessor();

        const auto found = processor->findEntries ({}, {}, false, "broken");
        ASSERT_FALSE (found.empty()) << "the factory bank holds a preset that matches \"broken\"";
        const auto id = found.front().id;
        ASSERT_TRUE (processor->setPresetFavourite (found.front(), favouriteBefore));

        const auto outcome = certifyPresetFavourite (*processor, "broken");
        EXPECT_TRUE (outcome.held);
        EXPECT_TRUE (outcome.failure.isEmpty());
        EXPECT_EQ (isFavourite (*processor, id), favouriteBefore);
    }
}

TEST (ProcessorCertification, APresetSearchWithoutResultFailsWithItsSentence)
{
    auto processor = vortisane::testing::makeStandaloneProcessor();
    const auto outcome = certifyPresetFavourite (*processor, "no preset is called like this 7f3a");
    EXPECT_FALSE (outcome.held);
    EXPECT_EQ (outcome.failure, "Real preset search returned no result.");
}
