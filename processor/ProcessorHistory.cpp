#include "processor/VortisaneAudioProcessor.h"

#include "processor/state/HostStateCodec.h"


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
    currentProgram = juce::jlimit (0, HostStateCodec::highestProgramIndex,
                                   static_cast<int> (snapshot.getProperty ("program", currentProgram)));

    // The whole word, bit 63 included: a snapshot without one releases every lock.
    macroLockMask.store (static_cast<uint64_t> (static_cast<juce::int64> (snapshot.getProperty ("macroLocks", juce::int64 { 0 }))));

    // The live state gets its own copy, so that later parameter changes never reach a stored snapshot.
    auto live = snapshot.createCopy();
    HostStateCodec::repairParameterValues (live, parameters);
    ensureExtraParameterNodes (live);

    StateHistory::removeWorkflowRestoreMarks (live);

    parameters.replaceState (live);

    // The live tree says what the parameters took, not what the snapshot asked for.
    auto installed = parameters.state;
    HostStateCodec::writeHeldValues (installed, parameters);

    if (StateHistory::isWorkflowRestore (snapshot))
        reconcileWorkflowRestoreMarks (snapshot);
}

void VortisaneAudioProcessor::tellHostOfStateChange()
{
    if (hostIsChoosingProgram)
        return;

    updateHostDisplay (ChangeDetails().withProgramChanged (true).withNonParameterStateChanged (true));
}

void VortisaneAudioProcessor::pushStateHistory (const juce::ValueTree& snapshot)
{
    history.push (snapshot);

    // Every user step that changes the sound ends here; what it changed beside the parameters (the
    // program, the lock word, a session) is in the host's state too.
    tellHostOfStateChange();

    // What is live now is what this step stands for; the edits after it are still to come.
    if (snapshot.isValid())
        settledSound.remember (rawParameterValues, macroLockMask.load());
}

void VortisaneAudioProcessor::refillStateHistory (const std::vector<juce::ValueTree>& steps)
{
    history.clear();

    for (const auto& step : steps)
        history.push (step);

    // The sound installed is the current step: a session's steps end with its last audition, which
    // Before, a knob turn or a lock click may have left since; undo then goes back to that audition
    // and redo comes back here.
    auto live = captureStateSnapshot();

    if (steps.empty() || ! StateHistory::holdTheSameSound (steps.back(), live))
        history.push (live);

    settledSound.remember (rawParameterValues, macroLockMask.load());
}

int VortisaneAudioProcessor::getSoundingVariant()
{
    const auto live = captureStateSnapshot();

    if (variation.getBaseline().isValid() && StateHistory::holdTheSameSound (variation.getBaseline(), live))
        return -1;

    const auto& variants = variation.getVariants();

    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i].isValid() && StateHistory::holdTheSameSound (variants[i], live))
            return static_cast<int> (i);

    return -2;
}

bool VortisaneAudioProcessor::hasUnrecordedEdits() const
{
    return history.size() > 0 && settledSound.differs (rawParameterValues, macroLockMask.load());
}

void VortisaneAudioProcessor::recordHandEdits()
{
    if (hasUnrecordedEdits())
        pushStateHistory (captureStateSnapshot());
}

void VortisaneAudioProcessor::goToStep (const juce::ValueTree& snapshot)
{
    applyStateSnapshot (snapshot);
    settledSound.remember (rawParameterValues, macroLockMask.load());
    tellHostOfStateChange();
}

bool VortisaneAudioProcessor::undo()
{
    // Knob turns and lock clicks push no step; an undo that left them behind would lose them for good.
    // Recorded first, they become the step that redo brings back.
    recordHandEdits();

    juce::ValueTree snapshot;

    if (! history.stepBack (snapshot))
        return false;

    goToStep (snapshot);
    return true;
}

bool VortisaneAudioProcessor::redo()
{
    juce::ValueTree snapshot;

    if (! history.stepForward (snapshot))
        return false;

    goToStep (snapshot);
    return true;
}

bool VortisaneAudioProcessor::canUndo() const
{
    return history.canUndo() || hasUnrecordedEdits();
}

bool VortisaneAudioProcessor::canRedo() const
{
    return history.canRedo();
}
