#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The undo history: state snapshots oldest first, at most maximumSize, each a deep copy that shares
// nothing with the caller's tree or with another entry. One entry stands for the current sound.
//
// Threads: the message thread only (the processor serialises host calls with it); never the audio thread.
class StateHistory
{
public:
    static constexpr size_t maximumSize = 64;

    // Drops every entry after the current one, appends a copy of snapshot and makes it current; the
    // oldest entry goes when the list is full. An invalid tree is ignored.
    void push (const juce::ValueTree& snapshot);

    // Moves to the previous (next) entry and hands it out; false, with nothing moved, at either end.
    bool stepBack (juce::ValueTree& snapshot);
    bool stepForward (juce::ValueTree& snapshot);

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    void clear() noexcept;

    // A workflow group restore marks the two snapshots it pushes with the Quarn session's seed and
    // selected variant, so that undo and redo can tell whether the session they land in is still the
    // one the restore wrote into. The marks travel on stored trees only, never on the live state.
    static void markWorkflowRestore (juce::ValueTree& snapshot, uint32_t sessionSeed, int selectedVariant);
    static void removeWorkflowRestoreMarks (juce::ValueTree& tree);
    static bool isWorkflowRestore (const juce::ValueTree& tree);

    // True when both snapshots hold the same parameter values and lock word; names, metadata and
    // marks aside.
    static bool holdTheSameSound (const juce::ValueTree& a, const juce::ValueTree& b);

    // True when the tree's marks name this seed (widened without sign) and variant.
    static bool workflowRestoreMarksMatch (const juce::ValueTree& tree, uint32_t sessionSeed, int selectedVariant);

    size_t size() const noexcept { return entries.size(); }
    uint64_t currentIndex() const noexcept { return index; }
    juce::ValueTree entry (size_t position) const { return entries.at (position); }

private:
    std::vector<juce::ValueTree> entries;
    uint64_t index = 0; // 0 while the list is empty
};
