/*
 * Converts between the raw values behind the Quarn surface and the text or numbers it shows.
 * Nothing is stored here, so results depend on the arguments alone, apart from the local time zone
 * used in formatting a date. Indices from combo boxes may be -1 for no selection, and the
 * functions that take them clamp or default instead of failing. The daily seed is made in two
 * steps, localDate and then dailySeed, so the date's exact spelling is part of the seed.
 */
#include "editor/quarn/QuarnSurfaceText.h"

#include "core/ContentHash.h"
#include "creator/quarn/QuarnPersonality.h"

#include <cmath>
#include <cstdlib>

namespace QuarnSurfaceText
{
// The mask keeps the low 32 bits: "4294967296" gives 0 and "-1" gives 4294967295. Numbers too
// large for strtoll saturate at its maximum, whose low 32 bits are also 4294967295.
uint32_t parseSeed (const juce::String& text)
{
    const auto value = std::strtoll (text.toRawUTF8(), nullptr, 10);
    return static_cast<uint32_t> (static_cast<unsigned long long> (value) & 0xFFFFFFFFull);
}

// The same date text gives the same seed. Changing the prefix or the date format would change the
// seed of every day.
uint32_t dailySeed (const juce::String& date)
{
    return static_cast<uint32_t> (hashStringCodePoints ("VORTISANE-DAILY-V1:" + date) & 0xFFFFFFFFull);
}

juce::String localDate (juce::Time time)
{
    return time.formatted ("%Y-%m-%d");
}

juce::String shownPersonalityName (int personality, uint32_t seed)
{
    // The clamp keeps the cast and the table lookup in range, so -1 is treated as personality 0.
    const auto requested = static_cast<vortisane::QuarnPersonality> (juce::jlimit (0, numQuarnPersonalities - 1, personality));
    return getQuarnPersonality (static_cast<int> (resolveQuarnPersonality (requested, seed))).name;
}

juce::String sourceNote (int requestedPersonality, const SourceAnalysis& analysis)
{
    if (requestedPersonality != static_cast<int> (vortisane::QuarnPersonality::Auto))
        return {};

    // Both conditions must hold: a known family at confidence 0.51 still counts as a fallback,
    // while exactly 0.52 is accepted.
    if (analysis.family != SourceFamily::Uncertain && analysis.confidence >= 0.52f)
        return " / SOURCE-AWARE " + sourceFamilyName (analysis.family);

    return " / BLIND FALLBACK (LOW CONFIDENCE)";
}

juce::String generationStatus (bool daily, const juce::String& personalityName, const juce::String& note, bool instant)
{
    return juce::String (daily ? "DAILY QUARN" : "QUARN") + " / " + personalityName + " / A ACTIVE / FOUR EXACT VARIANTS READY" + note
            + (instant ? " / INSTANT" : " / REVEALING ACTUAL CHOICES");
}

SanityChaosCaptions sanityChaosCaptions (bool enhance, int value)
{
    if (enhance)
        return { "ENHANCE 0%                         100%",
                 "0% recalls the exact baseline; higher amounts make small control changes around it. Listening decides whether they "
                 "improve this source.",
                 "Enhance amount: " + juce::String (value) + "%" };

    return { "SANITY 0%                         CHAOS 100%", "0% is Sanity; 100% is Chaos. Named shapes retain their existing character.",
             "Sanity to Chaos intensity: " + juce::String (value) + "%" };
}

juce::String variantLabel (int index, const juce::String& name)
{
    // Indices outside 0 to 3 are clamped, so the letter stays within A to D.
    const juce::String letter = juce::String::charToString (static_cast<juce::juce_wchar> ('A' + juce::jlimit (0, 3, index)));
    return name.isEmpty() ? letter : letter + " / " + name;
}

int keepThatBars (int captureLengthIndex)
{
    // Differs from captureBars on purpose of range: only 4 or 8 can result, so index 4 gives 8
    // here but 16 there, and -1 gives 4.
    return captureLengthIndex >= 3 ? 8 : 4;
}

juce::String keepThatLabel (int bars)
{
    return "KEEP THAT " + juce::String (bars) + " BARS";
}

int scorePercent (float score)
{
    // Halves go to the even neighbour, so a run of scores does not drift upwards.
    const auto x = static_cast<double> (score) * 100.0;
    // floor leaves a fraction from 0 up to but not including 1. A score of 0.125 becomes 12.5, and
    // 12 is even, so it stays 12; 0.375 becomes 37.5, and 37 is odd, so it goes up to 38.
    const auto below = std::floor (x);
    const auto fraction = x - below;
    auto whole = static_cast<long long> (below);
    if (fraction > 0.5 || (fraction == 0.5 && (whole % 2) != 0))
        ++whole;
    return static_cast<int> (whole);
}

juce::String momentItemText (int oneBasedIndex, const RankedMoment& moment)
{
    return "MOMENT " + juce::String (oneBasedIndex) + " / " + juce::String (moment.startSeconds, 1) + "S / "
            + juce::String (moment.lengthSeconds, 1) + "S / SCORE " + juce::String (scorePercent (moment.score));
}

juce::String momentStatus (const RankedMoment& moment)
{
    return "SUGGESTED REGION / " + juce::String (moment.startSeconds, 1) + " SEC / SCORE " + juce::String (scorePercent (moment.score))
            + " / METRICS ONLY, NOT AN ARTISTIC QUALITY CLAIM";
}

int captureBars (int captureLengthIndex)
{
    static constexpr int bars[] = { 1, 2, 4, 8, 16 };
    // With nothing selected, -1 is clamped to the first entry and gives 1 bar.
    return bars[juce::jlimit (0, 4, captureLengthIndex)];
}
} // namespace QuarnSurfaceText
