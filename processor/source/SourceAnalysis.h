#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// One bounded pass over a decoded source that measures a few spectral and dynamic traits and
// names the kind of material it most resembles. It is a fixed set of weighted scores, not a trained
// model, and it says "uncertain" rather than guess: AUTO then stays blind.

enum class SourceFamily : juce::uint32
{
    Uncertain = 0,
    Drums = 1,
    Bass = 2,
    Vocal = 3,
    Pad = 4,
    Guitar = 5,
    FullMix = 6
};

struct SourceAnalysis
{
    juce::uint32 version = 1;
    SourceFamily family = SourceFamily::Uncertain; // set only when the confidence reached 0.52
    float confidence = 0.0f;
    juce::uint32 suggestedPersonality = 0; // a Quarn personality code; 0 (AUTO) when uncertain
    float lowShare = 0.0f;                 // band energy below about 180 Hz
    float midShare = 0.0f;                 // about 180 Hz to 2200 Hz
    float highShare = 0.0f;                // above about 2200 Hz
    float transientDensity = 0.0f;
    float levelVariation = 0.0f;
    float stereoWidth = 0.0f;
    float crestFactor = 0.0f;
    float zeroCrossingRate = 0.0f; // sign changes per analysed frame
    juce::String explanation;
    juce::int64 analysedFrames = 0;
    double analysedSeconds = 0.0;
};

// Runs on the preparation job's thread. `cancel` may be null; it is read every 4096 analysed frames,
// and a set flag returns the cancelled explanation with every measured field 0. Reads at most about
// a million frames, however long the source.
SourceAnalysis analyseSource (const juce::AudioBuffer<float>& samples, double sampleRate, const std::atomic<bool>* cancel);

// "UNCERTAIN" for any value outside DRUMS..FULL MIX.
juce::String sourceFamilyName (SourceFamily family);

// The vortisane::QuarnPersonality code AUTO uses for a family: DRUMS 1 (BROKEN), BASS 2 (MACHINE),
// VOCAL 3 (GHOST), PAD 4 (MELT), GUITAR 7 (GLASS), FULL MIX 9 (CORRUPT), anything else 0 (AUTO).
juce::uint32 suggestedPersonalityForFamily (SourceFamily family);

// clamp(1 - |value - centre| / width, 0, 1).
float closeness (float value, float centre, float width);

// Every how many frames the analysis reads one: max(1, ceil(frames / 1,000,000)).
int sourceAnalysisStep (juce::int64 frameCount);

// Frames of the analysed signal per level block: a quarter of a second at the analysed rate,
// halves rounded to even, at least 64.
int sourceAnalysisBlockLength (double analysedRate);

// Fills family, confidence, suggested personality and explanation from the measured traits
// (shares, transient density, level variation, stereo width, crest factor, zero-crossing rate).
void classifySourceTraits (SourceAnalysis& analysis);
