/*
 * Checks which delay divisions fit the echo at a given tempo, and the text shown for the resulting
 * delay time. Both tests run tables of cases through free functions, with no processor or panel
 * involved. The helpers turn a note length into the delaySync index that those functions take,
 * where 0 stands for Milliseconds and 1 to 18 for the divisions.
 */
#include "editor/workflow/DelayTiming.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace vortisane::workflow;

namespace
{
// "delaySync" indexes by name: straight 1..6, dotted 7..12, triplet 13..18, each 1/64 .. 1/2.
constexpr int straight (int i)
{
    return 1 + i;
}
constexpr int dotted (int i)
{
    return 7 + i;
}
constexpr int triplet (int i)
{
    return 13 + i;
}
// Offsets within one family of six: straight (eighth) is 1 + 3 = 4, dotted (eighth) is 10 and
// triplet (eighth) is 16.
constexpr int sixtyFourth = 0, eighth = 3, quarter = 4, half = 5;

const std::vector<int> everyDivision { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };

juce::String emDash()
{
    return juce::String::charToString (0x2014);
}
} // namespace

TEST (DelayTiming, DivisionsThatFitTheEchoAtATempo)
{
    struct Case
    {
        double tempo;
        bool tempoKnown;
        std::vector<int> unavailable;
    };

    // A quarter lasts 60000 / tempo ms. At 30 BPM that is 2000 ms, so the straight quarter is over
    // the 1800 ms limit, while the dotted eighth (1500 ms) and the quarter triplet (1333.3 ms)
    // still fit.
    const Case cases[] {
        { 120.0, true, {} },                                // 20.8 ms (1/64 triplet) to 1500 ms (1/2 dotted)
        { 60.0, true, { straight (half), dotted (half) } }, // 2000 and 3000 ms; the 1/2 triplet's 1333.3 ms fits
        { 30.0, true, { straight (quarter), straight (half), dotted (quarter), dotted (half), triplet (half) } },
        { 20.0, true, everyDivision },   // below the clock's range
        { 120.0, false, everyDivision }, // a host with no usable tempo
        { std::numeric_limits<double>::quiet_NaN(), true, everyDivision },
    };

    for (const auto& c : cases)
    {
        // Indices are collected in ascending order and compared as a whole, so the expected lists
        // must be ascending too.
        std::vector<int> unavailable;

        for (int k = 1; k <= numDelayDivisions; ++k)
            if (! isDelayDivisionAvailable (k, c.tempo, c.tempoKnown))
                unavailable.push_back (k);

        EXPECT_EQ (unavailable, c.unavailable) << c.tempo << (c.tempoKnown ? "" : " unknown");

        // Milliseconds is always there to fall back on.
        EXPECT_TRUE (isDelayDivisionAvailable (0, c.tempo, c.tempoKnown));
    }

    EXPECT_TRUE (isDelayDivisionAvailable (straight (sixtyFourth), 30.0, true)); // 125 ms
    // 19 and -1 lie just outside the valid indices 0 to 18 and are refused even at a tempo where
    // all the divisions fit.
    EXPECT_FALSE (isDelayDivisionAvailable (19, 120.0, true));
    EXPECT_FALSE (isDelayDivisionAvailable (-1, 120.0, true));
}

TEST (DelayTiming, Readouts)
{
    const juce::String muted ("Unsupported clock / division: delay wet is muted. Choose a shorter division or Milliseconds.");

    struct Case
    {
        int delaySync;
        double tempo;
        bool tempoKnown;
        double delayTime;
        juce::String expected;
    };

    // The 180.0 in the synced rows must not show up in the text: a division takes its time from
    // the tempo, as an eighth at 120 BPM is 500 / 2 = 250 ms.
    const Case cases[] {
        { straight (eighth), 120.0, true, 180.0, "120.0 BPM " + emDash() + " 250.0 ms" },
        { triplet (sixtyFourth), 120.0, true, 180.0, "120.0 BPM " + emDash() + " 20.8 ms" },
        { triplet (half), 60.0, true, 180.0, "60.0 BPM " + emDash() + " 1333.3 ms" },
        { straight (half), 60.0, true, 180.0, muted },
        { straight (eighth), 20.0, true, 180.0, muted },
        { straight (eighth), 120.0, false, 180.0, muted },
        { 0, 120.0, true, 180.0, "Manual delay: 180.0 ms" },
        { 0, 20.0, false, 432.5, "Manual delay: 432.5 ms" },  // the manual time needs no clock
        { 0, 120.0, true, 1900.0, "Manual delay: 180.0 ms" }, // outside 2..1800 the echo uses 180 ms
        { 0, 120.0, true, 1.0, "Manual delay: 180.0 ms" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (delayTimingReadout (c.delaySync, c.tempo, c.tempoKnown, c.delayTime), c.expected) << c.delaySync << " " << c.tempo;

    // The dash is one code point, not three bytes read as Latin-1.
    const auto readout = delayTimingReadout (straight (eighth), 120.0, true, 180.0);
    // "120.0 BPM " takes indices 0 to 9, the dash index 10 and " 250.0 ms" the last nine, 20 in
    // all; a dash split into three characters would give 22.
    EXPECT_EQ (readout.length(), 20);
    EXPECT_EQ ((int) readout[10], 0x2014);
}
