/*
 * Turns a header's frame count, rate and channel count into a memory cost and a verdict, by
 * arithmetic alone. The checks run from unusable numbers through overflow and hard limits to the
 * warning, and the first that applies returns. Each later step relies on the earlier ones having
 * passed.
 */
#include "processor/source/DecodedSourceBudget.h"

#include "core/ContentHash.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int64_t maximumFrames = 2147483647;
constexpr double maximumSeconds = 7200.0;
constexpr int64_t maximumDecodedBytes = 536870912;
constexpr double warningSeconds = 600.0;
constexpr int64_t warningDecodedBytes = 268435456;

// One decimal place, so 630 seconds reads "10.5".
juce::String minutesText (double seconds)
{
    return juce::String (seconds / 60.0, 1);
}
} // namespace

DecodeEstimate estimateDecodedSource (int64_t frames, double sampleRate, int64_t channels)
{
    // Starts out as refuse, so the early returns below only need to set a message.
    DecodeEstimate estimate;

    // NaN compares false with everything, so the rate needs the isfinite test as well as the sign
    // test.
    if (frames <= 0 || ! std::isfinite (sampleRate) || sampleRate <= 0.0 || channels <= 0)
    {
        estimate.message = "The audio header does not contain a valid duration, rate, or channel count.";
        return estimate;
    }

    // Anything beyond stereo is folded down to two channels while decoding.
    estimate.channels = static_cast<int> (juce::jmin (channels, int64_t { 2 }));
    estimate.durationSeconds = static_cast<double> (frames) / sampleRate;

    // Keeps peakJobBytes, the largest figure computed below, inside a signed 64-bit value.
    constexpr auto largestDecodedBytes = std::numeric_limits<int64_t>::max() - decodeJobOverheadBytes;

    // Dividing the limit avoids the multiplication that could itself overflow; the divisor is 4
    // for mono or 8 for stereo.
    if (frames > largestDecodedBytes / (static_cast<int64_t> (estimate.channels) * 4))
    {
        estimate.message = "The decoded-memory estimate overflowed the supported range.";
        return estimate;
    }

    estimate.decodedBytes = frames * estimate.channels * 4;
    estimate.peakJobBytes = estimate.decodedBytes + decodeJobOverheadBytes;

    // Stereo at 48 kHz takes 8 bytes a frame, so the byte limit is reached at 67,108,864 frames,
    // about 23.3 minutes. A source exactly at a limit still passes.
    if (frames > maximumFrames || estimate.durationSeconds > maximumSeconds || estimate.decodedBytes > maximumDecodedBytes)
    {
        estimate.message = "The source would decode to " + formatMegabytes (estimate.decodedBytes) + " for "
                + minutesText (estimate.durationSeconds) + " minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit.";
        return estimate;
    }

    // Reaching a threshold exactly already warns: stereo at 48 kHz gets there by duration, at 96
    // kHz by size after about 350 seconds.
    if (estimate.durationSeconds >= warningSeconds || estimate.decodedBytes >= warningDecodedBytes)
    {
        estimate.verdict = DecodeEstimate::acceptWithWarning;
        estimate.message = "This source will decode to approximately " + formatMegabytes (estimate.decodedBytes)
                + " with a bounded peak job estimate of " + formatMegabytes (estimate.peakJobBytes) + " and remain in memory ("
                + minutesText (estimate.durationSeconds) + " minutes).";
        return estimate;
    }

    estimate.verdict = DecodeEstimate::accept;
    estimate.message = "Decoded-memory estimate: " + formatMegabytes (estimate.decodedBytes)
            + "; bounded peak job estimate: " + formatMegabytes (estimate.peakJobBytes) + ".";
    return estimate;
}
