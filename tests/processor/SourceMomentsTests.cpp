#include "processor/source/SourceMoments.h"
#include "tests/processor/SourceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>

using namespace vortisane::testing;

namespace
{
constexpr auto clippedSuffix = "; clipped to the selected source range";

juce::String textNaming (const char* metric)
{
    return juce::String ("Suggested from documented ") + metric + " metrics; this is not an objective quality claim.";
}

// Every candidate list the ranking returns must hold these, whatever the source.
void expectRankedAndDisjoint (const std::vector<RankedMoment>& moments)
{
    EXPECT_LE (moments.size(), 5u);

    for (size_t i = 0; i < moments.size(); ++i)
    {
        for (size_t j = i + 1; j < moments.size(); ++j)
        {
            const auto& a = moments[i];
            const auto& b = moments[j];
            EXPECT_LE (std::min (a.startSeconds + a.lengthSeconds, b.startSeconds + b.lengthSeconds),
                       std::max (a.startSeconds, b.startSeconds))
                    << "moments " << i << " and " << j << " overlap";
            EXPECT_TRUE (a.score > b.score || (a.score == b.score && a.startSeconds < b.startSeconds))
                    << "moment " << i << " is ranked before " << j;
        }
    }
}

// Quiet 440 Hz throughout, loud noise from 30 s to 40 s; 8 kHz mono.
juce::AudioBuffer<float> quietSourceWithLoudPassage()
{
    auto source = sineSource (1, 60.0, 8000, 440, 0.05f);
    addNoise (source, 99, 0.5f, 30 * 8000, 40 * 8000);
    return source;
}

RankedMoment momentAt (double start, double length, const char* text = "moment")
{
    RankedMoment m;
    m.startSeconds = start;
    m.lengthSeconds = length;
    m.score = 0.5f;
    m.text = text;
    return m;
}
} // namespace

