#pragma once

#include "app/advisor/SetupAdvisorReport.h"
#include "app/advisor/SetupAdvisorRequest.h"

namespace vortisane
{
// The redacted support bundle: the measured figures and the advice of one advisor run as one line of
// JSON, without paths, file names, audio, preset, project or DNA content. Message thread (the export
// is started from the result dialog's file chooser); pure apart from the file write.

juce::String visualTierName (int tier);       // 1 HIGH, 2 MEDIUM, 3 LOW, else AUTO
juce::String sourcePolicyName (int policy);   // 1 DECODE_IN_MEMORY, 2 WARN_BEFORE_DECODE, 3 REJECT_FOR_BOUNDED_MEMORY, else NO_SOURCE
juce::String outputProfileName (int profile); // 1 COMPACT_VIDEO, 2 SELECTED_VIDEO, else AUDIO_ONLY

// The bundle's JSON text. Request figures come from the request the run was started with; what the run
// measured itself (free space, encoder) comes from the report.
juce::String buildAdvisorReportJson (const SetupAdvisorRequest& request, const SetupAdvisorReport& report);

// Writes the bundle to destination through a temporary file beside it, creating missing folders. False
// with the error text when the report is not a completed run or the file cannot be written; the
// destination is then as it was.
bool exportRedactedSupportBundle (const juce::File& destination, const SetupAdvisorRequest& request, const SetupAdvisorReport& report,
                                  juce::String& error);
} // namespace vortisane
