/*
 * Turns audio, sample rate and options into a teaser length, a storage estimate and the cut audio
 * itself. The profile is the single gate: it leaves the duration at 0 when the input is refused,
 * and fitAudioToSocialDuration builds on it, so the cut cannot disagree with the length that was
 * announced. Fixed lengths need enough audio in each part, while duration 2 takes the input whole.
 */
#include "creator/social/SocialExportProfile.h"

#include <cmath>
#include <limits>

namespace
{
constexpr double minimumSampleRate = 8000.0;
// The largest count an int can hold, because AudioBuffer lengths are ints.
constexpr double largestSampleCount = 2147483647.0;

// The encoder's bitrate budget (24 Mbit/s) in bytes per second, and the working room per file.
constexpr double videoBytesPerSecond = 24.0 * 1048576.0 * 0.125;
constexpr int64_t workingBytesPerFile = 8388608;

// The finite check comes first because infinity would pass the minimum rate.
bool usableInput (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return std::isfinite (sampleRate) && sampleRate >= minimumSampleRate && audio.getNumChannels() >= 1 && audio.getNumSamples() >= 1;
}

const char* aspectName (int aspect)
{
    return aspect == 1 ? "1:1" : aspect == 2 ? "16:9" : "9:16";
}

const char* visualNameOf (int background)
{
    return background == 1 ? "Spectral Flux" : background == 2 ? "Vector Bloom" : "Quarn Rings";
}

// The teaser length for the options, or 0 when the input cannot give it.
double teaserSeconds (const juce::AudioBuffer<float>& audio, double sampleRate, const vortisane::SocialExportOptions& options)
{
    const double inputSeconds = audio.getNumSamples() / sampleRate;

    if (options.duration == 2)
        return inputSeconds;

    // A duration that is neither of the fixed lengths nor FULL cannot be exported.
    if (options.duration != 0 && options.duration != 1)
        return 0.0;

    const double required = options.duration == 0 ? 15.0 : 30.0;
    // Before and After share the input equally, and each part must reach the chosen length by
    // itself: 40 s of both gives 20 s per part, enough for fifteen seconds but not for thirty.
    const double perPart = inputSeconds / (options.effectedOnly ? 1.0 : 2.0);
    return std::isfinite (perPart) && perPart >= required ? required : 0.0;
}
} // namespace

namespace vortisane
{
std::pair<int, int> socialPictureSize (int aspect) noexcept
{
    if (aspect == 1)
        return { 1080, 1080 };

    if (aspect == 2)
        return { 1920, 1080 };

    return { 1080, 1920 };
}

SocialExportProfile makeSocialExportProfile (const juce::AudioBuffer<float>& audio, double sampleRate, const SocialExportOptions& options)
{
    SocialExportProfile profile;
    std::tie (profile.width, profile.height) = socialPictureSize (options.aspect);

    if (! usableInput (audio, sampleRate))
        return profile;

    const double seconds = teaserSeconds (audio, sampleRate, options);
    const double samples = seconds * sampleRate;

    // The negated comparison also refuses a NaN length. Returning here keeps the picture size but
    // leaves the duration at 0, which callers read as a refusal.
    if (! (seconds > 0.0) || ! std::isfinite (samples) || samples > largestSampleCount)
        return profile;

    const int64_t channels = juce::jmax (1, audio.getNumChannels());
    const auto pictureBytes = (int64_t) profile.width * profile.height;
    const auto audioBytes = (int64_t) std::ceil (samples) * channels * 3;

    profile.durationSeconds = seconds;
    // Audio counts 3 bytes per sample. Fifteen seconds of 48000 Hz stereo in portrait gives
    // 47185920 for video plus 4 x 14782208, together 106314752 bytes.
    profile.predictedTemporaryBytes = (int64_t) std::ceil (seconds * videoBytesPerSecond)
            + 4 * (pictureBytes + audioBytes + workingBytesPerFile);
    profile.visualName = visualNameOf (options.background);
    profile.description = juce::String (aspectName (options.aspect)) + " / " + profile.visualName + " / " + juce::String (seconds, 1)
            + " s";
    return profile;
}

juce::AudioBuffer<float> fitAudioToSocialDuration (const juce::AudioBuffer<float>& audio, double sampleRate,
                                                   const SocialExportOptions& options)
{
    const auto profile = makeSocialExportProfile (audio, sampleRate, options);
    const double target = profile.durationSeconds * sampleRate;

    // A refused profile has duration 0 and ends here, as does a NaN rate, whose product is not
    // finite.
    if (! std::isfinite (target) || target < 1.0 || target > largestSampleCount)
        return {};

    // Rounding absorbs the error of dividing by the rate and multiplying back, so a whole-length
    // export finds c equal to n and returns the input uncut.
    const int64_t c = std::llround (target);
    const int64_t n = audio.getNumSamples();

    if (c == n)
        return audio;

    const int64_t parts = options.effectedOnly ? 1 : 2;

    if (n < parts)
        return {};

    juce::AudioBuffer<float> teaser (audio.getNumChannels(), (int) c);
    // A new AudioBuffer holds undefined samples, and a cleared input is skipped in the loop below,
    // so the silence must come from here.
    teaser.clear();

    for (int64_t f = 0; f < parts; ++f)
    {
        // Each start is computed from the whole length, so odd lengths leave no gap: c = 5 splits
        // into 2 and 3. For fifteen seconds out of 40 at 48000 Hz, part 1 copies 360000 samples
        // from 960000 to 360000.
        const auto destinationStart = f * c / parts;
        const auto sourceStart = f * n / parts;
        // Never reads past the input: the profile only allows teasers its parts can fill.
        const auto length = juce::jmin ((f + 1) * c / parts - destinationStart, n - sourceStart);

        if (length <= 0 || audio.hasBeenCleared())
            continue;

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            teaser.copyFrom (channel, (int) destinationStart, audio, channel, (int) sourceStart, (int) length);
    }

    return teaser;
}
} // namespace vortisane
