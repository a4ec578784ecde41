#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <utility>

class VortisaneAudioProcessor;

// What the workflow panel asks of the processor: its parameter state, the lock word and group
// locks, the group restore and change report of the Quarn result, and the tempo the echo follows.
// The editor hands the panel the processor's services; tests may hand it their own.
//
// Threads: built and called on the message thread only.
struct WorkflowServices
{
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    bool standalone = false;

    std::function<uint64_t()> lockWord;
    std::function<void (unsigned groupBits, int focus)> setLockGroups;
    std::function<bool (unsigned group)> restoreGroup;
    std::function<juce::String()> describeChanges;
    // True when the Quarn session has a Before and all four variants (a copy taken under its lock).
    std::function<bool()> hasCompleteQuarnResult;
    // The host's tempo and whether the host supplies a usable one (the plug-in's clock).
    std::function<std::pair<double, bool>()> hostTempo;
};

// The services of a processor, which must outlive every panel they are handed to.
WorkflowServices workflowServicesFor (VortisaneAudioProcessor& processor);
