#pragma once

#include "creator/quarn/QuarnSession.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

// The sound from before the user began auditioning presets: the state snapshot and the variation
// workflow (baseline, variants, Quarn session and seed) as they were at the first audition, so that
// browsing can be undone as a whole or the auditioned sound kept. The experiment is active exactly
// while a snapshot is held; further auditions keep the first one.
//
// Message thread only (the processor's preset entry points); no lock.
class PresetExperiment
{
public:
    struct Saved
    {
        juce::ValueTree state;
        juce::ValueTree mutationBaseline;
        std::vector<juce::ValueTree> mutationVariants;
        QuarnSession quarnSession;
        uint32_t mutationSeed = 0;
    };

    bool isActive() const noexcept { return saved.state.isValid(); }

    // Keeps deep copies of everything given, unless an experiment is already active (then nothing
    // changes). state must be a valid snapshot.
    void begin (const juce::ValueTree& state, const juce::ValueTree& mutationBaseline, const std::vector<juce::ValueTree>& mutationVariants,
                const QuarnSession& quarnSession, uint32_t mutationSeed);

    // The snapshot to go back to, with the level lock and the recent-preset list as they are now (a
    // missing list is carried over as a missing property): browsing history and the lock are not
    // part of the sound the user reverts to. Invalid while no experiment is active.
    juce::ValueTree makeRevertState (bool presetLevelLock, const juce::var& currentRecentPresetHistory) const;

    const Saved& getSaved() const noexcept { return saved; }

    void clear();

private:
    Saved saved;
};
