#pragma once

#include "processor/capture/BeforeAfterWindow.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The input audio of a social teaser cut from a Keep That or capture window: the processed audio
// alone, or the dry audio followed by the processed audio. An incomplete window gives an empty
// buffer (no channels, no samples). Any thread; reads only its arguments.
juce::AudioBuffer<float> buildBeforeAfterAudio (const BeforeAfterWindow& window, bool effectedOnly);
