/*
 * Pins the text and number helpers of the Quarn surface with tables of inputs and exact outputs:
 * seeds, names, notes, status lines, scores, bar counts and captions. No processor or component is
 * needed, as the helpers are called with plain values. A change of wording in a helper needs the
 * same change here.
 */
#include "editor/quarn/QuarnSurfaceText.h"

#include <gtest/gtest.h>

using namespace QuarnSurfaceText;

TEST (QuarnSurfaceText, SeedTextReadsLikeTheCRuntime)
{
    struct Case
    {
        const char* text;
        uint32_t seed;
    };
    // 9999999999 less 2 * 4294967296 leaves 1410065407, so too large a number wraps instead of
    // stopping at the maximum.
    const Case cases[] = {
        { "", 0u },                    // empty counts as 0
        { "SEED", 0u },                // no digits
        { "123", 123u },               //
        { "4294967295", 4294967295u }, // largest value that fits
        { "4294967296", 0u },          // taken modulo 2^32
        { "9999999999", 1410065407u },
        { "12ab", 12u },       // leading digits only
        { "-1", 4294967295u }, // the signed conversion's low 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseSeed (c.text), c.seed) << c.text;
}

TEST (QuarnSurfaceText, DailySeedAndShownPersonality)
{
    // The fixed number pins the mapping: the same date has to give the same seed in every build.
    EXPECT_EQ (dailySeed ("2024-05-01"), 1027587432u);
    EXPECT_NE (dailySeed ("2024-05-02"), dailySeed ("2024-05-01"));
    // Local calendar date of a moment in local time.
    EXPECT_EQ (localDate (juce::Time (2024, 4, 1, 23, 59, 0, 0, true)), "2024-05-01");

    struct Case
    {
        int personality;
        uint32_t seed;
        const char* name;
    };
    // Personalities 0 and 11 take their shown name from the seed, hence both DRUNK and PANIC for
    // 0.
    const Case cases[] = {
        { 0, 0u, "DRUNK" }, { 11, 0u, "BROKEN" }, { 0, 123u, "PANIC" }, { 11, 123u, "GHOST" }, { 12, 5u, "ENHANCE" }, { 3, 99u, "GHOST" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (shownPersonalityName (c.personality, c.seed), c.name) << c.personality << " " << c.seed;
}

TEST (QuarnSurfaceText, SourceNoteNeedsAutoAndConfidence)
{
    struct Case
    {
        int personality;
        SourceFamily family;
        float confidence;
        const char* note;
    };
    // 0.52 is enough confidence and 0.51 falls back, while Uncertain falls back even at 0.9. The
    // note appears for personality 0; with 11 or 3 it stays empty even at 0.9.
    const Case cases[] = {
        { 0, SourceFamily::Vocal, 0.52f, " / SOURCE-AWARE VOCAL" },
        { 0, SourceFamily::Vocal, 0.51f, " / BLIND FALLBACK (LOW CONFIDENCE)" },
        { 0, SourceFamily::Uncertain, 0.9f, " / BLIND FALLBACK (LOW CONFIDENCE)" },
        { 11, SourceFamily::Vocal, 0.9f, "" },
        { 3, SourceFamily::Drums, 0.9f, "" },
    };
    for (const auto& c : cases)
    {
        SourceAnalysis analysis;
        analysis.family = c.family;
        analysis.confidence = c.confidence;
        EXPECT_EQ (sourceNote (c.personality, analysis), c.note);
    }

    EXPECT_EQ (generationStatus (true, "GHOST", " / SOURCE-AWARE VOCAL", false),
               "DAILY QUARN / GHOST / A ACTIVE / FOUR EXACT VARIANTS READY / SOURCE-AWARE VOCAL / REVEALING ACTUAL CHOICES");
    EXPECT_EQ (generationStatus (false, "ENHANCE", "", true), "QUARN / ENHANCE / A ACTIVE / FOUR EXACT VARIANTS READY / INSTANT");
}

TEST (QuarnSurfaceText, MomentsKeepThatAndCapture)
{
    struct Score
    {
        float score;
        int percent;
    };
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties and go to the even
    // neighbour, 12 and 38. Rounding halves up would give 13 for the first.
    for (const auto& c : { Score { 0.125f, 12 }, Score { 0.375f, 38 }, Score { 0.876f, 88 }, Score { 0.87f, 87 }, Score { 1.0f, 100 } })
        EXPECT_EQ (scorePercent (c.score), c.percent) << c.score;

    RankedMoment moment;
    moment.startSeconds = 2.5;
    moment.lengthSeconds = 4.0;
    moment.score = 0.87f;
    EXPECT_EQ (momentItemText (1, moment), "MOMENT 1 / 2.5S / 4.0S / SCORE 87");
    moment.startSeconds = 12.34;
    moment.score = 0.876f;
    EXPECT_EQ (momentStatus (moment), "SUGGESTED REGION / 12.3 SEC / SCORE 88 / METRICS ONLY, NOT AN ARTISTIC QUALITY CLAIM");

    // Capture-length item index -> Keep That bars and capture bars.
    struct Bars
    {
        int index, keepThat, capture;
    };
    // -1, no item selected, counts as the first item; an index past the last, such as 7, counts as
    // 4.
    for (const auto& c : { Bars { -1, 4, 1 }, Bars { 0, 4, 1 }, Bars { 1, 4, 2 }, Bars { 2, 4, 4 }, Bars { 3, 8, 8 }, Bars { 4, 8, 16 },
                           Bars { 7, 8, 16 } })
    {
        EXPECT_EQ (keepThatBars (c.index), c.keepThat) << c.index;
        EXPECT_EQ (captureBars (c.index), c.capture) << c.index;
    }
    EXPECT_EQ (keepThatLabel (8), "KEEP THAT 8 BARS");
}

TEST (QuarnSurfaceText, CaptionsAndLabels)
{
    const auto sanity = sanityChaosCaptions (false, 35);
    EXPECT_EQ (sanity.label, "SANITY 0%" + juce::String::repeatedString (" ", 25) + "CHAOS 100%");
    EXPECT_EQ (sanity.title, "Sanity to Chaos intensity: 35%");
    const auto enhance = sanityChaosCaptions (true, 35);
    EXPECT_EQ (enhance.label, "ENHANCE 0%" + juce::String::repeatedString (" ", 25) + "100%");
    EXPECT_EQ (enhance.title, "Enhance amount: 35%");
    EXPECT_TRUE (enhance.tooltip.startsWith ("0% recalls the exact baseline"));

    // The index gives the letter, 0 for A and 2 for C, and the slash appears only with a name.
    EXPECT_EQ (variantLabel (0, {}), "A");
    EXPECT_EQ (variantLabel (2, "Glass Ghost"), "C / Glass Ghost");
}
