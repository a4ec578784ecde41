#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

// A frozen stretch of dry and processed audio with what the sound was when it was taken: the
// comparison Keep That cuts from its history and the social export turns into a before/after teaser.
//
// Copying duplicates both buffers, so a copy can be handed to another thread and changed there, but
// shares the state tree (JUCE trees share their data); whoever needs a tree of its own copies it
// deeply. Moving takes the buffers and the tree over without copying audio.
struct BeforeAfterWindow
{
    juce::AudioBuffer<float> before; // the dry audio, as it entered the effect
    juce::AudioBuffer<float> after;  // the processed audio of the same samples
    double sampleRate = 44100.0;     // rate of both buffers
    double tempo = 120.0;            // tempo in BPM the window was cut at
    int bars = 4;                    // bars the window was asked to hold (4 or 8)
    double rangeStart = 0.0;         // source range at the time of the request, fractions
    double rangeEnd = 1.0;
    bool loopEnabled = true; // the range's loop mode at that time
    juce::ValueTree state;   // the sound (a state snapshot) at the request; invalid when none

    // True when the window holds audio: at least one dry sample, and the processed buffer matches the
    // dry one in length and channel count. An incomplete window counts as no window at all.
    bool isComplete() const noexcept;
};
