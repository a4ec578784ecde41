/*
 * Judges a source by its header figures alone: rejects unusable ones, works out the decoded size
 * at four bytes per sample, and then refuses, warns or accepts. The verdict starts as refuse, so
 * the early returns need not set it.
 */
#include "processor/DecodedSourceBudget.h"

#include "creator/ContentHash.h"

#include <cmath>

DecodeEstimate estimateDecodedSource (int64_t frames, double sampleRate, int64_t channels)
{
    DecodeEstimate estimate;

    if (frames <= 0 || ! std::isfinite (sampleRate) || sampleRate <= 0.0 || channels <= 0)
    {
        estimate.message = "The audio header does not contain a valid duration, rate, or channel count.";
        return estimate;
    }

    estimate.channels = (int) juce::jmin<int64_t> (channels, 2);
    estimate.durationSeconds = (double) frames / sampleRate;

    // Keeps decodedBytes + 2 MiB of job overhead inside the signed 64-bit range.
    constexpr int64_t largestDividend = 9'223'372'036'852'678'655;

    // Dividing the limit keeps the test itself from overflowing; once it passes, the products
    // below fit.
    if (frames > largestDividend / ((int64_t) estimate.channels * 4))
    {
        estimate.message = "The decoded-memory estimate overflowed the supported range.";
        return estimate;
    }

    estimate.decodedBytes = frames * estimate.channels * 4;
    estimate.peakJobBytes = estimate.decodedBytes + 2'097'152;

    const auto minutes = juce::String (estimate.durationSeconds / 60.0, 1);

    // Each limit refuses alone, and a value equal to it still passes. Stereo at 48 kHz takes
    // 384,000 bytes a second, so it meets the memory limit after about 23 minutes, long before two
    // hours.
    if (frames > 2'147'483'647 || estimate.durationSeconds > 7200.0 || estimate.decodedBytes > 536'870'912)
    {
        estimate.message = "The source would decode to " + formatMegabytes (estimate.decodedBytes) + " for " + minutes
                           + " minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit.";
        return estimate;
    }

    // Either half of the memory limit or ten minutes is enough for the warning.
    if (estimate.durationSeconds >= 600.0 || estimate.decodedBytes >= 268'435'456)
    {
        estimate.verdict = 1;
        estimate.message = "This source will decode to approximately " + formatMegabytes (estimate.decodedBytes)
                           + " with a bounded peak job estimate of " + formatMegabytes (estimate.peakJobBytes)
                           + " and remain in memory (" + minutes + " minutes).";
        return estimate;
    }

    estimate.verdict = 0;
    estimate.message = "Decoded-memory estimate: " + formatMegabytes (estimate.decodedBytes)
                       + "; bounded peak job estimate: " + formatMegabytes (estimate.peakJobBytes) + ".";
    return estimate;
}
