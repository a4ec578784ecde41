/*
 * Turns one report path into the fixed set of names the self-check uses, so the same report path
 * gives the same paths each time.
 */
#include "app/workflow/WorkflowArtifacts.h"

namespace vortisane
{
WorkflowArtifacts WorkflowArtifacts::forReport (const juce::File& reportFile)
{
    WorkflowArtifacts paths;
    paths.reportFile = reportFile;
    // The folder is the report's sibling: /tmp/run/report.json gives
    // /tmp/run/standalone-workflow-artifacts. The report itself lies outside it and survives when
    // the folder is deleted.
    paths.artifactDirectory = reportFile.getParentDirectory().getChildFile ("standalone-workflow-artifacts");
    paths.sourceFile = paths.artifactDirectory.getChildFile ("workflow-source.wav");
    paths.relinkedSourceFile = paths.artifactDirectory.getChildFile ("workflow-source-relinked.wav");
    paths.projectFile = paths.artifactDirectory.getChildFile ("VortisaneWorkflow.vortisaneproject");
    paths.waveExportFile = paths.artifactDirectory.getChildFile ("VortisaneWorkflow.wav");
    paths.dragExportFile = paths.artifactDirectory.getChildFile ("VortisaneWorkflow-Drag.wav");
    paths.socialExportFolder = paths.artifactDirectory.getChildFile ("VortisaneWorkflow-Social");
    paths.screenshotFile = paths.artifactDirectory.getChildFile ("installed-standalone-1180x720-100pct.png");
    return paths;
}
} // namespace vortisane
