#include "processor/VortisaneAudioProcessor.h"

#include "processor/state/HostStateCodec.h"

juce::ValueTree restoreStateFromBinary (const void* data, int sizeInBytes, const juce::Identifier& expectedType)
{
    return HostStateCodec::read (data, sizeInBytes, expectedType);
}

void VortisaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = captureStateSnapshot();

    // What the parameters hold, never a value they refused or clamped on the way in.
    HostStateCodec::writeHeldValues (tree, parameters);

    auto blob = HostStateCodec::write (tree);

    if (! blob.isEmpty())
        destData = std::move (blob);
}

void VortisaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto tree = HostStateCodec::read (data, sizeInBytes, parameters.state.getType());

    if (! tree.isValid())
        return;

    // History and session belong to the message thread, but a host may call from its own UI thread
    // (on Linux that is not JUCE's message thread until a view opens). Such a call waits for the
    // message thread; the audio thread never waits, so a host that restores from it is served at once.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager() || transport.isAudioThread())
    {
        restoreHostState (std::move (tree));
        return;
    }

    const juce::MessageManagerLock messageThreadLock;
    restoreHostState (std::move (tree));
}

void VortisaneAudioProcessor::restoreHostState (juce::ValueTree tree)
{
    unsavedChanges.hold (true);

    currentProgram = juce::jlimit (0, HostStateCodec::highestProgramIndex,
                                   static_cast<int> (tree.getProperty (HostStateCodec::programProperty, 0)));
    macroLockMask.store (
            static_cast<uint64_t> (static_cast<juce::int64> (tree.getProperty (HostStateCodec::macroLocksProperty, juce::int64 { 0 }))));

    // A value that is no finite number counts as missing, so the parameter takes its default.
    HostStateCodec::repairParameterValues (tree, parameters);
    ensureExtraParameterNodes (tree);
    parameters.replaceState (tree);

    auto installed = parameters.state;
    HostStateCodec::writeHeldValues (installed, parameters);

    // After a restore the Quarn session is fresh and the undo history holds just the restored sound.
    variation.getQuarnSessionStore().reset();
    history.clear();
    pushStateHistory (captureStateSnapshot());

    unsavedChanges.startClean();
}
