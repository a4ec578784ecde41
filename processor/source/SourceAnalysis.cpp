/*
 * Guesses what kind of material a source holds by measuring coarse traits and scoring them against
 * six families. analyseSource makes one pass over the mono mix, gathering band energies,
 * transients, block levels, stereo difference and sign changes, and reduces them to traits.
 * classifySourceTraits then ranks the family scores and fills in family, confidence, suggested
 * personality and explanation; it works from the traits alone, so they must be set first. Invalid,
 * cancelled and silent input returns early with only the explanation filled in.
 */
#include "processor/source/SourceAnalysis.h"

#include "creator/quarn/QuarnPersonality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr juce::int64 framesReadInFull = 1000000;
constexpr juce::int64 cancelCheckMask = 4096 - 1; // the flag is read every 4096 analysed frames
constexpr float familyConfidenceThreshold = 0.52f;

// Written so that a NaN (a damaged float file) lands on 0 instead of travelling into the ranking
// and the percentage text.
float clamp01 (float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

// Widened before multiplying, so the products added to the long energy sums carry no float
// rounding.
double squared (float value)
{
    const auto v = static_cast<double> (value);
    return v * v;
}

bool isSet (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

SourceAnalysis unanalysed (const char* explanation)
{
    SourceAnalysis result;
    result.explanation = explanation;
    return result;
}
} // namespace

// A triangle: 1 at centre, falling in a straight line to 0 at width away on either side. closeness
// (0.21, 0.42, 0.42) is 0.5. The width must not be zero.
float closeness (float value, float centre, float width)
{
    return clamp01 (1.0f - std::abs (value - centre) / width);
}

// Divides rounding up, so the frames read never exceed framesReadInFull: 2,500,000 frames give a
// step of 3 and 833,334 frames read.
int sourceAnalysisStep (juce::int64 frameCount)
{
    if (frameCount <= framesReadInFull)
        return 1;

    return static_cast<int> ((frameCount + framesReadInFull - 1) / framesReadInFull);
}

// A quarter of a second in analysed frames (12,000 at 48 kHz), but at least 64, so that a very low
// rate still averages over a usable block.
int sourceAnalysisBlockLength (double analysedRate)
{
    // nearbyint under the default rounding mode sends halves to the even neighbour.
    return static_cast<int> (std::max (64.0, std::nearbyint (analysedRate * 0.25)));
}

juce::String sourceFamilyName (SourceFamily family)
{
    switch (family)
    {
        case SourceFamily::Drums: return "DRUMS";
        case SourceFamily::Bass: return "BASS";
        case SourceFamily::Vocal: return "VOCAL";
        case SourceFamily::Pad: return "PAD";
        case SourceFamily::Guitar: return "GUITAR";
        case SourceFamily::FullMix: return "FULL MIX";
        case SourceFamily::Uncertain:
        default: return "UNCERTAIN";
    }
}

juce::uint32 suggestedPersonalityForFamily (SourceFamily family)
{
    using vortisane::QuarnPersonality;

    const auto personality = [family]
    {
        switch (family)
        {
            case SourceFamily::Drums: return QuarnPersonality::Broken;
            case SourceFamily::Bass: return QuarnPersonality::Machine;
            case SourceFamily::Vocal: return QuarnPersonality::Ghost;
            case SourceFamily::Pad: return QuarnPersonality::Melt;
            case SourceFamily::Guitar: return QuarnPersonality::Glass;
            case SourceFamily::FullMix: return QuarnPersonality::Corrupt;
            case SourceFamily::Uncertain:
            default: return QuarnPersonality::Auto;
        }
    }();

    return static_cast<juce::uint32> (personality);
}

void classifySourceTraits (SourceAnalysis& a)
{
    const float low = a.lowShare, mid = a.midShare, high = a.highShare;
    const float transients = a.transientDensity, variation = a.levelVariation, width = a.stereoWidth;
    const float crest = a.crestFactor;

    // Mostly transient density; the crest part starts at 1.4, about that of a steady sine, and is
    // full at 5.4.
    const float attack = clamp01 (0.15f * clamp01 ((crest - 1.4f) * 0.25f) + 0.85f * transients);
    const float sustain = 1.0f - attack;
    // Highest at an attack of 0.42, gone at 0 and from 0.84 up.
    const float moderate = closeness (attack, 0.42f, 0.42f);
    // Reaches 0 at one sign change in seven analysed frames.
    const float tonal = 1.0f - clamp01 (a.zeroCrossingRate * 7.0f);
    const float spread = std::max ({ low, mid, high }) - std::min ({ low, mid, high });

    // Each family starts from weights that add up to 1 over terms from 0 to 1. The adjustments
    // after that can lift a score above 1, so retuning one family shifts its rank against all the
    // others.
    float drums = 0.52f * attack + 0.20f * high + 0.18f * variation + 0.10f * clamp01 ((crest - 1.5f) * 0.25f);
    if (crest >= 5.0f && transients >= 0.25f)
        drums += 0.22f;

    float bass = 0.17f * (1.0f - high) + 0.58f * low + 0.15f * sustain + 0.10f * tonal;
    bass *= 1.0f - 0.35f * width;

    float vocal = 0.43f * mid + 0.18f * (1.0f - width) + 0.19f * moderate + 0.12f * tonal + 0.08f * closeness (variation, 0.45f, 0.45f);
    vocal *= 1.0f - 0.25f * variation;
    if (mid >= 0.5f && variation >= 0.25f && variation <= 0.75f && width < 0.2f && crest < 3.0f)
        vocal += 0.24f;

    float pad = 0.20f * (1.0f - variation) + 0.37f * sustain + 0.18f * width + 0.16f * mid + 0.09f * clamp01 ((2.8f - crest) / 1.8f);
    if (width >= 0.75f && transients < 0.65f && variation < 0.35f)
        pad += 0.24f;

    float guitar = 0.23f * high + 0.34f * mid + 0.20f * moderate + 0.13f * (1.0f - width) + 0.10f * tonal;
    guitar += 0.18f * variation;
    if (mid >= 0.45f && variation >= 0.75f && width < 0.2f)
        guitar += 0.16f;

    float fullMix = 0.22f * width + 0.38f * (1.0f - spread) + 0.20f * moderate + 0.20f * variation;
    // A product, so it counts only when width, low end and moderate attack are present together.
    fullMix += 0.55f * width * low * moderate;
    if (width >= 0.35f && low >= 0.45f && transients >= 0.2f)
        fullMix += 0.3f;

    std::array<std::pair<SourceFamily, float>, 6> ranked { { { SourceFamily::Drums, drums },
                                                             { SourceFamily::Bass, bass },
                                                             { SourceFamily::Vocal, vocal },
                                                             { SourceFamily::Pad, pad },
                                                             { SourceFamily::Guitar, guitar },
                                                             { SourceFamily::FullMix, fullMix } } };

    // Stable, so that equal scores keep the lower family first.
    std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& x, const auto& y) { return x.second > y.second; });

    const float best = ranked[0].second, second = ranked[1].second;
    // Both the lead over the runner-up and the score itself count. Scores of 0.70 and 0.60 give
    // 0.18 + 0.42 + 0.0875 = 0.6875, shown as 69%. A tie at 0.60 gives 0.4725 and stays uncertain,
    // while a tie above about 0.74 passes and goes to the lower family.
    a.confidence = clamp01 ((best - second) * 1.8f + 0.42f + (best - 0.45f) * 0.35f);

    const bool certain = a.confidence >= familyConfidenceThreshold;
    a.family = certain ? ranked[0].first : SourceFamily::Uncertain;
    a.suggestedPersonality = suggestedPersonalityForFamily (a.family);

    // nearbyint: a confidence of exactly x.5 % goes to the even percentage.
    const auto percent = static_cast<int> (std::nearbyint (static_cast<double> (a.confidence) * 100.0));

    if (! certain)
    {
        a.explanation = "Traits overlap multiple source families at " + juce::String (percent)
                + "% confidence; deterministic blind AUTO remains active.";
        return;
    }

    // The reasons name whichever traits are prominent, by thresholds of their own, not the terms
    // that decided the family. Strong transients and a sustained envelope exclude each other,
    // since sustain is 1 - attack.
    juce::StringArray reasons;
    if (low >= 0.45f)
        reasons.add ("low-frequency weight");
    if (mid >= 0.45f)
        reasons.add ("midrange focus");
    if (high >= 0.3f)
        reasons.add ("high-frequency detail");
    if (attack >= 0.55f)
        reasons.add ("strong transients");
    if (sustain >= 0.65f)
        reasons.add ("sustained envelope");
    if (width >= 0.22f)
        reasons.add ("stereo breadth");
    if (reasons.isEmpty())
        reasons.add ("balanced spectral and dynamic traits");

    a.explanation = sourceFamilyName (a.family) + " / " + juce::String (percent) + "% confidence from " + reasons.joinIntoString (", ")
            + ".";
}

