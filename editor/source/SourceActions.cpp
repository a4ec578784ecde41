/*
 * Brings audio into the processor and drives the two controls that depend on it. A dropped file
 * and a dialog's answer both have their folder remembered and then meet in loadSampleFile, which
 * probes the file before it asks the processor to prepare it in the background. The moments box is
 * rebuilt from the processor's ranking when refreshMomentMenu is called, and toggleCapture starts
 * or cancels a capture. No result is kept here: the processor holds the state, and refusals and
 * progress go to the user through EditorFeedback.
 */
#include "editor/source/SourceActions.h"

#include "editor/quarn/QuarnSurfaceText.h"
#include "editor/settings/EditorSettings.h"
#include "editor/status/AnsweredChooser.h"
#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
constexpr const char* supportedExtensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".opus" };
constexpr const char* samplePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a;*.aac;*.opus";
} // namespace

// Controls is copied, but its members are references, as are the other three, so the editor's
// controls, its chooser slot and the services must outlive this object.
SourceActions::SourceActions (VortisaneAudioProcessor& p, EditorSettings& s, EditorFeedback& f, Controls c)
    : processor (p), settings (s), feedback (f), controls (c)
{
}

SourceActions::~SourceActions() = default;

bool SourceActions::isSupportedAudioFile (const juce::File& file)
{
    if (file == juce::File() || ! file.exists() || file.isDirectory())
        return false;

    const auto name = file.getFileName();
    const auto dot = name.lastIndexOfChar ('.');
    const auto extension = dot >= 0 ? name.substring (dot).toLowerCase() : juce::String();

    for (const auto* supported : supportedExtensions)
        if (extension == supported)
            return true;

    return false;
}

bool SourceActions::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1 && juce::File::isAbsolutePath (files[0]) && isSupportedAudioFile (juce::File (files[0]));
}

void SourceActions::fileDropped (const juce::StringArray& files)
{
    if (! isInterestedInFileDrag (files))
        return;

    const juce::File file (files[0]);
    settings.rememberFolder ("audioDirectory", file.getParentDirectory());
    loadSampleFile (file);
}

void SourceActions::chooseSample()
{
    // Held in the editor's slot because launchAsync returns before the user answers. Opening the
    // dialog again replaces the chooser of an earlier one.
    controls.chooser = std::make_unique<juce::FileChooser> ("Load an audio sample", settings.rememberedFolder ("audioDirectory"),
                                                            samplePatterns, true, false, &controls.parent);

    controls.chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [weakThis = juce::WeakReference<SourceActions> (this)] (const juce::FileChooser& chooser)
                                   {
                                       if (weakThis == nullptr)
                                           return;

                                       // The release is only queued, so chooser is still valid for
                                       // getResult() on the next line. It comes before the result
                                       // is looked at, so a cancelled dialog empties the slot too.
                                       releaseAnsweredChooser (weakThis->controls.chooser, chooser, weakThis->controls.parent);
                                       weakThis->sampleChosen (chooser.getResult());
                                   });
}

void SourceActions::sampleChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    settings.rememberFolder ("audioDirectory", file.getParentDirectory());
    loadSampleFile (file);
}

void SourceActions::loadSampleFile (const juce::File& file)
{
    juce::String error;
    // Probing comes first so that a refused file never reaches the preparation. A refusal ends the
    // load, with the estimate's message when the probe left no error text.
    const auto estimate = processor.probeSampleFile (file, error);

    if (estimate.verdict == DecodeEstimate::refuse)
    {
        feedback.showMessageBox (true, "Could not load sample", error.isNotEmpty() ? error : estimate.message);
        return;
    }

    // The warning informs; it never holds the load back.
    if (estimate.verdict == DecodeEstimate::acceptWithWarning)
        feedback.showMessageBox (false, "Large source memory preflight", estimate.message);

    // Emptied because the probe used the same string: a failed start must not show the probe's
    // text.
    error.clear();
    if (! processor.startSourcePreparation (file, error, false))
    {
        feedback.showMessageBox (true, "Could not load sample", error);
        return;
    }

    feedback.setStatusMessage ("SOURCE PREPARATION STARTED / " + estimate.message.toUpperCase(), 105);
}

void SourceActions::refreshMomentMenu()
{
    auto& box = controls.momentBox;
    const auto previous = box.getSelectedId();
    box.clear (juce::dontSendNotification);

    const auto loaded = processor.hasLoadedSample();
    if (loaded)
        box.addItem ("FULL SAMPLE / ALL MOMENTS", 1000);

    const auto moments = processor.getRankedMoments();
    box.setTextWhenNothingSelected (moments.empty() ? "NO SAFE MOMENT / LOAD 5S+ AUDIO" : "SELECT SUGGESTED MOMENT");

    for (size_t i = 0; i < moments.size(); ++i)
        box.addItem (QuarnSurfaceText::momentItemText (static_cast<int> (i) + 1, moments[i]), static_cast<int> (i) + 1);

    // Ids are ranks, so an old id of 5 survives a new list of five or more moments, even if
    // another moment now holds that rank.
    const auto stillThere = (previous == 1000 && loaded) || (previous >= 1 && previous <= static_cast<int> (moments.size()));
    if (stillThere)
        box.setSelectedId (previous, juce::dontSendNotification);

    box.setEnabled (true);
}

void SourceActions::toggleCapture()
{
    // Tested before the device, so a capture can still be cancelled after the audio device has
    // stopped.
    if (processor.isCapturing())
    {
        // The capture fields are shared with the audio thread; only the processor may reset them,
        // after its recorder is out, or a cancel near the end could still finish as a capture.
        processor.cancelCapture();
        feedback.setStatusMessage ("CAPTURE CANCELLED", 105);
        return;
    }

    // A capture records what the device plays; without one it would stand at 0 % for ever.
    if (! processor.isAudioDeviceRunning())
    {
        feedback.setStatusMessage ("CAPTURE NEEDS A RUNNING AUDIO DEVICE", 105);
        return;
    }

    juce::String error;
    if (processor.startCapture (QuarnSurfaceText::captureBars (controls.captureLengthBox.getSelectedItemIndex()), true, error))
        feedback.setStatusMessage ("CAPTURE STARTED / EFFECT TAIL INCLUDED", 105);
    else
        feedback.showMessageBox (true, "Could not start capture", error);
}