TEST (SourceMomentWindows, Geometry)
{
    struct Case
    {
        const char* what;
        int frames;
        double sampleRate;
        std::vector<std::pair<int, int>> windows; // start frame, frame count
    };

    const Case cases[] = {
        { "shorter than 5 s", 39200, 8000, {} },
        { "rate not above 0", 80000, 0.0, {} },
        { "exactly 5 s: one window covering it", 40000, 8000, { { 0, 40000 } } },
        { "10 s: 5 s windows every 2.5 s; 2.5 s left over ends the scan",
          80000,
          8000,
          { { 0, 40000 }, { 20000, 40000 }, { 40000, 40000 } } },
        { "60 s: 10 s windows every 5 s and a last one of 5 s",
          480000,
          8000,
          { { 0, 80000 },
            { 40000, 80000 },
            { 80000, 80000 },
            { 120000, 80000 },
            { 160000, 80000 },
            { 200000, 80000 },
            { 240000, 80000 },
            { 280000, 80000 },
            { 320000, 80000 },
            { 360000, 80000 },
            { 400000, 80000 },
            { 440000, 40000 } } },
        { "150 s: windows stop growing at 15 s",
          1200000,
          8000,
          { { 0, 120000 },      { 60000, 120000 },  { 120000, 120000 },  { 180000, 120000 },  { 240000, 120000 },
            { 300000, 120000 }, { 360000, 120000 }, { 420000, 120000 },  { 480000, 120000 },  { 540000, 120000 },
            { 600000, 120000 }, { 660000, 120000 }, { 720000, 120000 },  { 780000, 120000 },  { 840000, 120000 },
            { 900000, 120000 }, { 960000, 120000 }, { 1020000, 120000 }, { 1080000, 120000 }, { 1140000, 60000 } } },
        // 5 s at 44100.5 Hz is 220502.5 frames: the half goes to the even 220502.
        { "halves of a frame go to even", 240000, 44100.5, { { 0, 220502 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::pair<int, int>> planned;
        for (const auto& w : planMomentWindows (c.frames, c.sampleRate))
            planned.emplace_back (w.startFrame, w.frameCount);
        EXPECT_EQ (planned, c.windows);
    }
}

TEST (SourceMomentWindows, FeatureStepKeepsAWindowNearTwoHundredThousandFrames)
{
    EXPECT_EQ (sourceFeatureStep (1), 1);
    EXPECT_EQ (sourceFeatureStep (200000), 1);
    EXPECT_EQ (sourceFeatureStep (200001), 2);
    EXPECT_EQ (sourceFeatureStep (720000), 4); // 15 s at 48 kHz
}

TEST (SourceMoments, ShorterThanFiveSecondsHasNone)
{
    EXPECT_TRUE (rankSourceMoments (sineSource (1, 4.9, 44100, 1000, 0.5f), 44100, nullptr).empty());
    EXPECT_TRUE (rankSourceMoments (juce::AudioBuffer<float>(), 44100, nullptr).empty());
    EXPECT_TRUE (rankSourceMoments (sineSource (1, 10.0, 8000, 440, 0.5f), 0.0, nullptr).empty());
}

TEST (SourceMoments, FiveSecondSourceIsOneMomentAtTheStart)
{
    const auto moments = rankSourceMoments (sineSource (1, 5.0, 44100, 1000, 0.5f), 44100, nullptr);

    ASSERT_EQ (moments.size(), 1u);
    const auto& m = moments[0];
    EXPECT_EQ (m.startSeconds, 0.0);
    EXPECT_EQ (m.lengthSeconds, 5.0);
    EXPECT_EQ (m.contrast, 0.0f); // no preceding window
    EXPECT_EQ (m.novelty, 0.0f);
    EXPECT_EQ (m.headroom, 1.0f); // -9 dB peak-to-full-scale margin
    EXPECT_NEAR (m.score, 0.40f, 0.005f);
    EXPECT_EQ (m.text, textNaming ("headroom"));
}

TEST (SourceMoments, LoudPassageIsFoundByItsContrast)
{
    const auto moments = rankSourceMoments (quietSourceWithLoudPassage(), 8000, nullptr);

    expectRankedAndDisjoint (moments);
    ASSERT_EQ (moments.size(), 5u);

    // The window from 25 s starts quiet and turns loud: it differs most from the window before it.
    EXPECT_EQ (moments[0].startSeconds, 25.0);
    EXPECT_EQ (moments[0].lengthSeconds, 10.0);
    EXPECT_EQ (moments[0].contrast, 1.0f);
    EXPECT_NEAR (moments[0].score, 0.62f, 0.01f);
    EXPECT_EQ (moments[0].text, textNaming ("contrast"));
    EXPECT_EQ (moments[1].startSeconds, 35.0);

    for (const auto& m : moments)
        EXPECT_EQ (std::fmod (m.startSeconds, 5.0), 0.0) << m.startSeconds;
}

// Every 10 s window of a signal that repeats every hop holds the same samples, so their scores
// are equal and the earlier ones must rank first.
TEST (SourceMoments, EqualScoresRankTheEarlierWindowFirst)
{
    auto source = silentSource (1, 60 * 8000);
    for (int i = 0; i < source.getNumSamples(); ++i) // 400 Hz: 20 frames a cycle, 2000 cycles a hop
        source.setSample (0, i, 0.25f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * (i % 20) / 20.0)));

    const auto moments = rankSourceMoments (source, 8000, nullptr);

    expectRankedAndDisjoint (moments);
    std::vector<double> fullWindowStarts;
    for (const auto& m : moments)
        if (m.lengthSeconds == 10.0)
            fullWindowStarts.push_back (m.startSeconds);

    ASSERT_GE (fullWindowStarts.size(), 4u);
    for (size_t i = 0; i < fullWindowStarts.size(); ++i)
        EXPECT_EQ (fullWindowStarts[i], 10.0 * static_cast<double> (i));
}

// A 10 s source scans [0, 5), [2.5, 7.5) and [5, 10) s. The first is clipped: it yields nothing,
// yet the second is still heard against it.
TEST (SourceMoments, ClippedWindowIsNeverSuggestedButStillPrecedesTheNext)
{
    constexpr double rate = 8000;
    auto source = sineSource (1, 10.0, rate, 440, 0.1f);
    for (int i = 0; i < 20000; ++i) // a full-scale square over the first 2.5 s
        source.setSample (0, i, (i / 10) % 2 == 0 ? 1.0f : -1.0f);

    const auto clipped = extractSourceFeatures (source, rate, 0, 40000, nullptr);
    const auto next = extractSourceFeatures (source, rate, 20000, 40000, nullptr);
    ASSERT_GE (clipped.peak, 0.995f);

    const auto moments = rankSourceMoments (source, rate, nullptr);

    ASSERT_EQ (moments.size(), 1u); // [2.5, 7.5) and [5, 10) overlap; the contrasted one wins
    EXPECT_EQ (moments[0].startSeconds, 2.5);
    const double drop = 20.0 * std::log10 (static_cast<double> (clipped.rms) / next.rms);
    ASSERT_GT (drop, 15.0);
    EXPECT_EQ (moments[0].contrast, 1.0f);
    EXPECT_GT (moments[0].novelty, 0.0f);
}

TEST (SourceMoments, SilentSourceGetsZeroScoredMoments)
{
    const auto moments = rankSourceMoments (silentSource (1, 60 * 8000), 8000, nullptr);

    expectRankedAndDisjoint (moments);
    ASSERT_FALSE (moments.empty());
    for (const auto& m : moments)
    {
        EXPECT_EQ (m.score, 0.0f);
        EXPECT_EQ (m.text, textNaming ("clear level")); // on a tie the first metric stays
    }
}

TEST (SourceMoments, CancelledRankingHasNoMoments)
{
    const std::atomic<bool> cancelled { true };
    EXPECT_TRUE (rankSourceMoments (sineSource (1, 5.0, 44100, 1000, 0.5f), 44100, &cancelled).empty());

    // Ten minutes take tens of milliseconds: the request lands in the middle of the scan.
    auto source = silentSource (1, 10 * 60 * 8000);
    addNoise (source, 5, 0.3f);

    const auto outcome = runCancellingMidway ([&] (const std::atomic<bool>* cancel) { return rankSourceMoments (source, 8000, cancel); });
    if (! outcome.inTime)
        GTEST_SKIP() << "the scan finished before the request was made";

    EXPECT_TRUE (outcome.result.empty());
}

TEST (SourceFeatures, CancelledOrEmptyWindowsMeasureNothing)
{
    const auto source = sineSource (2, 1.0, 8000, 440, 0.5f);
    const std::atomic<bool> cancelled { true };

    const WindowFeatures results[] = {
        extractSourceFeatures (source, 8000, 0, 8000, &cancelled),
        extractSourceFeatures (source, 8000, 0, 0, nullptr),
        extractSourceFeatures (source, 0.0, 0, 8000, nullptr),
        extractSourceFeatures (juce::AudioBuffer<float>(), 8000, 0, 8000, nullptr),
        extractSourceFeatures (source, 8000, 8000, 100, nullptr), // wholly past the end
    };

    for (const auto& f : results)
    {
        EXPECT_EQ (f.rms, 0.0f);
        EXPECT_EQ (f.peak, 0.0f);
        EXPECT_EQ (f.transientDensity, 0.0f);
        EXPECT_EQ (f.lowShare + f.midShare + f.highShare, 0.0f);
    }
}

TEST (SourceFeatures, MeasuresTheWindowOnly)
{
    auto source = sineSource (1, 2.0, 8000, 440, 0.1f);
    addSine (source, 8000, 60, 0.8f, 8000); // a loud low second half

    const auto first = extractSourceFeatures (source, 8000, 0, 8000, nullptr);
    const auto second = extractSourceFeatures (source, 8000, 8000, 8000, nullptr);

    EXPECT_NEAR (first.rms, 0.1f / std::sqrt (2.0f), 0.001f);
    EXPECT_NEAR (first.peak, 0.1f, 0.001f);
    EXPECT_GT (first.midShare, first.lowShare);
    EXPECT_GT (second.lowShare, 0.8f);
    EXPECT_GT (second.peak, 0.8f);

    // A window running past the buffer is measured over the frames that exist.
    const auto overhanging = extractSourceFeatures (source, 8000, 15000, 5000, nullptr);
    const auto inside = extractSourceFeatures (source, 8000, 15000, 1000, nullptr);
    EXPECT_EQ (overhanging.rms, inside.rms);
    EXPECT_EQ (overhanging.peak, inside.peak);
}

// A 64 s source with a moment of 10 s at 20 s. Range fractions are exact binary fractions, so
// the seconds they give are exact too.
TEST (SourceMomentClipping, MomentsAreCutToTheSelectedRange)
{
    struct Case
    {
        const char* what;
        double from, to;
        bool kept;
        double start, length;
        bool marked;
    };

    const Case cases[] = {
        { "whole source", 0.0, 1.0, true, 20.0, 10.0, false },
        { "range exactly around it", 0.3125, 0.46875, true, 20.0, 10.0, false },
        { "start cut at 24 s", 0.375, 1.0, true, 24.0, 6.0, true },
        { "exactly 5 s remain", 0.390625, 1.0, true, 25.0, 5.0, true },
        { "4 s remain", 0.40625, 1.0, false, 0, 0, false },
        { "end cut at 26 s", 0.0, 0.40625, true, 20.0, 6.0, true },
        { "both ends cut, 5 s remain", 0.34375, 0.421875, true, 22.0, 5.0, true },
        { "range after the moment", 0.5, 1.0, false, 0, 0, false },
    };

    const std::vector<RankedMoment> stored { momentAt (20.0, 10.0, "Suggested.") };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto visible = clipRankedMomentsToRange (stored, 64.0, c.from, c.to);

        if (! c.kept)
        {
            EXPECT_TRUE (visible.empty());
            continue;
        }

        ASSERT_EQ (visible.size(), 1u);
        EXPECT_EQ (visible[0].startSeconds, c.start);
        EXPECT_EQ (visible[0].lengthSeconds, c.length);
        EXPECT_EQ (visible[0].text, c.marked ? juce::String ("Suggested.") + clippedSuffix : juce::String ("Suggested."));
        EXPECT_EQ (visible[0].score, stored[0].score);
    }
}

