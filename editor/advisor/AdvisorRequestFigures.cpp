/*
 * Turns the figures gathered by the editor into an advisor request, mostly by plain copying, with
 * clamps and conversions where the two count differently.
 */
#include "editor/advisor/AdvisorRequestFigures.h"

#include "editor/advisor/AdvisorRun.h"

#include <limits>

vortisane::SetupAdvisorRequest makeAdvisorRequest (const AdvisorRequestFigures& f)
{
    vortisane::SetupAdvisorRequest r;
    r.version = AdvisorRun::productVersion;
    r.standalone = f.standalone;
    r.sampleRate = f.sampleRate;
    r.blockSize = f.blockSize;
    r.instanceCount = f.standalone ? 1 : -1;
    r.logicalCpuCount = f.logicalCpuCount;
    // The system's count drops the partial megabyte; one more whole megabyte stands for it.
    r.physicalMemoryBytes = (static_cast<int64_t> (f.memoryMegabytes) + 1) * 1048576;
    r.displayScale = f.displayScale;
    // Box ids start at 1 and tiers at 0: id 3 gives tier 2, and id 0, nothing selected, is clamped
    // to tier 0.
    r.selectedVisualTier = juce::jlimit (0, 3, f.visualQualityId - 1);
    // Capped before narrowing, since a larger count would not survive the cast to int.
    r.lateFrameCount = static_cast<int> (std::min<int64_t> (f.lateFrames, std::numeric_limits<int>::max()));

    if (f.sourceValid)
    {
        r.hasSource = true;
        r.sourceDurationSeconds = f.sourceSeconds;
        r.sourceSampleRate = f.sourceSampleRate;
        r.sourceChannels = f.sourceChannels;
        // Four bytes a sample: 2 channels of 48000 frames give 384000.
        r.sourceDecodedBytes = static_cast<int64_t> (f.sourceChannels) * f.sourceFrames * 4;
    }

    r.encoderAvailable = -1;
    // Ids 1 to 5 give 1, 2, 4, 8 and 16 bars; no selection gives 4.
    r.captureBars = f.captureLengthId >= 1 && f.captureLengthId <= 5 ? 1 << (f.captureLengthId - 1) : 4;
    r.tempo = f.tempo;
    r.socialAspect = f.social[0];
    r.socialDuration = f.social[1];
    r.socialBackground = f.social[2];
    r.destinationDirectory = f.destinationDirectory;
    r.destinationFreeBytes = -1;
    r.runOptionalChecks = true;
    return r;
}
