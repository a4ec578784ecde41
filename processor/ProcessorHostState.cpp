#include "processor/VortisaneAudioProcessor.h"

#include "core/GuardedXml.h"

juce::ValueTree restoreStateFromBinary (const void* data, int sizeInBytes, const juce::Identifier& expectedType)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto xml = vortisane::parseGuardedXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return tree.isValid() && tree.hasType (expectedType) ? tree : juce::ValueTree {};
}

void VortisaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    tree.setProperty ("program", currentProgram, nullptr);
    tree.setProperty ("macroLocks", static_cast<juce::int64> (macroLockMask.load()), nullptr);

    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VortisaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto tree = restoreStateFromBinary (data, sizeInBytes, parameters.state.getType());

    if (! tree.isValid())
        return;

    suppressDirtyMarking.store (true);

    currentProgram = juce::jlimit (0, 36, static_cast<int> (tree.getProperty ("program", 0)));
    macroLockMask.store (static_cast<uint64_t> (static_cast<juce::int64> (tree.getProperty ("macroLocks", juce::int64 { 0 }))));

    ensureExtraParameterNodes (tree);
    parameters.replaceState (tree);

    // After a restore the Quarn session is fresh and the undo history holds just the restored sound.
    quarnSessionStore.reset();
    stateHistory.clear();
    historyIndex = 0;
    pushStateHistory (captureStateSnapshot());

    suppressDirtyMarking.store (false);
    stateDirty.store (false);
}
