/*
 * Holds a snapshot of the sound while presets are tried out and builds the tree that goes back to
 * it. Whether the saved state is valid decides whether an experiment is running.
 */
#include "processor/state/PresetExperiment.h"

#include "creator/presets/RecentPresets.h"

void PresetExperiment::begin (const juce::ValueTree& state, const juce::ValueTree& mutationBaseline,
                              const std::vector<juce::ValueTree>& mutationVariants, const QuarnSession& quarnSession, uint32_t mutationSeed)
{
    if (isActive() || ! state.isValid())
        return;

    saved.state = state.createCopy();
    // Assigning a ValueTree would share its data, and later edits would change the snapshot.
    saved.mutationBaseline = mutationBaseline.isValid() ? mutationBaseline.createCopy() : juce::ValueTree();
    saved.mutationVariants.clear();

    for (const auto& variant : mutationVariants)
        saved.mutationVariants.push_back (variant.createCopy());

    saved.quarnSession = quarnSession;
    saved.mutationSeed = mutationSeed;
}

juce::ValueTree PresetExperiment::makeRevertState (bool presetLevelLock, const juce::var& currentRecentPresetHistory) const
{
    if (! isActive())
        return {};

    // Works on a copy, so the snapshot itself stays unchanged.
    auto tree = saved.state.createCopy();
    tree.setProperty ("presetLevelLock", presetLevelLock, nullptr);

    vortisane::setRecentPresetHistory (tree, currentRecentPresetHistory);

    return tree;
}

void PresetExperiment::clear()
{
    // Leaves an invalid state, so begin can take a new snapshot.
    saved = Saved();
}
