#pragma once

#include "processor/source/LoadedSample.h"
#include "processor/source/ProjectPublication.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// What a source preparation job is handed by whoever starts it, so that the job needs nothing of
// its owner's type: the test seams, and where a decoded sample goes.
//
// Fixed points of a job's work, reported to the observer (a test seam, empty in the program).
enum class PreparationPoint
{
    decodingBlock,
    decoded,
    analysed,
    publishing
};

using PreparationObserver = std::function<void (PreparationPoint, int64_t)>;
using AudioFormatRegistration = std::function<void (juce::AudioFormatManager&)>;

struct SourceJobLinks
{
    PreparationObserver observer;
    AudioFormatRegistration registerFormats;

    // Publishes the sample only while the job's request is still the newest; false when it is not.
    std::function<bool (int64_t generation, const std::atomic<bool>& cancel, std::shared_ptr<LoadedSample> sample, bool keepSourceRange)>
            publishIfCurrent;

    // Project mode: the request count a finished job compares its own with, the queue its prepared
    // project goes to, and the parameter-state type a project's state must have to be ours.
    std::function<int64_t()> currentGeneration;
    std::function<void (ProjectPublication&& publication)> queueProject;
    juce::Identifier projectStateType { "VORTISANE_STATE" };
};
