/*
 * Runs two round trips on the live processor: one through the preset search and favourite flag,
 * one through macro locks, mutation and undo. Each reads the user's values first, changes them,
 * records the outcome and restores the values before returning. An outcome with held false and no
 * failure text means the steps ran but the check did not pass.
 */
#include "app/workflow/ProcessorCertification.h"

#include "processor/VortisaneAudioProcessor.h"
#include "processor/parameters/LockWord.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t mutationSeed = 10496;
constexpr float damageStep = 0.17f;
constexpr float lockTolerance = 0.000001f;
// How long the search waits for a first library scan still running: far longer than any real folder takes.
constexpr int presetScanWaitMilliseconds = 30000;
} // namespace

namespace vortisane
{
CertificationOutcome certifyPresetFavourite (VortisaneAudioProcessor& processor, const juce::String& searchText)
{
    // The search certifies the whole library, user presets included.
    processor.getPresetLibrary().waitForFirstScan (presetScanWaitMilliseconds);

    const auto found = processor.findEntries ({}, {}, false, searchText);

    if (found.empty())
        return { false, "Real preset search returned no result." };

    // Copied, so the entry and its old flag do not depend on the search results later on.
    const auto entry = found.front();
    const bool wasFavourite = entry.favourite;

    if (! processor.setPresetFavourite (entry, ! wasFavourite))
        return { false, "Preset favourite state could not be changed." };

    // When the flag was just cleared, a favourites-only search would miss the entry, so the filter
    // is on only after setting it.
    const auto again = processor.findEntries ({}, {}, ! wasFavourite, searchText);
    const bool foundAgain = std::any_of (again.begin(), again.end(), [&] (const PresetIndexEntry& e) { return e.id == entry.id; });

    processor.setPresetFavourite (entry, wasFavourite);
    return { foundAgain, {} };
}

CertificationOutcome certifyMacroLockAndUndo (VortisaneAudioProcessor& processor)
{
    auto& state = processor.getParameterState();
    auto* drive = state.getParameter ("drive");
    auto* damage = state.getParameter ("macroDamage");

    if (drive == nullptr || damage == nullptr)
        return { false, "Macro certification parameters are missing." };

    // Read before the lock list is replaced below, as these are the values restored at the end.
    const auto userLocks = processor.getMacroLocks();
    const float driveBefore = drive->getValue();
    const float damageBefore = damage->getValue();

    processor.setMacroLocks ({ "drive" });
    // Clamped to the normalised range: from 0.9 the step ends at 1.0, not 1.07.
    damage->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, damageBefore + damageStep));
    processor.mutate (mutationSeed, 1.0f, { "drive" });

    // Compared before the undo, which could itself move "drive" back and hide a lock that did not
    // hold.
    const bool lockHeld = std::abs (drive->getValue() - driveBefore) < lockTolerance;
    // A statement of its own, so the undo is attempted even when the lock check failed.
    const bool undoHeld = processor.canUndo() && processor.undo();

    damage->setValueNotifyingHost (damageBefore);
    processor.setMacroLocks (parameterIdsFromMask (userLocks));

    return { lockHeld && undoHeld, {} };
}
} // namespace vortisane
