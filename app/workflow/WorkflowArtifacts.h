#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// Where the release self-check puts everything it makes: one folder beside the report, so that a
// run can remove all traces of an earlier one by deleting that folder. Derived from the report path
// alone; constructing it touches no file.
struct WorkflowArtifacts
{
    juce::File reportFile;
    juce::File artifactDirectory;
    juce::File sourceFile;
    juce::File relinkedSourceFile;
    juce::File projectFile;
    juce::File waveExportFile;
    juce::File dragExportFile;
    juce::File socialExportFolder;
    juce::File screenshotFile;

    static WorkflowArtifacts forReport (const juce::File& reportFile);
};
} // namespace vortisane
