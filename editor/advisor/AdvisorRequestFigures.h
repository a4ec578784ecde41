#pragma once

#include "app/advisor/SetupAdvisorRequest.h"

#include <array>
#include <cstdint>

// What the editor reads for an advisor request, gathered by the editor on the message thread (the
// loaded source through the processor's brief sample lock) and turned into the request here.
struct AdvisorRequestFigures
{
    bool standalone = false;
    double sampleRate = 0.0;
    int blockSize = 0;
    int logicalCpuCount = 0;
    int memoryMegabytes = 0; // as the system reports it: whole megabytes, truncated
    float displayScale = 1.0f;
    int visualQualityId = 0; // selected id of the visual quality box, 0 when none
    int64_t lateFrames = 0;
    bool sourceValid = false;
    double sourceSeconds = 0.0;
    double sourceSampleRate = 0.0;
    int sourceChannels = 0;
    int64_t sourceFrames = 0;
    int captureLengthId = 0; // selected id of the capture length box, 0 when none
    double tempo = 120.0;
    std::array<int, 3> social {}; // aspect, duration, background
    juce::File destinationDirectory;
};

// The request of a run started from the editor. Message thread; pure.
vortisane::SetupAdvisorRequest makeAdvisorRequest (const AdvisorRequestFigures& figures);
