/*
 * Keeps the macro locks in one atomic 64-bit word, which the engine snapshot reads, and the preset
 * level lock as a property of the parameter tree. Individual locks are changed without an undo
 * entry, while a change of lock groups is pushed to the state history.
 */
#include "processor/VortisaneAudioProcessor.h"

#include "processor/parameters/ParameterSnapshot.h"

uint64_t VortisaneAudioProcessor::getMacroLocks() const
{
    return macroLockMask.load();
}

void VortisaneAudioProcessor::setMacroLocks (const juce::StringArray& lockedParameterIds)
{
    const auto updated = withIndividualLocks (macroLockMask.load(), lockedParameterIds);

    // The exchange returns the old word, so replacing 5 with 5 marks nothing and tells the host
    // nothing.
    if (macroLockMask.exchange (updated) != updated)
    {
        markStateDirty();
        tellHostOfStateChange();
    }
}

void VortisaneAudioProcessor::setMacroLockGroups (unsigned groupBits, int focus)
{
    // Taken before the store, so that the history gets the state on either side of the change.
    const auto before = captureStateSnapshot();
    const auto updated = withLockGroups (macroLockMask.load(), groupBits, focus);

    if (updated == macroLockMask.load())
        return;

    // The parameters stay as they are; the engine hears the new word from its next block.
    pushStateHistory (before);
    macroLockMask.store (updated);
    markStateDirty();
    pushStateHistory (captureStateSnapshot());
}

uint64_t VortisaneAudioProcessor::lockBitForParameter (const char* parameterId)
{
    return individualLockBit (juce::String (juce::CharPointer_UTF8 (parameterId)));
}

bool VortisaneAudioProcessor::isParameterLocked (const juce::String& parameterId) const
{
    return isLockedIndividually (macroLockMask.load(), parameterId);
}

bool VortisaneAudioProcessor::isPresetLevelLocked() const
{
    // A tree without the property counts as unlocked.
    return static_cast<bool> (parameters.state.getProperty ("presetLevelLock", false));
}

void VortisaneAudioProcessor::setPresetLevelLocked (bool locked)
{
    if (locked == isPresetLevelLocked())
        return;

    parameters.state.setProperty ("presetLevelLock", locked, nullptr);
    markStateDirty();
    tellHostOfStateChange();
}

EngineParameters& VortisaneAudioProcessor::snapshotEngineParameters (EngineParameters& p) const
{
    // Relaxed order is enough because the mask is one self-contained word that announces no other
    // data.
    return fillEngineParameters (p, rawParameterValues, macroLockMask.load (std::memory_order_relaxed),
                                 transport.isTempoValid());
}
