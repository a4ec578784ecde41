#pragma once

#include "processor/source/SourceAnalysis.h"
#include "processor/source/SourceMoments.h"

#include <juce_core/juce_core.h>

#include <cstdint>

// The words and numbers of the Quarn surface: seeds as the seed field holds them, the generation
// status, the Sanity-to-Chaos captions, variant labels, Keep That requests and moment texts. Pure
// functions, called on the message thread by the editor's Quarn and source actions.
namespace QuarnSurfaceText
{
// The seed field's text read as the C runtime's strtoll reads it (leading digits; no digits gives 0),
// truncated to its low 32 bits.
uint32_t parseSeed (const juce::String& text);

// The DAILY seed of a local calendar date written "%Y-%m-%d".
uint32_t dailySeed (const juce::String& localDate);
// The local calendar date of a moment, "%Y-%m-%d".
juce::String localDate (juce::Time time);

// The personality name the status line shows: AUTO and ??? resolved by the seed as the generator
// resolves them; others as requested.
juce::String shownPersonalityName (int personality, uint32_t seed);

// " / SOURCE-AWARE <family>", " / BLIND FALLBACK (LOW CONFIDENCE)" or empty, for the requested
// personality and the source analysis.
juce::String sourceNote (int requestedPersonality, const SourceAnalysis& analysis);

juce::String generationStatus (bool daily, const juce::String& personalityName, const juce::String& note, bool instant);

// The Sanity-to-Chaos value label, slider tooltip and accessible title at slider value v.
struct SanityChaosCaptions
{
    juce::String label, tooltip, title;
};
SanityChaosCaptions sanityChaosCaptions (bool enhance, int value);

// "A", or "A / <name>" when the variant carries a name.
juce::String variantLabel (int index, const juce::String& name);

// Bars of a KEEP THAT request by the capture-length box's item index (-1 when nothing is selected).
int keepThatBars (int captureLengthIndex);
juce::String keepThatLabel (int bars);

// A score 0..1 as a whole percentage, halves rounded to even.
int scorePercent (float score);
juce::String momentItemText (int oneBasedIndex, const RankedMoment& moment);
juce::String momentStatus (const RankedMoment& moment);

// Bars of a capture by the capture-length box's item index, clamped to the five items.
int captureBars (int captureLengthIndex);
} // namespace QuarnSurfaceText
