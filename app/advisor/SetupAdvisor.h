#pragma once

#include "app/advisor/EncoderProbe.h"
#include "app/advisor/SetupAdvisorReport.h"
#include "app/advisor/SetupAdvisorRequest.h"

#include <atomic>

namespace vortisane
{
// The setup and performance advisor's analysis: a local, offline look at the machine, the audio
// configuration, the loaded source and the export destination. It changes no setting.
//
// Pure functions of their arguments apart from two outside facts that runSetupAdvisor consults: the
// free space of the destination volume and whether an "ffmpeg" can be started. They block the calling
// thread (the probe for at most three seconds), so the editor runs them on the advisor worker's thread;
// none of them is ever called on the audio thread. None of them throws.

// Analyses the request. The cancel flag may be null (never cancelled); it is read before the outside
// queries, after them and at the end.
SetupAdvisorReport runSetupAdvisor (SetupAdvisorRequest request, const std::atomic<bool>* cancelFlag);

// Bytes a social video of the request's choices would take, with the capture audio and a fixed margin.
int64_t predictOutputBytes (const SetupAdvisorRequest& request);

// Sixteen hex digits identifying every field of the request but the destination folder.
juce::String computeRequestFingerprint (const SetupAdvisorRequest& request);

// The content hash over the text's UTF-8 bytes, one step per byte, as sixteen lower-case hex digits.
juce::String hashUtf8Hex (const juce::String& text);

// A number in the general notation with six significant digits ("48000", "44100.5", "1.23457e+06"),
// the same in every locale.
juce::String formatGeneral6 (double value);
} // namespace vortisane
