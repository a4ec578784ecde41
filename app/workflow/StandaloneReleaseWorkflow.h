#pragma once

#include "app/workflow/ProcessorWorkflowHost.h"
#include "app/workflow/ReleaseWorkflowRun.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VortisaneAudioProcessor;

namespace vortisane
{
// The release self-check of the installed standalone program: it certifies the real editor and
// processor (controls, preset search and favourite, macro lock and undo, quality modes, the keyboard
// path, a screenshot, the fixture source), asks for the fixture to be loaded, and then lets its timed
// run walk through capture, exports and a project reopen. Everything it makes lies in one artifact
// folder beside the report.
//
// Threads: created, started, advanced and deleted on the message thread (the application's
// initialise, its 20 ms timer and shutdown); it only polls the processor's and the jobs' threads.
class StandaloneReleaseWorkflow
{
public:
    StandaloneReleaseWorkflow (VortisaneAudioProcessor& processor, juce::AudioProcessorEditor* editor, const juce::File& reportFile,
                               ReleaseWorkflowRun::Clock clock = {});
    ~StandaloneReleaseWorkflow();

    // Certifies the interface and requests the fixture source. False when the run already failed
    // (its report is written).
    bool start();

    // The synchronous interface certification; false after it failed the run.
    bool certifyInterface();

    void advance() { run.advance(); }

    bool isFinished() const noexcept { return run.isFinished(); }
    bool hasPassed() const noexcept { return run.hasPassed(); }

    const ReleaseWorkflowRun& getRun() const noexcept { return run; }

    StandaloneReleaseWorkflow (const StandaloneReleaseWorkflow&) = delete;
    StandaloneReleaseWorkflow& operator= (const StandaloneReleaseWorkflow&) = delete;

private:
    bool resetArtifactDirectory();
    bool certifyQualityModes (juce::ComboBox& audio, juce::ComboBox& visual);
    bool certifyKeyboardPath();
    bool retainScreenshot();
    bool writeFixtureSource();

    VortisaneAudioProcessor& processor;
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor;

    // Declared before the run, which drives it until its own destructor has finished.
    ProcessorWorkflowHost host;
    ReleaseWorkflowRun run;
};
} // namespace vortisane
