#include "processor/VortisaneAudioProcessor.h"

#include "processor/parameters/ParameterSnapshot.h"

uint64_t VortisaneAudioProcessor::getMacroLocks() const
{
    return macroLockMask.load();
}

void VortisaneAudioProcessor::setMacroLocks (const juce::StringArray& lockedParameterIds)
{
    const auto updated = withIndividualLocks (macroLockMask.load(), lockedParameterIds);

    if (macroLockMask.exchange (updated) != updated)
        markStateDirty();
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
    return static_cast<bool> (parameters.state.getProperty ("presetLevelLock", false));
}

EngineParameters& VortisaneAudioProcessor::snapshotEngineParameters (EngineParameters& p) const
{
    return fillEngineParameters (p, rawParameterValues, macroLockMask.load (std::memory_order_relaxed),
                                 transport.isTempoValid());
}
