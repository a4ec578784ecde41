#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "creator/export/CreatorExportJob.h"

#include <atomic>
#include <functional>
#include <memory>

class EditorFeedback;
class EditorSettings;
class VortisaneAudioProcessor;

// The two ways of exporting the latest processed capture as a 24-bit WAV file: EXPORT WAV asks for a
// file, DRAG WAV writes the next free file in this user's private "Vortisane Captures" folder and hands
// it to an operating-system drag. Both run one export job, which the editor owns together with the
// export claim that also keeps a social export from starting beside it.
//
// A drag can only start while a mouse button is held: the one attempted when the job completes (from
// the editor's timer) fails where the window system needs a drag gesture in progress, as X11 does.
// Its result is checked, and a mouse drag on the DRAG WAV button afterwards drags the last drag file
// with the button as the drag's source, as long as it holds the newest capture; after a newer
// capture the same gesture exports that one first.
//
// Threads: everything here runs on the message thread (control actions, the chooser's callback, the
// editor's timer, mouse events); the WAV is written by the job's thread, from a copy of the capture
// taken before the job exists.
class AudioExportActions : private juce::MouseListener
{
public:
    struct Slots
    {
        std::atomic<bool>& exportRunning;                          // the claim, taken by exchange
        vortisane::JobPtr<vortisane::CreatorExportJob>& exportJob; // the running or just finished job
        bool& dragExportPending;                                   // the job's file is to be dragged out
        std::unique_ptr<juce::FileChooser>& chooser;               // the editor's project, preset and export slot
    };

    // dragButton is DRAG WAV: a mouse drag on it drags the last drag file. refreshActivity shows or
    // hides the export overlay after the claim changed.
    AudioExportActions (VortisaneAudioProcessor& processor, EditorSettings& settings, EditorFeedback& feedback, juce::Component& parent,
                        juce::Button& dragButton, Slots slots, std::function<void()> refreshActivity);
    ~AudioExportActions() override;

    // EXPORT WAV (false), DRAG WAV (true) and Ctrl+E. Without a capture it says so; during an export it
    // cancels that export instead.
    void chooseAudioExport (bool drag);
    // DRAG WAV's click; the release that ends a drag gesture on the button is not a click.
    void dragButtonClicked();
    // The save dialog's result; an empty file (a dismissed dialog) changes nothing.
    void exportFileChosen (const juce::File& result);
    // Claims the export and starts the job; false when it did not start (the claim is released).
    bool startAudioExportJob (const juce::File& destination, bool drag);

    // The overlay's CANCEL: asks the running job to stop without waiting for it.
    void requestCancel();

    // The editor's timer step: progress, then the outcome of a finished job, which is released.
    void pollExportJob();

    // The file of the last completed drag export; empty before the first.
    juce::File getLastDragFile() const { return lastDragFile; }

    // Starts an operating-system drag of files, the source component null or the one the mouse drags
    // on; true when the drag started. Replaceable so that tests can watch what would be dragged.
    std::function<bool (const juce::StringArray& files, juce::Component* source)> startExternalDrag;

private:
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    VortisaneAudioProcessor& processor;
    EditorSettings& settings;
    EditorFeedback& feedback;
    juce::Component& parent;
    juce::Button& dragButton;
    Slots slots;
    std::function<void()> refreshActivity;

    juce::File lastDragFile;
    // The capture number (VortisaneAudioProcessor::getCaptureNumber) the last drag file holds, and
    // the one of the running drag export.
    uint64_t lastDragCapture = 0, pendingDragCapture = 0;
    // The button's gesture turned into a drag: its release must not start another drag export.
    bool gestureDragged = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioExportActions)
    JUCE_DECLARE_NON_COPYABLE (AudioExportActions)
};