TEST (SourceMomentClipping, OrderIsKeptAndOnlyShortRemaindersDrop)
{
    const std::vector<RankedMoment> stored { momentAt (40.0, 10.0, "a"), momentAt (0.0, 10.0, "b"), momentAt (20.0, 10.0, "c") };

    const auto visible = clipRankedMomentsToRange (stored, 64.0, 0.0625, 0.6875); // 4 s to 44 s

    ASSERT_EQ (visible.size(), 2u);
    EXPECT_EQ (visible[0].text, juce::String ("b") + clippedSuffix);
    EXPECT_EQ (visible[0].startSeconds, 4.0);
    EXPECT_EQ (visible[1].text, "c");
}

// Stored starts and lengths are frames divided by the rate; adding them back up can overshoot the
// source's own length by the last bit. That is not a cut.
TEST (SourceMomentClipping, RoundingOfStoredSecondsIsNotACut)
{
    constexpr double rate = 44100;
    constexpr int frames = 1327410;

    std::vector<RankedMoment> stored;
    for (const auto& w : planMomentWindows (frames, rate))
        stored.push_back (momentAt (w.startFrame / rate, w.frameCount / rate));

    const auto visible = clipRankedMomentsToRange (stored, frames / rate, 0.0, 1.0);

    ASSERT_EQ (visible.size(), stored.size());
    for (size_t i = 0; i < visible.size(); ++i)
    {
        EXPECT_EQ (visible[i].text, "moment") << i;
        EXPECT_EQ (visible[i].startSeconds, stored[i].startSeconds);
        EXPECT_EQ (visible[i].lengthSeconds, stored[i].lengthSeconds);
    }
}

