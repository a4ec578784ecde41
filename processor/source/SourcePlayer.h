#pragma once

#include "processor/source/SamplePublication.h"
#include "processor/source/SourceRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The standalone program's source player: the transport the editor drives and the renderer that
// plays the published sample inside the audio callback. It reads the sample at the device rate with
// linear interpolation, loops the selected range with an equal-power crossfade or plays it once
// with an end fade, and fades every start, stop, seek and sample change so that none of them
// clicks. Seeks and sample changes wait until the playback has faded to silence, so there is only
// ever one read position.
//
// Threads: play, pause, stop, seek, the fade setting and the position run on the message thread;
// prepare runs while the audio callback is stopped; render runs on the audio thread (no lock, no
// allocation) and owns the rendering state. The transport atomics are the only thing both touch.
class SourcePlayer
{
public:
    static constexpr float minimumFadeMs = 5.0f, maximumFadeMs = 30.0f, defaultFadeMs = 12.0f;

    SourcePlayer (SamplePublication& samples, SourceRange& range);

    void play();
    void pause() noexcept;
    void stop() noexcept;

    // Moves playback to position (a fraction of the source, kept inside the range); ignored without
    // a sample or for a position that is not a number.
    void seek (double position);

    // Stops at once and forgets the position, for a source that replaces the playing one.
    void stopForNewSource() noexcept;

    // The position as a fraction of the loaded source (0 without one).
    double getPosition();

    bool isPlaying() const noexcept { return playing.load(); }
    bool isPaused() const noexcept { return ! playing.load() && playbackPosition.load() > 0.0; }

    // Kept between 5 and 30 ms; true when the stored time changed. Not a number is ignored.
    bool setFadeMs (float milliseconds);
    float getFadeMs() const noexcept { return fadeMs.load(); }

    // Forgets every rendering state; the device runs at deviceSampleRate from now on.
    void prepare (double deviceSampleRate) noexcept;

    // True while there is a sample to play or one still fading out.
    bool hasSomethingToRender() const noexcept { return samples.getPublished() != nullptr || samples.getFadingOut() != nullptr; }

    // Renders into block (cleared first), replacing what it held.
    void render (juce::AudioBuffer<float>& block) noexcept;

    // What the audio thread last did (tests and diagnostics).
    double getReadPosition() const noexcept { return readPosition; }
    LoadedSample* getPlaySample() const noexcept { return playSample; }
    double getSeekTarget() const noexcept { return seekTarget.load(); }
    int64_t getSeekCount() const noexcept { return seekCount.load(); }

private:
    void applyPendingChanges (LoadedSample* published) noexcept;
    void fadeTo (float gain, int fadeSamples) noexcept;

    SamplePublication& samples;
    SourceRange& range;

    // Transport, written on the message thread (playing and playbackPosition also by the audio thread).
    std::atomic<bool> playing { false };
    std::atomic<double> playbackPosition { 0.0 }; // in frames of the sample being played
    std::atomic<bool> rewindRequested { false };
    std::atomic<float> fadeMs { defaultFadeMs };
    std::atomic<double> seekTarget { 0.0 };
    std::atomic<int64_t> seekCount { 0 };
    std::atomic<double> deviceRate { 44100.0 };

    // Rendering state of the audio thread (reset by prepare).
    LoadedSample* playSample = nullptr;
    double readPosition = 0.0;
    int64_t lastSeekCount = 0;
    float fadeGain = 0.0f, fadeTarget = 0.0f, fadeStep = 0.0f;
    int fadeCountdown = 0;
    bool swapPending = false, seekPending = false, audible = false;
};
