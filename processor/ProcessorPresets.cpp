#include "processor/VortisaneAudioProcessor.h"

#include "creator/dna/QuarnDna.h"
#include "creator/presets/PresetFile.h"

// Preset files and DNA entry points. Everything here runs on the message thread.

bool VortisaneAudioProcessor::savePresetFile (const juce::File& file, juce::String& message)
{
    if (! writePresetFile (file, captureStateSnapshot(), getParameterState(), message))
        return false;

    workspace.getPresetLibrary().refreshAfterWriting ({ file });
    return true;
}

bool VortisaneAudioProcessor::loadPresetFile (const juce::File& file, juce::String& message)
{
    juce::ValueTree tree;

    if (! readPresetFile (file, getParameterState().state.getType(), tree, message))
        return false;

    recordHandEdits();
    preparePresetTreeForApplying (tree, getParameterState(), isPresetLevelLocked());
    applyStateSnapshot (tree);

    // A loaded preset starts a new piece of work: no variants, no session.
    variation.clear();

    recordRecentPreset (-1, file.getFullPathName());
    pushStateHistory (captureStateSnapshot());
    workspace.getPresetLibrary().refresh (false);
    return true;
}

juce::String VortisaneAudioProcessor::exportDna (juce::String& message)
{
    return encodeQuarnDna (getQuarnSessionStore().get(), getParameterState().copyState(), message);
}

bool VortisaneAudioProcessor::importDna (const juce::String& text, juce::String& message)
{
    QuarnSession session;
    juce::ValueTree state;

    if (! decodeQuarnDna (text, session, state, message))
        return false;

    if (! state.hasType (getParameterState().state.getType()))
    {
        message = "The DNA parameter payload belongs to another product.";
        return false;
    }

    // Pasted text is outside input: no "nan" or "inf" reaches a parameter, now or when a variant
    // or history entry is auditioned later.
    replaceNonFiniteParameterValues (state, getParameterState());
    replaceNonFiniteParameterValues (session.baseline, getParameterState());

    for (auto& variant : session.variants)
        replaceNonFiniteParameterValues (variant, getParameterState());

    for (auto& entry : session.history)
        replaceNonFiniteParameterValues (entry, getParameterState());

    // The recent-preset list is this user's own: the pasted sound and each of its variants keep it
    // as it is now, whichever of them is auditioned later.
    const juce::Identifier recentPresetHistory { "recentPresetHistory" };
    const auto recent = getParameterState().state.getProperty (recentPresetHistory);
    const auto keepRecentPresets = [&] (juce::ValueTree& tree)
    {
        if (recent.isVoid())
            tree.removeProperty (recentPresetHistory, nullptr);
        else
            tree.setProperty (recentPresetHistory, recent, nullptr);
    };

    keepRecentPresets (state);
    keepRecentPresets (session.baseline);

    for (auto& variant : session.variants)
        keepRecentPresets (variant);

    for (auto& entry : session.history)
        keepRecentPresets (entry);

    recordHandEdits();
    getQuarnSessionStore().set (session);

    variation.adoptSession (session);
    variation.setSeed (session.seed);

    applyStateSnapshot (state);
    pushStateHistory (state);
    message.clear();
    return true;
}
