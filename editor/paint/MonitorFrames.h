#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The monitor's frame (the still layers under the monitor with its halo and face drawn over them),
// kept for the few halo colours used last. While audio plays, the halo follows the sound's roughness
// and keeps coming back to a handful of colours: each frame is drawn once and copied on every tick
// that shows its colour, the one used longest ago given up for a new one. Message thread (the
// editor's paint).
class MonitorFrames
{
public:
    // A handful covers nearly every tick of a playing loop; a frame at full screen is about a megabyte.
    static constexpr size_t capacity = 4;

    // The frame kept for this halo colour, now the one used last; null when none is kept.
    const juce::Image* find (juce::uint32 halo);

    // Keeps the frame for this halo colour as the one used last, giving up the one used longest ago
    // when all places are taken; returns the kept frame.
    const juce::Image& add (juce::uint32 halo, juce::Image frame);

    size_t size() const noexcept { return frames.size(); }

private:
    struct Frame
    {
        juce::uint32 halo = 0;
        juce::Image image;
    };

    // The one used last first.
    std::vector<Frame> frames;

    std::vector<Frame>::iterator keptFor (juce::uint32 halo);
};
