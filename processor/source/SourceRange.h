#pragma once

#include "processor/source/SamplePublication.h"
#include "processor/source/SourceRangeState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

// The selected part of the loaded source, as fractions of its length, with its loop and snap
// settings and the rule a new range must follow.
//
// Threads: set and reset run on the message thread (set takes the sample mutex to snap); the audio
// thread and any other thread read the four atomics.
class SourceRange
{
public:
    explicit SourceRange (SamplePublication& publicationToSnapAgainst) : publication (publicationToSnapAgainst) {}

    // Called by set after the new range is stored (a range change ends work cut from the old one).
    void setChangeCallback (std::function<void()> callback) { onChange = std::move (callback); }

    // Checks the range by the rule, snaps it to zero crossings when asked and stores it. False, with
    // the rule's sentence in error, when the range is refused.
    bool set (double start, double end, bool loop, bool snap, juce::String& error);
    void reset() noexcept;

    // Stores a range that has already passed the rule as it is, without snapping again (a restored
    // range was snapped when it was first set).
    void restore (double newStart, double newEnd, bool newLoop, bool newSnap);

    double getStart() const noexcept { return start.load(); }
    double getEnd() const noexcept { return end.load(); }
    bool getLoop() const noexcept { return loop.load(); }
    bool getSnap() const noexcept { return snap.load(); }

    // The range with its frames in the loaded source; playbackFraction is passed through.
    SourceRangeState getState (double playbackFraction);

    // Seconds of the loaded source the range selects; nothing while no source is loaded.
    std::optional<double> getSelectedSeconds();

    // The range in whole frames of a source of n frames: start rounded and kept inside the source,
    // end at least one frame after it.
    static std::pair<int, int> rangeSamples (int n, double start, double end);

    // The index in low..high nearest to target where channel 0 changes sign (a sample of exactly 0
    // counts), searched 2048 frames either side; target itself (clamped) when there is none.
    static int nearestZeroCrossing (const juce::AudioBuffer<float>& samples, int target, int low, int high);

    static constexpr int zeroCrossingSearchFrames = 2048;

private:
    SamplePublication& publication;
    std::function<void()> onChange;
    std::atomic<double> start { 0.0 }, end { 1.0 };
    std::atomic<bool> loop { true };
    std::atomic<bool> snap { false };
};