// Windows measured together must come out exactly as each one measured alone: every window length
// (a step of 1 and of several frames), runs of equal windows that do and do not fill a group, the
// shorter windows at the end, one to three channels, and samples no decoder would produce.
TEST (SourceFeatures, WindowsMeasuredTogetherMatchEachWindowAlone)
{
    struct Row
    {
        const char* what;
        int channels;
        double seconds;
        double rate;
        bool damaged;
    };

    const Row rows[] {
        { "mono, steps of one, tail windows", 1, 181.3, 8000.0, false },
        { "stereo, steps of one", 2, 240.0, 8000.0, false },
        { "stereo, steps of four", 2, 100.0, 48000.0, false },
        { "three channels, odd length", 3, 77.7, 22050.0, false },
        { "stereo with NaN, infinity and huge values", 2, 90.0, 8000.0, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto frames = (int) (row.seconds * row.rate);
        juce::AudioBuffer<float> source (row.channels, frames);
        juce::Random random (frames);

        for (int c = 0; c < row.channels; ++c)
            for (int i = 0; i < frames; ++i)
                source.setSample (c, i, (0.05f + 0.3f * (float) ((i / 37'000 + c) % 5)) * (2.0f * random.nextFloat() - 1.0f));

        if (row.damaged)
        {
            source.setSample (0, frames / 3, std::numeric_limits<float>::quiet_NaN());
            source.setSample (1, frames / 2, std::numeric_limits<float>::infinity());
            source.setSample (0, frames - 1000, 1.0e30f);
        }

        const auto windows = planMomentWindows (frames, row.rate);
        ASSERT_GE (windows.size(), 8u);

        const auto together = measureMomentWindows (source, row.rate, windows, nullptr);
        ASSERT_EQ (together.size(), windows.size());

        for (size_t w = 0; w < windows.size(); ++w)
        {
            SCOPED_TRACE (w);
            const auto alone = extractSourceFeatures (source, row.rate, windows[w].startFrame, windows[w].frameCount, nullptr);
            EXPECT_EQ (std::memcmp (&alone, &together[w], sizeof (WindowFeatures)), 0)
                    << "rms " << alone.rms << " / " << together[w].rms << ", peak " << alone.peak << " / " << together[w].peak;
        }
    }

    // A cancel stops the whole measurement.
    const auto source = sineSource (2, 60.0, 8000, 440, 0.5f);
    const std::atomic<bool> cancelled { true };
    EXPECT_TRUE (measureMomentWindows (source, 8000.0, planMomentWindows (source.getNumSamples(), 8000.0), &cancelled).empty());
}
