#include "processor/VortisaneAudioProcessor.h"

#include "core/StoredPathText.h"
#include "creator/projects/SourceRangeRule.h"
#include "creator/quarn/QuarnSessionTree.h"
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

    tree.setProperty ("sourceRangeStart", sources.getRange().getStart(), nullptr);
    tree.setProperty ("sourceRangeEnd", sources.getRange().getEnd(), nullptr);
    tree.setProperty ("sourceRangeLoop", sources.getRange().getLoop(), nullptr);
    tree.setProperty ("sourceRangeSnap", sources.getRange().getSnap(), nullptr);

    workspace.writeChoices (tree);

    bool sampleLoaded = false;

    sources.getPublication().withLoaded (
            [&tree, &sampleLoaded] (const LoadedSample* loaded)
            {
                if (loaded == nullptr)
                    return;

                tree.setProperty ("samplePath", vortisane::storedPathText (loaded->filePath), nullptr);
                tree.setProperty ("sampleName", loaded->fileName, nullptr);
                sampleLoaded = true;
            });

    // Without a loaded sample the state names only the one a restore is still bringing back (or
    // failed to), never a path the live tree picked up from an undo step or a preset.
    if (! sampleLoaded)
        restoredSample.writeTo (tree, sources.getPreparation().getRequestGeneration());

    // The live tree never holds a session child; should one have got there, it is not written twice.
    for (auto stray = tree.getChildWithName (quarnSessionTreeType); stray.isValid(); stray = tree.getChildWithName (quarnSessionTreeType))
        tree.removeChild (stray, nullptr);

    if (const auto session = variation.getQuarnSessionStore().get(); session.isComplete())
        tree.appendChild (writeQuarnSessionTree (session), nullptr);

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
    const auto samplePath = tree.getProperty ("samplePath").toString();

    unsavedChanges.hold (true);
    clearSource();
    clearPresetExperiment();

    // The first session child is the session; no child but the parameters stays on the tree.
    const auto sessionTree = HostStateCodec::takeSessionTree (tree);

    currentProgram = juce::jlimit (0, HostStateCodec::highestProgramIndex,
                                   static_cast<int> (tree.getProperty (HostStateCodec::programProperty, 0)));
    macroLockMask.store (
            static_cast<uint64_t> (static_cast<juce::int64> (tree.getProperty (HostStateCodec::macroLocksProperty, juce::int64 { 0 }))));

    // A range that breaks the rule is the whole source.
    double start = 0.0, end = 1.0;
    juce::String rangeError;

    if (! validateSourceRange (static_cast<double> (tree.getProperty ("sourceRangeStart", 0.0)),
                               static_cast<double> (tree.getProperty ("sourceRangeEnd", 1.0)), start, end, rangeError))
    {
        start = 0.0;
        end = 1.0;
    }

    const auto storeRange = [&]
    {
        sources.getRange().restore (start, end, static_cast<bool> (tree.getProperty ("sourceRangeLoop", true)),
                                    static_cast<bool> (tree.getProperty ("sourceRangeSnap", false)));
    };

    storeRange();

    workspace.readChoices (tree);

    // A value that is no finite number counts as missing, so the parameter takes its default.
    HostStateCodec::repairParameterValues (tree, parameters);
    ensureExtraParameterNodes (tree);
    parameters.replaceState (tree);

    auto installed = parameters.state;
    HostStateCodec::writeHeldValues (installed, parameters);

    // The sample comes back in the background and keeps the restored range. Its publication must not
    // count as a user change: the host's state is saved as it was loaded. Even its header is read
    // there: this thread must not wait on storage that may never answer.
    if (samplePath.isNotEmpty())
    {
        restoredSourceGeneration.store (sources.getPreparation().getRequestGeneration() + 1);
        juce::String ignored;

        if (! sources.getPreparation().startSourceInBackground (fileFromStoredPath (samplePath), ignored, true))
            restoredSourceGeneration.store (-1);

        restoredSample.remember (samplePath, tree.getProperty ("sampleName").toString(),
                                 sources.getPreparation().getRequestGeneration());
    }

    storeRange();

    // After a restore the Quarn session and the variants are the restored ones, or fresh.
    variation.clear();
    variation.getQuarnSessionStore().reset();

    QuarnSession session;
    juce::String sessionError;
    const auto sessionRead = sessionTree.isValid() && readQuarnSessionTree (sessionTree, session, sessionError);

    if (sessionRead)
    {
        variation.getQuarnSessionStore().set (session);
        variation.adoptSession (session);
        variation.setSeed (session.seed);
    }

    refillStateHistory (sessionRead ? session.history : std::vector<juce::ValueTree> {});
    ++outsideVariations;

    unsavedChanges.startClean();
}
