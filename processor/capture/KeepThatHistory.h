#pragma once

#include "processor/capture/BeforeAfterWindow.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <mutex>

// Keep That: rings of the last 64 seconds of dry and processed audio, from which a request cuts the
// last 4 or 8 bars into the stored before/after window.
//
// Threads: record runs on the audio thread and never locks or waits. allocate, request, finish,
// discard and the window getters run on the message thread (discard also on a preparation job's
// thread); prepare runs where the host prepares, which may be any thread but never concurrently with
// record. The request flag hands the rings over: while it is down the audio thread owns them; once it
// sees it up it stops writing and answers with the freeze flag, and only then are they read. The mutex
// orders the non-audio threads: a resize never runs under a copy, and a discard never lets the audio
// thread write again while a copy runs.
class KeepThatHistory
{
public:
    static constexpr double historySeconds = 64.0;
    static constexpr int shortBars = 4;
    static constexpr int longBars = 8;

    // What the sound and range were when the user asked.
    struct Request
    {
        int bars = shortBars; // below 5 means 4 bars, else 8
        double tempo = 120.0;
        juce::ValueTree state;
        double rangeStart = 0.0, rangeEnd = 1.0;
        bool loopEnabled = true;
    };

    // Gives the rings their 64 seconds at sampleRate once; later calls change nothing.
    void allocate (double sampleRate, int channels);

    // A device (re)start: allocated rings are resized to the new rate and emptied. A request that is
    // pending stays pending; finish then finds the history empty and drops it.
    void prepare (double sampleRate, int channels);

    bool isAllocated() const noexcept { return allocated.load (std::memory_order_acquire); }

    // Refused with the sentence in message while nothing was played or a request is still pending.
    bool request (const Request& details, juce::String& message);
    bool isPending() const noexcept { return requested.load (std::memory_order_acquire); }

    // Cuts the window once the audio thread has frozen the history, and lets recording resume. False
    // while the freeze has not happened yet, and false (with the request dropped and the stored window
    // kept) when the history was emptied under the request.
    bool finish();

    // The history counts as empty, a pending request is withdrawn and the stored window is dropped.
    void discard();

    bool hasWindow();
    // A copy with a sound of its own; an empty window when there is none.
    BeforeAfterWindow getWindow();
    // The stored window's length in seconds, 0 when there is none.
    double windowSeconds();

    // Audio thread: appends the block (or only its newest ring length) to both rings.
    void record (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept;

    int getLength() const noexcept { return length.load (std::memory_order_acquire); }
    int getFilled() const noexcept { return filled.load(); }
    bool isFrozen() const noexcept { return frozen.load(); }

private:
    // With the mutex held; false (and the history unallocated and empty) when the memory was refused.
    bool sizeRings (double sampleRate, int channels);

    juce::AudioBuffer<float> dryRing, wetRing;
    double ringRate = 44100.0;
    std::atomic<int> length { 0 };
    int writePosition = 0; // the audio thread's, read only while frozen
    std::atomic<int> filled { 0 };
    std::atomic<bool> requested { false };
    std::atomic<bool> frozen { false };
    std::atomic<bool> allocated { false };

    Request pending;
    BeforeAfterWindow window;
    std::mutex mutex;
};
