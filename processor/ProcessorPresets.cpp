#include "processor/VortisaneAudioProcessor.h"

#include "creator/dna/QuarnDna.h"
#include "creator/presets/PresetFile.h"
#include "creator/presets/RecentPresets.h"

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

    // Every sound the paste brings (the sound itself and the session's baseline, variants and history,
    // any of which may be auditioned later) is made fit for this machine. Pasted text is outside
    // input: no "nan" or "inf" reaches a parameter. The recent-preset list is this user's own: each
    // sound keeps it as it is now.
    const auto recent = vortisane::recentPresetHistoryOf (getParameterState().state);
    const auto adopt = [this, &recent] (juce::ValueTree& sound)
    {
        replaceNonFiniteParameterValues (sound, getParameterState());
        vortisane::setRecentPresetHistory (sound, recent);
    };

    adopt (state);
    adopt (session.baseline);

    for (auto& variant : session.variants)
        adopt (variant);

    for (auto& entry : session.history)
        adopt (entry);

    recordHandEdits();
    getQuarnSessionStore().set (session);

    variation.adoptSession (session);
    variation.setSeed (session.seed);

    applyStateSnapshot (state);
    pushStateHistory (state);
    message.clear();
    return true;
}
