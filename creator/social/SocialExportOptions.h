#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace vortisane
{
// What the user chose for one social result package. Copied by value into the export job.
struct SocialExportOptions
{
    juce::String title;       // headline of cover and preview; empty means the product name
    juce::String creator;     // artist or creator text
    juce::String personality; // Quarn personality name of the sound
    juce::String dna;         // DNA text of the sound
    int aspect = 0;           // 0 portrait 9:16, 1 square 1:1, 2 landscape 16:9
    int duration = 0;         // 0 fifteen seconds, 1 thirty seconds, 2 the whole audio
    int background = 0;       // 0 "Quarn Rings", 1 "Spectral Flux", 2 "Vector Bloom"
    double sourceRangeStart = 0.0;
    double sourceRangeEnd = 1.0;
    bool sourceRangeLoopEnabled = true;
    bool effectedOnly = false; // true: effected result only; false: Before followed by After

    // The typeface the cover's text is drawn with, private to this export (see makeCoverTypeface in
    // SocialCover.h). Null: the shared system typeface, for callers that draw on the message thread.
    juce::Typeface::Ptr coverTypeface;
};
} // namespace vortisane
