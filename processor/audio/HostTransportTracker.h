#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The host transport as the audio callback sees it: whether a block starts a new run (so the effect
// tails are reset), the tempo the engine follows and whether the host plays.
//
// Threads: decide, publishTempo, publishHostPlaying and markAudioThread run on the audio thread;
// clear runs where the host prepares or releases (never concurrently with the callback);
// requestReset, the getters and isAudioThread may be called from any thread.
class HostTransportTracker
{
public:
    static constexpr double defaultTempo = 120.0;
    static constexpr double lowestTempo = 30.0;
    static constexpr double highestTempo = 300.0;

    // Forgets the run so far; the next block that plays counts as a new run.
    void clear() noexcept;

    // A host's reset(): the next block resets the engine.
    void requestReset() noexcept { resetRequested.store (true); }

    // Whether this block starts a new run of the host transport (playback started, or the position
    // jumped), and what the next contiguous block is expected to look like.
    bool decide (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples, bool offline) noexcept;

    // Publishes tempo (clamped to 30..300, 120 when not finite) and whether it was in range; returns the
    // tempo the engine is to use.
    double publishTempo (double tempo) noexcept;
    void publishTempoValidity (bool valid) noexcept { tempoIsValid.store (valid, std::memory_order_relaxed); }
    void publishHostPlaying (bool playing) noexcept { hostPlaying.store (playing, std::memory_order_relaxed); }

    double getCurrentTempo() const noexcept { return currentTempo.load (std::memory_order_relaxed); }
    bool isTempoValid() const noexcept { return tempoIsValid.load (std::memory_order_relaxed); }
    bool isHostPlaying() const noexcept { return hostPlaying.load (std::memory_order_relaxed); }

    // Remembers the calling thread as the one that runs the audio callback.
    void markAudioThread() noexcept { audioThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed); }
    bool isAudioThread() const noexcept;

private:
    int64_t expectedPosition = 0;
    bool hasExpectedPosition = false;
    bool wasPlaying = false;
    bool lastNonRealtime = false;
    std::atomic<bool> resetRequested { false };

    std::atomic<double> currentTempo { defaultTempo };
    std::atomic<bool> tempoIsValid { true };
    std::atomic<bool> hostPlaying { false };
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };
};
