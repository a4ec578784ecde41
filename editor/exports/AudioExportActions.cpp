#include "editor/exports/AudioExportActions.h"

#include "core/RegularFile.h"
#include "creator/export/ProcessedWavWriter.h"
#include "editor/exports/ExportFileNames.h"
#include "editor/settings/EditorSettings.h"
#include "editor/status/AnsweredChooser.h"
#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

AudioExportActions::AudioExportActions (VortisaneAudioProcessor& p, EditorSettings& s, EditorFeedback& f, juce::Component& parentWindow,
                                        juce::Button& button, Slots jobSlots, std::function<void()> refresh)
    : startExternalDrag ([] (const juce::StringArray& files, juce::Component* source)
                         {
#if JUCE_LINUX || JUCE_BSD
                             // X11 hands the target a URI list and JUCE passes URIs through as they are.
                             return juce::DragAndDropContainer::performExternalDragDropOfFiles (exportfiles::dragUris (files), false, source);
#else
                             return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, source);
#endif
                         }),
      processor (p), settings (s), feedback (f), parent (parentWindow), dragButton (button), slots (jobSlots),
      refreshActivity (std::move (refresh))
{
    dragButton.addMouseListener (this, false);
}

AudioExportActions::~AudioExportActions()
{
    dragButton.removeMouseListener (this);
}

void AudioExportActions::chooseAudioExport (bool drag)
{
    // Checked before the running export: starting a capture discards the previous one, so a request
    // while a capture records is told there is nothing to export.
    if (! processor.isCaptureComplete())
    {
        feedback.showMessageBox (false, "No processed capture", "Capture a loop before exporting it.");
        return;
    }

    if (slots.exportRunning.load())
    {
        requestCancel();
        feedback.setStatusMessage ("EXPORT CANCELLATION REQUESTED", 105);
        return;
    }

    if (drag)
    {
        // Drag files wait in a folder of this user's alone until they are dropped: in a shared one
        // another user could read or replace them, or own the folder and refuse every export.
        const auto folder = exportfiles::dragCapturesFolder();
        juce::String error;

        if (! exportfiles::prepareDragCapturesFolder (folder, error))
        {
            feedback.setStatusMessage (error, 105);
            return;
        }

        startAudioExportJob (exportfiles::nextDragExportFile (folder), true);
        return;
    }

    const auto folder = settings.rememberedFolder ("audioExportDirectory");
    slots.chooser = std::make_unique<juce::FileChooser> ("Export processed loop", folder.getChildFile (exportfiles::proposedWavName),
                                                         "*.wav", true, false, &parent);

    // No overwrite warning: choosing an existing file means replacing it once the export is complete.
    slots.chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                [weakThis = juce::WeakReference<AudioExportActions> (this)] (const juce::FileChooser& chooser)
                                {
                                    if (weakThis == nullptr)
                                        return;

                                    releaseAnsweredChooser (weakThis->slots.chooser, chooser, weakThis->parent);
                                    weakThis->exportFileChosen (chooser.getResult());
                                });
}

void AudioExportActions::dragButtonClicked()
{
    if (std::exchange (gestureDragged, false))
        return;

    chooseAudioExport (true);
}

void AudioExportActions::exportFileChosen (const juce::File& result)
{
    if (result == juce::File())
        return;

    const auto destination = exportfiles::withWavExtensionIfNone (result);

    // An export replaces the file it is given; the loaded source (under any name that leads to it)
    // would be lost for a loop cut from it, and the project made from it could no longer find it.
    if (vortisane::isSameExistingFile (destination, processor.getLoadedSampleFile()))
        feedback.setStatusMessage (exportfiles::sourceDestinationRefusal, 105);
    else
        startAudioExportJob (destination, false);

    // Starting the job makes a missing folder; remembered before it, that folder did not exist yet
    // and its parent was stored instead.
    settings.rememberFolder ("audioExportDirectory", result.getParentDirectory());
}

