/*
 * Holds a short list of images ordered by last use, where both a hit and an insertion put their
 * entry at the front, so that the back entry is the one to drop.
 */
#include "editor/paint/MonitorFrames.h"

#include <algorithm>

std::vector<MonitorFrames::Frame>::iterator MonitorFrames::keptFor (juce::uint32 halo)
{
    return std::find_if (frames.begin(), frames.end(), [halo] (const Frame& f) { return f.halo == halo; });
}

const juce::Image* MonitorFrames::find (juce::uint32 halo)
{
    const auto found = keptFor (halo);

    if (found == frames.end())
        return nullptr;

    // Entries shift in place, so a pointer returned earlier may now show another colour's image.
    std::rotate (frames.begin(), found, found + 1);
    return &frames.front().image;
}

const juce::Image& MonitorFrames::add (juce::uint32 halo, juce::Image frame)
{
    const auto found = keptFor (halo);

    // Replacing a colour frees its own place, so no other frame is dropped.
    if (found != frames.end())
        frames.erase (found);
    else if (frames.size() >= capacity)
        frames.pop_back();

    frames.insert (frames.begin(), Frame { halo, std::move (frame) });
    return frames.front().image;
}
