#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>

// Writes processed audio as a 24-bit PCM WAV file: every WAV the program produces goes through here.
//
// Audio with an infinity or a NaN is refused before anything is written. When the peak is above
// -1 dBFS the whole (private copy of the) buffer is lowered to that level; quieter audio is written
// as it is. A non-empty comment is stored as the "CMNT" entry of the file's LIST/INFO chunk.
//
// The target is written in place (an existing file is truncated first), so a failure while writing
// leaves a partial file there; callers that must not damage an existing file hand in a temporary
// target, as the export job does. progress (0.35 after the scan, then up to exactly 1) and cancel are
// optional. A cancel returns false with an empty message, so that the job can report its own
// cancellation; every other refusal leaves a complete sentence in message.
bool writeProcessedWav24 (const juce::File& target, juce::AudioBuffer<float> audio, double sampleRate, std::atomic<float>* progress,
                          const std::atomic<bool>* cancel, juce::String& message, const juce::String& comment);