bool AudioExportActions::startAudioExportJob (const juce::File& destination, bool drag)
{
    if (slots.exportRunning.exchange (true))
    {
        feedback.setStatusMessage ("ANOTHER EXPORT IS ALREADY RUNNING", 105);
        return false;
    }

    auto capture = processor.buildMatchedCapture();

    if (capture.getNumSamples() == 0 || capture.getNumChannels() == 0)
    {
        slots.exportRunning = false;
        feedback.setStatusMessage ("CAPTURE IS NOT READY FOR EXPORT", 105);
        return false;
    }

    CreatorExportRequest request;
    request.kind = drag ? vortisane::CreatorExportKind::dragOutWav : vortisane::CreatorExportKind::wavExport;
    request.destination = destination;
    request.destinationIsFolder = false;
    // The job runs its work once, so the capture is handed on to the writer rather than copied: a
    // second copy of a long capture on the job's thread is memory the system may not have.
    request.work = [audio = std::move (capture), sampleRate = processor.getCaptureSampleRate(),
                    comment = processor.getCaptureMetadataText()] (const juce::File& target, std::atomic<float>& progress,
                                                                   const std::atomic<bool>& cancel, juce::String& message) mutable
    { return writeProcessedWav24 (target, std::move (audio), sampleRate, &progress, &cancel, message, comment); };

    // A job object still held is let go first: that cancels it and waits a bounded time for its thread.
    slots.exportJob.reset();
    slots.exportJob = makeCreatorExportJob (std::move (request));
    slots.dragExportPending = drag;
    pendingDragCapture = processor.getCaptureNumber();

    if (! slots.exportJob->start())
    {
        const auto refusal = slots.exportJob->getProgress().message;
        slots.exportRunning = false;
        slots.dragExportPending = false;
        slots.exportJob.reset();
        feedback.setStatusMessage (refusal, 105);
        return false;
    }

    if (refreshActivity != nullptr)
        refreshActivity();

    feedback.setStatusMessage (drag ? "PREPARING OWNED DRAG EXPORT JOB" : "OWNED WAV EXPORT JOB STARTED", 105);
    return true;
}

void AudioExportActions::requestCancel()
{
    if (slots.exportJob != nullptr)
        slots.exportJob->cancel();
}

void AudioExportActions::pollExportJob()
{
    if (slots.exportJob == nullptr)
        return;

    const auto progress = slots.exportJob->getProgress();

    switch (progress.state)
    {
        case vortisane::CreatorExportJob::stateExporting:
            feedback.setStatusMessage (exportfiles::exportProgressText (progress.progress), 2);
            return;

        case vortisane::CreatorExportJob::stateCompleted:
        {
            juce::String message;

            if (slots.dragExportPending)
            {
                lastDragFile = progress.destination;
                lastDragCapture = pendingDragCapture;
                // Only a drag that really started may be called ready; otherwise the user learns where
                // the file is and can drag it from DRAG WAV.
                message = startExternalDrag != nullptr && startExternalDrag ({ lastDragFile.getFullPathName() }, nullptr)
                        ? juce::String ("DRAG WAV READY")
                        : exportfiles::dragNotStartedText (lastDragFile);
            }
            else
            {
                message = progress.kind == vortisane::CreatorExportKind::socialPackage ? progress.message
                                                                                       : juce::String ("WAV EXPORT COMPLETE");
            }

            feedback.setStatusMessage (message, 105);
            break;
        }

        case vortisane::CreatorExportJob::stateCancelled:
        case vortisane::CreatorExportJob::stateFailed: feedback.setStatusMessage (progress.message, 105); break;

        default: return;
    }

    slots.dragExportPending = false;
    slots.exportRunning = false;
    slots.exportJob.reset();
}

void AudioExportActions::mouseDown (const juce::MouseEvent&)
{
    gestureDragged = false;
}

void AudioExportActions::mouseDrag (const juce::MouseEvent& e)
{
    if (gestureDragged || e.eventComponent != &dragButton || e.getDistanceFromDragStart() < 6)
        return;

    if (slots.exportRunning.load() || ! processor.isCaptureComplete())
        return;

    gestureDragged = true;

    // The last drag file holds an older capture (or there is none): the newest capture is exported
    // first, as a click would, and dragged out when its file is ready.
    if (lastDragFile == juce::File() || ! lastDragFile.existsAsFile() || lastDragCapture != processor.getCaptureNumber())
    {
        chooseAudioExport (true);
        return;
    }

    if (startExternalDrag != nullptr && startExternalDrag ({ lastDragFile.getFullPathName() }, &dragButton))
        feedback.setStatusMessage ("DRAG WAV READY", 105);
    else
        feedback.setStatusMessage (exportfiles::dragNotStartedText (lastDragFile), 105);
}