SourceAnalysis analyseSource (const juce::AudioBuffer<float>& samples, double sampleRate, const std::atomic<bool>* cancel)
{
    const int channels = samples.getNumChannels();
    const int frames = samples.getNumSamples();

    // Written as a negated comparison so that a NaN rate is refused too.
    if (channels <= 0 || frames <= 0 || ! (sampleRate > 0.0))
        return unanalysed ("No valid source audio was available; deterministic blind AUTO remains active.");

    // Long sources are read every step-th frame, without filtering: the traits are coarse and the
    // pass must stay bounded whatever the length.
    const int step = sourceAnalysisStep (frames);
    // Filters and blocks are set from this rate, not the file's; otherwise their cutoffs and
    // durations would shift with the step.
    const double analysedRate = sampleRate / step;
    const double twoPi = juce::MathConstants<double>::twoPi;
    // One-pole smoothing factors for 180 Hz and 2200 Hz. The exponential keeps them between 0 and
    // 1, so the filters stay stable at any rate; 180 Hz at 48 kHz gives about 0.023.
    const auto lowCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 180.0 / analysedRate));
    const auto midCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 2200.0 / analysedRate));
    const int blockLength = sourceAnalysisBlockLength (analysedRate);
    const auto channelCount = static_cast<float> (channels);
    const float* const* data = samples.getArrayOfReadPointers();

    float low = 0.0f, lowMid = 0.0f, envelope = 0.0f, transientSum = 0.0f, previous = 0.0f, peak = 0.0f;
    double sideEnergy = 0.0, totalEnergy = 0.0, lowEnergy = 0.0, midEnergy = 0.0, highEnergy = 0.0;
    double blockEnergy = 0.0;
    int blockCount = 0;
    juce::int64 crossings = 0, analysed = 0;

    std::vector<double> blockLevels;
    blockLevels.reserve (128);

    for (juce::int64 frame = 0; frame < frames; frame += step)
    {
        if ((analysed & cancelCheckMask) == 0 && isSet (cancel))
            return unanalysed ("Source analysis was cancelled; deterministic blind AUTO remains active.");

        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sum += data[channel][frame];

        const float x = sum / channelCount;

        // Only the first two channels count towards width; a mono source leaves this at zero.
        if (channels >= 2)
            sideEnergy += squared ((data[0][frame] - data[1][frame]) * 0.5f);

        // The two low-passes split x into low, lowMid - low and x - lowMid, which add up to x
        // again.
        low += (x - low) * lowCoefficient;
        lowMid += (x - lowMid) * midCoefficient;

        const float magnitude = std::abs (x);
        // The envelope closes 1/400 of the gap per analysed frame, and only what rises above 1.65
        // times it counts. A steady sine peaks at about 1.57 times its mean magnitude, so it adds
        // next to nothing once the envelope has settled.
        envelope += (magnitude - envelope) * 0.0025f;
        transientSum += std::max (magnitude - 1.65f * envelope, 0.0f);

        const double energy = squared (x);
        totalEnergy += energy;
        lowEnergy += squared (low);
        midEnergy += squared (lowMid - low);
        highEnergy += squared (x - lowMid);

        // The minimum difference keeps tiny wobbles around zero from counting as crossings.
        if ((x >= 0.0f) != (previous >= 0.0f) && std::abs (x - previous) > 0.00001f)
            ++crossings;

        previous = x;

        blockEnergy += energy;
        if (++blockCount == blockLength)
        {
            blockLevels.push_back (std::sqrt (blockEnergy / blockCount));
            blockEnergy = 0.0;
            blockCount = 0;
        }

        peak = std::max (peak, magnitude);
        ++analysed;
    }

    // Returning here also guarantees a nonzero frame count for the divisions below.
    if (analysed == 0 || totalEnergy <= 1.0e-12)
        return unanalysed ("The source is effectively silent; deterministic blind AUTO remains active.");

    // The unfinished block is averaged over its own length. A source shorter than one block still
    // gets a level this way, so the means below never divide by zero.
    if (blockCount > 0)
        blockLevels.push_back (std::sqrt (blockEnergy / blockCount));

    const auto n = static_cast<double> (analysed);
    const double rms = std::sqrt (totalEnergy / n);

    double blockMean = 0.0;
    for (auto level : blockLevels)
        blockMean += level;
    blockMean /= static_cast<double> (blockLevels.size());

    double blockVariance = 0.0;
    for (auto level : blockLevels)
        blockVariance += (level - blockMean) * (level - blockMean);
    blockVariance /= static_cast<double> (blockLevels.size());

    SourceAnalysis result;
    // The three energies need not add up to totalEnergy, as the filtered bands overlap, so the
    // shares are taken of their own sum.
    const double bandEnergy = midEnergy + lowEnergy + highEnergy + 1.0e-12;
    result.lowShare = static_cast<float> (lowEnergy / bandEnergy);
    result.midShare = static_cast<float> (midEnergy / bandEnergy);
    result.highShare = static_cast<float> (highEnergy / bandEnergy);
    // The floor under rms keeps a very quiet source from inflating the ratio. A mean excess of
    // 0.01 at an rms of 0.1 gives 0.1 * 7 = 0.7.
    result.transientDensity = clamp01 (static_cast<float> ((transientSum / n) / std::max (rms, 0.002) * 7.0));
    result.levelVariation = clamp01 (static_cast<float> (std::sqrt (blockVariance) / std::max (blockMean, 0.003) * 1.8));
    // Side level against mono level: identical channels give 0, and a side as strong as the mono
    // mix gives 1.
    result.stereoWidth = clamp01 (static_cast<float> (std::sqrt (sideEnergy / (totalEnergy + 1.0e-12))));
    result.crestFactor = static_cast<float> (peak / std::max (rms, 0.00001));
    result.zeroCrossingRate = static_cast<float> (static_cast<double> (crossings) / n);
    result.analysedFrames = analysed;
    // Each analysed frame stands for step source frames, so this can pass the true length by up to
    // step - 1 frames: 1,000,001 frames at step 2 count as 1,000,002.
    result.analysedSeconds = n * step / sampleRate;

    classifySourceTraits (result);
    return result;
}
