#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// The outcome of one release self-check, as its report states it. A check that was never reached
// stays false.
struct WorkflowResults
{
    bool presetSearchAndFavourite = false;
    bool macroLockUndo = false;
    bool audioAndVisualQuality = false;
    bool sourceRangeAndTransport = false;
    bool captureCancelAndRetry = false;
    bool projectSaveReopenRelink = false;
    bool dependencyFailureFallback = false;
    bool waveDragRetry = false;
    bool keyboardOnlyPath = false;
    bool namedScreenshotRetained = false;
    bool noPartialOutput = false;

    double sourceRequestMilliseconds = 0.0;
    double maximumMessageTaskMilliseconds = 0.0;

    juce::String fallbackMessage;
    juce::String failure;
    bool pass = false;

    bool allChecksPassed() const noexcept;

    // Keeps the larger of the recorded maximum and this duration.
    void foldMessageTask (double milliseconds) noexcept;
};

// The workflow report object: keys in the order release tooling reads them. The durations are
// rounded to microseconds, so the JSON writer prints them short.
//
// A plain function; the release self-check calls it on the message thread.
juce::DynamicObject::Ptr makeWorkflowReport (const WorkflowResults& results, const juce::File& artifactDirectory);
} // namespace vortisane
