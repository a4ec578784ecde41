#include "processor/capture/BeforeAfterAudio.h"

#include <limits>
#include <new>

namespace
{
void appendPart (juce::AudioBuffer<float>& destination, int destinationStart, const juce::AudioBuffer<float>& part)
{
    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        if (part.hasBeenCleared())
            destination.clear (channel, destinationStart, part.getNumSamples());
        else
            destination.copyFrom (channel, destinationStart, part, channel, 0, part.getNumSamples());
    }
}
} // namespace

juce::AudioBuffer<float> buildBeforeAfterAudio (const BeforeAfterWindow& window, bool effectedOnly)
{
    const auto& before = window.before;
    const auto& after = window.after;
    const int length = before.getNumSamples();

    if (length < 1 || after.getNumSamples() != length || after.getNumChannels() != before.getNumChannels() || before.getNumChannels() < 1)
        return {};

    // Before then After must still be addressable by an int sample index.
    if (! effectedOnly && length > std::numeric_limits<int>::max() / 2)
        return {};

    juce::AudioBuffer<float> result;

    // Up to twice the kept window at once; a block the system cannot give is no audio to export, which
    // the export refuses with its sentence.
    try
    {
        result.setSize (after.getNumChannels(), effectedOnly ? length : 2 * length);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }

    if (effectedOnly)
    {
        appendPart (result, 0, after);
    }
    else
    {
        appendPart (result, 0, before);
        appendPart (result, length, after);
    }

    return result;
}
