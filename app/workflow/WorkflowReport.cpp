/*
 * Judges a finished self-check and turns its results into a JSON-ready object. The check flags and
 * durations gather in WorkflowResults first; makeWorkflowReport then copies them as they stand and
 * decides nothing itself.
 */
#include "app/workflow/WorkflowReport.h"

#include <cmath>

namespace
{
double roundedMilliseconds (double milliseconds)
{
    // Scaling by 1000 keeps three decimals: 12.34567 becomes 12345.67, then 12346, then 12.346.
    // Infinity and NaN pass through unchanged.
    return std::isfinite (milliseconds) ? std::round (milliseconds * 1000.0) / 1000.0 : milliseconds;
}
} // namespace

namespace vortisane
{
bool WorkflowResults::allChecksPassed() const noexcept
{
    // Looks at the check flags alone; the durations, the failure text and the stored pass value
    // have no say.
    return presetSearchAndFavourite && macroLockUndo && audioAndVisualQuality && sourceRangeAndTransport && captureCancelAndRetry
            && projectSaveReopenRelink && dependencyFailureFallback && waveDragRetry && keyboardOnlyPath && namedScreenshotRetained
            && noPartialOutput;
}

// With a maximum of 8, a duration of 5 changes nothing and 12 replaces it. Once a NaN has set it
// to infinity, no later duration can lower it.
void WorkflowResults::foldMessageTask (double milliseconds) noexcept
{
    // A NaN duration must not hide behind the comparison: it counts as the largest.
    if (! (milliseconds <= maximumMessageTaskMilliseconds))
        maximumMessageTaskMilliseconds = std::isnan (milliseconds) ? HUGE_VAL : milliseconds;
}

juce::DynamicObject::Ptr makeWorkflowReport (const WorkflowResults& results, const juce::File& artifactDirectory)
{
    juce::DynamicObject::Ptr report (new juce::DynamicObject());
    // DynamicObject keeps properties in the order they are first set, so moving one of these calls
    // moves its key in the output.
    report->setProperty ("schemaVersion", 1);
    report->setProperty ("product", "Vortisane");
    report->setProperty ("version", "2.13.3");
    report->setProperty ("presetSearchAndFavourite", results.presetSearchAndFavourite);
    report->setProperty ("macroLockUndo", results.macroLockUndo);
    report->setProperty ("audioAndVisualQuality", results.audioAndVisualQuality);
    report->setProperty ("sourceRangeAndTransport", results.sourceRangeAndTransport);
    report->setProperty ("captureCancelAndRetry", results.captureCancelAndRetry);
    report->setProperty ("projectSaveReopenRelink", results.projectSaveReopenRelink);
    report->setProperty ("dependencyFailureFallback", results.dependencyFailureFallback);
    report->setProperty ("waveDragRetry", results.waveDragRetry);
    report->setProperty ("keyboardOnlyPath", results.keyboardOnlyPath);
    report->setProperty ("namedScreenshotRetained", results.namedScreenshotRetained);
    report->setProperty ("noPartialOutput", results.noPartialOutput);
    report->setProperty ("sourceRequestMilliseconds", roundedMilliseconds (results.sourceRequestMilliseconds));
    report->setProperty ("maximumMessageTaskMilliseconds", roundedMilliseconds (results.maximumMessageTaskMilliseconds));
    report->setProperty ("fallbackMessage", results.fallbackMessage);
    report->setProperty ("artifactDirectory", artifactDirectory.getFullPathName());
    report->setProperty ("failure", results.failure);
    report->setProperty ("normalQuitRequested", true);
    // Copied, not worked out from the flags here, so the caller must settle it before building the
    // report.
    report->setProperty ("pass", results.pass);
    return report;
}
} // namespace vortisane
