#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class EditorFeedback;
class EditorSettings;
class VortisaneAudioProcessor;

// The project and preset file dialogs, opening a project (also from the recent-projects box) and
// locating a project's moved source audio. Each dialog's choice arrives in a *Chosen method, which
// the chooser's callback calls through a weak reference, so that a dialog answered after the window
// closed does nothing. Message thread only (control actions, chooser callbacks, the editor's timer).
class ProjectActions
{
public:
    struct Controls
    {
        juce::Component& parent;                     // the choosers' parent window
        std::unique_ptr<juce::FileChooser>& chooser; // the editor's project, preset and export slot
        std::unique_ptr<juce::FileChooser>& recoveredSourceChooser;
    };

    // What the window does after a preset file changed the sound or the library.
    struct PresetHooks
    {
        std::function<void()> presetLoaded; // knobs, locks and the variation row follow the sound
        std::function<void (bool rescan)> presetListChanged;
        std::function<void (const juce::File&)> presetSaved; // the saved file is what the sound now is
    };

    ProjectActions (VortisaneAudioProcessor& processor, EditorSettings& settings, EditorFeedback& feedback, Controls controls,
                    PresetHooks hooks);
    ~ProjectActions();

    // SAVE PROJECT (save) and OPEN PROJECT.
    void chooseProjectFile (bool save);
    void projectChosen (const juce::File& file, bool save);

    // Starts the background preparation of a project; the current project stays until it publishes.
    void openProjectFile (const juce::File& file);
    // The recent-projects box's item id (position + 1 in the processor's recent paths).
    void openRecentProject (int itemId);

    // The Studio row's SAVE (save) and LOAD.
    void choosePresetFile (bool save);
    void presetChosen (const juce::File& file, bool save);

    // Asks for the moved source of a project whose source is missing.
    void chooseRecoveredProjectSource (const juce::File& projectFile);
    void recoveredSourceChosen (const juce::File& projectFile, const juce::File& source);

private:
    VortisaneAudioProcessor& processor;
    EditorSettings& settings;
    EditorFeedback& feedback;
    Controls controls;
    PresetHooks hooks;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectActions)
    JUCE_DECLARE_NON_COPYABLE (ProjectActions)
};
