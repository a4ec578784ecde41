#include "processor/VortisaneAudioProcessor.h"

#include <cmath>

namespace
{
int keepThatRingLength (double sampleRate)
{
    return juce::jmax (1, static_cast<int> (std::nearbyint (64.0 * sampleRate)));
}
} // namespace

void VortisaneAudioProcessor::allocateKeepThatHistory()
{
    if (keepThatAllocated.load() && keepThatLength > 0)
        return;

    keepThatLength = keepThatRingLength (currentSampleRate.load());
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    keepThatDryHistory.setSize (channels, keepThatLength);
    keepThatWetHistory.setSize (channels, keepThatLength);
    keepThatDryHistory.clear();
    keepThatWetHistory.clear();
    keepThatWritePosition = 0;
    keepThatFilled = 0;
    keepThatAllocated.store (true, std::memory_order_release);
}

// Called from prepareToPlay, while the host is not processing.
void VortisaneAudioProcessor::resizeKeepThatRings()
{
    if (keepThatAllocated.load())
    {
        keepThatLength = keepThatRingLength (currentSampleRate.load());
        const auto channels = juce::jmax (1, getTotalNumOutputChannels());
        keepThatDryHistory.setSize (channels, keepThatLength);
        keepThatWetHistory.setSize (channels, keepThatLength);
        keepThatDryHistory.clear();
        keepThatWetHistory.clear();
    }
    else
    {
        keepThatLength = 0;
        keepThatDryHistory.setSize (0, 0);
        keepThatWetHistory.setSize (0, 0);
    }

    keepThatWritePosition = 0;
    keepThatFilled = 0;
}
