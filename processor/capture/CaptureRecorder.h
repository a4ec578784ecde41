#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <mutex>

// Capture: a number of bars of processed output from the start of the source range, optionally with
// a four-second effect tail, and the loudness match of what was recorded.
//
// Threads: record, loopHasEnded and silenceBeyondLoop run on the audio thread and never lock or
// wait. start, cancel, buildMatched and exportWav run on the message thread (cancel also on a
// preparation job's thread when a new source arrives); the getters may be read from any thread.
//
// The buffer changes hands through `capturing`. The message thread prepares the buffer and every
// setting while the flag is down and raises it last; the recorder writes only while it sees the
// flag up and lowers it last when the buffer is full. A cancel lowers the flag while the audio
// thread may be halfway through recording a block, so the recorder also raises `recorderBusy` while
// it works: whoever lowers the flag then waits until the recorder has left before touching the
// buffer or the capture state. Both sides store their own flag and then load the other's,
// sequentially consistent, so at least one of them sees the other. The mutex orders the non-audio
// threads that resize or copy the buffer.
class CaptureRecorder
{
public:
    // What a capture records, as the program stands when it starts.
    struct Request
    {
        int bars = 4; // clamped to 1..16
        bool includeTail = true;
        double tempo = 120.0; // clamped to the transport's tempo range
        double deviceSampleRate = 44100.0;
        int channels = 2;
        double rangeStart = 0.0, rangeEnd = 1.0;
        bool loop = true;
        // The loaded source, which ends a one-shot range before the bars do when it is shorter
        // (frames 0 or rate 0 when unknown).
        int sourceFrames = 0;
        double sourceSampleRate = 0.0;
        bool matchSourceLevel = true;
        float resultLevelDb = 0.0f;
    };

    // Refused with the sentence in message while a capture is recording or the audio thread has not
    // left the recorder of one that was just cancelled.
    bool start (const Request& request, juce::String& message);

    // Stops a running capture and forgets a finished one.
    void cancel();

    float getRecordedFraction() const noexcept;
    bool isCapturing() const noexcept { return capturing.load (std::memory_order_acquire); }
    bool isComplete() const noexcept { return complete.load (std::memory_order_acquire); }

    // How many captures have started: what a file made from a capture remembers, so that it can tell
    // whether a newer capture replaced the one it holds.
    uint64_t getCaptureNumber() const noexcept { return startedCaptures.load(); }

    // A copy of the finished capture (loop and tail) with the loudness match applied; an empty buffer
    // (no channels, no samples) while there is none or a capture is recording.
    juce::AudioBuffer<float> buildMatched();

    // Writes the matched capture as a 24-bit WAV file that replaces target only when complete.
    bool exportWav (const juce::File& target, juce::String& message);

    // The comment an exported capture carries: its source range with nine decimals and its mode.
    static juce::String metadataText (double start, double end, bool loop);

    // What the last started capture was recorded from.
    double getSampleRate() const noexcept { return sampleRate; }
    juce::String getMetadataText() const { return metadataText (rangeStart, rangeEnd, loopEnabled); }
    int getBars() const noexcept { return bars; }
    bool getIncludesTail() const noexcept { return includeTail; }
    double getRangeStart() const noexcept { return rangeStart; }
    double getRangeEnd() const noexcept { return rangeEnd; }
    bool getLoopEnabled() const noexcept { return loopEnabled; }

    // The capture settings a project brings back, kept for the next capture and the next save.
    // Message thread; the audio thread never reads them.
    void restoreSettings (int newBars, bool newIncludeTail) noexcept;
    int getLoopSamples() const noexcept { return loopLength.load(); }
    int getTotalSamples() const noexcept { return totalLength.load(); }
    int getWritePosition() const noexcept { return writePosition.load(); }

    // The recorded samples before the loudness match; read only while no capture records.
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return buffer; }

    // Audio thread: appends the processed block; dry is the block's dry copy, whose loop part counts
    // for the loudness match.
    void record (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept;

    // Audio thread: true while a capture records the effect's tail after its loop part.
    bool loopHasEnded() const noexcept;

    // Audio thread: silences the part of the block beyond the end of the loop part, so that the
    // tail holds only what the effect makes of the silence.
    void silenceBeyondLoop (juce::AudioBuffer<float>& block) const noexcept;

private:
    // Lowers the flag and waits (briefly, never on the audio thread) until the audio thread has left
    // the recorder. False when it did not leave in time.
    bool halt();
    void recordBlock (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept;

    juce::AudioBuffer<float> buffer;
    std::atomic<bool> capturing { false };
    std::atomic<bool> complete { false };
    std::atomic<int> writePosition { 0 };
    std::atomic<int> loopLength { 0 };
    std::atomic<int> totalLength { 0 };
    std::atomic<bool> recorderBusy { false };
    std::atomic<uint64_t> startedCaptures { 0 };
    double dryEnergy = 0.0, wetEnergy = 0.0;
    bool matchSourceLevel = true;
    float resultLevelDb = 0.0f;
    double sampleRate = 44100.0;
    int bars = 4;
    bool includeTail = true;
    double rangeStart = 0.0, rangeEnd = 1.0;
    bool loopEnabled = true;
    std::mutex bufferMutex;

    friend class CaptureRecorderTestAccess;
};
