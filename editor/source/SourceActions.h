#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class EditorFeedback;
class EditorSettings;
class VortisaneAudioProcessor;

// The editor's source side: accepting an audio file by drop or chooser, the memory preflight and the
// start of the background preparation, the suggested-moments box and the CAPTURE toggle.
// Message thread only (control actions, drops, the chooser's callback); the preparation runs on the
// processor's own job. The chooser's callback holds a weak reference and does nothing once this
// object is gone.
class SourceActions
{
public:
    struct Controls
    {
        juce::Component& parent;                     // the chooser's parent window
        juce::ComboBox& momentBox;                   // the suggested-moments box
        juce::ComboBox& captureLengthBox;            // 1, 2, 4, 8 or 16 bars
        std::unique_ptr<juce::FileChooser>& chooser; // the editor's slot of the sample chooser
    };

    SourceActions (VortisaneAudioProcessor& processor, EditorSettings& settings, EditorFeedback& feedback, Controls controls);
    ~SourceActions();

    static bool isSupportedAudioFile (const juce::File& file);
    static bool isInterestedInFileDrag (const juce::StringArray& files);

    // One supported file dropped on the window: its folder is remembered and it is loaded.
    void fileDropped (const juce::StringArray& files);

    // Opens "Load an audio sample" in the remembered audio folder.
    void chooseSample();
    // The chooser's result; an empty file (a cancelled dialog) changes nothing.
    void sampleChosen (const juce::File& file);

    void loadSampleFile (const juce::File& file);
    void refreshMomentMenu();
    void toggleCapture();

private:
    VortisaneAudioProcessor& processor;
    EditorSettings& settings;
    EditorFeedback& feedback;
    Controls controls;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SourceActions)
    JUCE_DECLARE_NON_COPYABLE (SourceActions)
};
