// The editor's source side: accepting an audio file by drop or chooser, the memory preflight and
// the start of the background preparation, the suggested-moments box and the CAPTURE toggle.
// Message thread only, like the rest of the editor; the preparation runs on its own job.
#include "editor/VortisaneAudioProcessorEditor.h"

#include "editor/quarn/QuarnSurfaceText.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
// Lower case with the leading dot, because isSupportedAudioFile compares them exactly with a
// lower-cased extension. An entry such as ".WAV" would never match.
constexpr const char* supportedExtensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".opus" };
// The same nine types as the list above, in the chooser's wildcard form. Change both together, or
// the dialog and a drop will disagree about what can be loaded.
constexpr const char* samplePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a;*.aac;*.opus";
} // namespace

void VortisaneAudioProcessorEditor::attachSourceActions()
{
    loadAudioButton.onClick = [this] { chooseSample(); };
    captureButton.onClick = [this] { toggleCapture(); };
}

bool VortisaneAudioProcessorEditor::isSupportedAudioFile (const juce::File& file)
{
    // exists() is also true for a folder, so a folder named "loop.wav" needs the separate test to
    // be turned away.
    if (file == juce::File() || ! file.exists() || file.isDirectory())
        return false;

    const auto name = file.getFileName();
    // Only the text from the last dot counts: "Kick.v2.WAV" gives ".wav". A name without a dot
    // gives an empty extension, which matches no entry.
    const auto dot = name.lastIndexOfChar ('.');
    const auto extension = dot >= 0 ? name.substring (dot).toLowerCase() : juce::String();

    for (const auto* supported : supportedExtensions)
        if (extension == supported)
            return true;

    return false;
}

bool VortisaneAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The order matters: the count makes files[0] valid, and the path test keeps relative text out
    // of juce::File, which expects an absolute path. Two files dragged together are refused, even
    // if both are supported.
    return files.size() == 1 && juce::File::isAbsolutePath (files[0]) && isSupportedAudioFile (juce::File (files[0]));
}

void VortisaneAudioProcessorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    juce::ignoreUnused (x, y);

    if (! isInterestedInFileDrag (files))
        return;

    const juce::File file (files[0]);
    // Remembered before the load is tried, so a file that is then refused still sets where the
    // next dialog opens.
    editorSettings.rememberFolder ("audioDirectory", file.getParentDirectory());
    loadSampleFile (file);
    repaint();
}

void VortisaneAudioProcessorEditor::chooseSample()
{
    // launchAsync returns at once, so the chooser has to live in a member until its callback has
    // run. A local one would be destroyed with the dialog still open.
    sampleChooser = std::make_unique<juce::FileChooser> ("Load an audio sample", editorSettings.rememberedFolder ("audioDirectory"),
                                                         samplePatterns, true, false, this);

    // Becomes null when the editor is deleted, so an answer that arrives later is dropped.
    juce::Component::SafePointer<VortisaneAudioProcessorEditor> safeThis (this);
    sampleChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safeThis] (const juce::FileChooser& chooser)
                                {
                                    if (safeThis == nullptr)
                                        return;

                                    const auto result = chooser.getResult();
                                    if (result == juce::File())
                                        return;

                                    safeThis->editorSettings.rememberFolder ("audioDirectory", result.getParentDirectory());
                                    safeThis->loadSampleFile (result);
                                });
}

void VortisaneAudioProcessorEditor::showMessageBox (bool warning, const juce::String& title, const juce::String& text)
{
    lastMessageBox = { title, text };
    juce::AlertWindow::showAsync (
            juce::MessageBoxOptions()
                    .withIconType (warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon)
                    .withTitle (title)
                    .withMessage (text)
                    .withButton ("OK")
                    .withAssociatedComponent (this),
            nullptr);
}

void VortisaneAudioProcessorEditor::loadSampleFile (const juce::File& file)
{
    juce::String error;
    const auto estimate = processorRef.probeSampleFile (file, error);

    if (estimate.verdict == DecodeEstimate::refuse)
    {
        showMessageBox (true, "Could not load sample", error.isNotEmpty() ? error : estimate.message);
        return;
    }

    // The warning informs; it never holds the load back.
    if (estimate.verdict == DecodeEstimate::acceptWithWarning)
        showMessageBox (false, "Large source memory preflight", estimate.message);

    error.clear();
    if (! processorRef.startSourcePreparation (file, error, false))
    {
        showMessageBox (true, "Could not load sample", error);
        return;
    }

    setStatusMessage ("SOURCE PREPARATION STARTED / " + estimate.message.toUpperCase(), 105);
}

// Rebuilds the box from the processor's current state and keeps the selection by item id, not by
// content: after a new ranking, id 2 selects whichever moment is now second. No change is
// notified, so a rebuild does not act like a choice by the user.
void VortisaneAudioProcessorEditor::refreshMomentMenu()
{
    const auto previous = bestMomentSuggestions.getSelectedId();
    bestMomentSuggestions.clear (juce::dontSendNotification);

    const auto loaded = processorRef.hasLoadedSample();
    if (loaded)
        bestMomentSuggestions.addItem ("FULL SAMPLE / ALL MOMENTS", 1000);

    const auto moments = processorRef.getRankedMoments();
    bestMomentSuggestions.setTextWhenNothingSelected (moments.empty() ? "NO SAFE MOMENT / LOAD 5S+ AUDIO" : "SELECT SUGGESTED MOMENT");

    // Ids are the rank from 1, since ComboBox uses 0 for no selection. 1000 is taken by the full
    // sample, so the ranks have to stay below it.
    for (size_t i = 0; i < moments.size(); ++i)
        bestMomentSuggestions.addItem (QuarnSurfaceText::momentItemText (static_cast<int> (i) + 1, moments[i]), static_cast<int> (i) + 1);

    // With three moments now, an old id of 3 is restored, while 4 leaves the box unselected,
    // showing the text set above. 1000 survives only while a sample is loaded.
    const auto stillThere = (previous == 1000 && loaded) || (previous >= 1 && previous <= static_cast<int> (moments.size()));
    if (stillThere)
        bestMomentSuggestions.setSelectedId (previous, juce::dontSendNotification);

    bestMomentSuggestions.setEnabled (true);
}

void VortisaneAudioProcessorEditor::toggleCapture()
{
    if (processorRef.isCapturing())
    {
        // The capture fields are shared with the audio thread; only the processor may reset them,
        // after its recorder is out, or a cancel near the end could still finish as a capture.
        processorRef.cancelCapture();
        setStatusMessage ("CAPTURE CANCELLED", 105);
        return;
    }

    juce::String error;
    if (processorRef.startCapture (QuarnSurfaceText::captureBars (captureLengthBox.getSelectedItemIndex()), true, error))
        setStatusMessage ("CAPTURE STARTED / EFFECT TAIL INCLUDED", 105);
    else
        showMessageBox (true, "Could not start capture", error);
}
