#include "editor/paint/MonitorFrames.h"

#include <gtest/gtest.h>

namespace
{
// A frame whose one pixel tells which halo colour it was drawn for.
juce::Image frameFor (juce::uint32 halo)
{
    juce::Image image (juce::Image::ARGB, 1, 1, false);
    image.setPixelAt (0, 0, juce::Colour (halo));
    return image;
}

juce::uint32 haloDrawnInto (const juce::Image* frame)
{
    return frame == nullptr ? 0 : frame->getPixelAt (0, 0).getARGB();
}
} // namespace

TEST (MonitorFrames, KeepsTheColoursUsedLastAndGivesUpTheOneUsedLongestAgo)
{
    static_assert (MonitorFrames::capacity == 4);
    constexpr juce::uint32 a = 0xff102030, b = 0xff405060, c = 0xff708090, d = 0xffa0b0c0, e = 0xffd0e0f0;
    MonitorFrames frames;

    EXPECT_EQ (frames.find (a), nullptr);

    for (const auto halo : { a, b, c, d })
        EXPECT_EQ (frames.add (halo, frameFor (halo)).getPixelAt (0, 0).getARGB(), halo);

    // a is used again, so b is now the one used longest ago and makes way for e.
    EXPECT_EQ (haloDrawnInto (frames.find (a)), a);
    frames.add (e, frameFor (e));

    EXPECT_EQ (frames.size(), MonitorFrames::capacity);
    EXPECT_EQ (frames.find (b), nullptr);

    for (const auto halo : { a, c, d, e })
        EXPECT_EQ (haloDrawnInto (frames.find (halo)), halo);

    // A colour drawn again replaces its own frame, and takes no second place.
    frames.add (c, frameFor (c));
    EXPECT_EQ (frames.size(), MonitorFrames::capacity);
    EXPECT_EQ (haloDrawnInto (frames.find (a)), a);
    EXPECT_EQ (haloDrawnInto (frames.find (e)), e);
}
