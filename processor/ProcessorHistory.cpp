#include "processor/VortisaneAudioProcessor.h"

namespace
{
// Marks of a workflow group restore: they travel on stored snapshots but never on the live state.
const juce::Identifier workflowRestoreMarks[] { "workflowGroupRestore", "workflowRestoreSeed", "workflowRestoreVariant" };

constexpr int highestProgramIndex = 36;
} // namespace

juce::ValueTree VortisaneAudioProcessor::captureStateSnapshot()
{
    // copyState flushes the live parameter values into the tree and deep-copies it under the
    // parameter state's lock.
    auto snapshot = parameters.copyState();
    snapshot.setProperty ("program", currentProgram, nullptr);
    snapshot.setProperty ("macroLocks", static_cast<juce::int64> (macroLockMask.load()), nullptr);
    return snapshot;
}

void VortisaneAudioProcessor::applyStateSnapshot (const juce::ValueTree& snapshot)
{
    if (! snapshot.isValid())
        return;

    // Only the index is restored; the program itself is not applied again.
    currentProgram = juce::jlimit (0, highestProgramIndex, static_cast<int> (snapshot.getProperty ("program", currentProgram)));

    // The whole word, bit 63 included: a snapshot without one releases every lock.
    macroLockMask.store (static_cast<uint64_t> (static_cast<juce::int64> (snapshot.getProperty ("macroLocks", juce::int64 { 0 }))));

    // The live state gets its own copy, so that later parameter changes never reach a stored snapshot.
    auto live = snapshot.createCopy();
    ensureExtraParameterNodes (live);

    for (const auto& mark : workflowRestoreMarks)
        live.removeProperty (mark, nullptr);

    parameters.replaceState (live);

    if (static_cast<bool> (snapshot.getProperty ("workflowGroupRestore", false)))
        reconcileWorkflowRestoreMarks (snapshot);
}

void VortisaneAudioProcessor::pushStateHistory (const juce::ValueTree& snapshot)
{
    if (! snapshot.isValid())
        return;

    if (! stateHistory.empty() && historyIndex + 1 < stateHistory.size())
        stateHistory.erase (stateHistory.begin() + static_cast<std::ptrdiff_t> (historyIndex + 1), stateHistory.end());

    stateHistory.push_back (snapshot.createCopy());

    if (stateHistory.size() > maximumHistorySize)
        stateHistory.erase (stateHistory.begin());

    historyIndex = stateHistory.size() - 1;
}

bool VortisaneAudioProcessor::undo()
{
    if (! canUndo())
        return false;

    --historyIndex;

    // A handle of its own, in case anything reacting to the applied values touches the history.
    const auto snapshot = stateHistory[static_cast<size_t> (historyIndex)];
    applyStateSnapshot (snapshot);
    return true;
}

bool VortisaneAudioProcessor::redo()
{
    if (! canRedo())
        return false;

    ++historyIndex;

    const auto snapshot = stateHistory[static_cast<size_t> (historyIndex)];
    applyStateSnapshot (snapshot);
    return true;
}

bool VortisaneAudioProcessor::canUndo() const
{
    return ! stateHistory.empty() && historyIndex > 0;
}

bool VortisaneAudioProcessor::canRedo() const
{
    return historyIndex + 1 < stateHistory.size();
}
