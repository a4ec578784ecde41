/*
 * Turns a set of measured figures into observations and recommendations, without changing any
 * setting. runSetupAdvisor() first fills in the free space and encoder state if optional checks
 * are wanted, then fingerprints the completed request, and only then writes its advice. The cancel
 * flag is polled between stages, so a cancelled run returns what it had gathered, marked as
 * cancelled. The helpers saturate instead of overflowing and format numbers without the locale,
 * which keeps fingerprints and texts the same under any regional setting.
 */
#include "app/advisor/SetupAdvisor.h"

#include "core/ContentHash.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace vortisane
{
namespace
{
constexpr int64_t mebibyte = 1048576;
constexpr int64_t fourGibibytes = 4294967296LL;
// The source limits are 256 MiB for a warning and 512 MiB for rejection.
constexpr int64_t softSourceBytes = 268435456LL;
constexpr int64_t hardSourceBytes = 536870912LL;
// The margin of 32 MiB is part of the predicted output size; the headroom of 128 MiB is added only
// when that size is compared with the free space.
constexpr int64_t outputMarginBytes = 33554432LL;
constexpr int64_t destinationHeadroomBytes = 134217728LL;
constexpr int64_t staleToleranceBytes = 4096;

constexpr const char* cancelledSummary = "Advisor cancelled; no settings were changed.";

// Requests come from the editor, but the analysis must not depend on that: a NaN or a value past the
// 64-bit range would make the conversion undefined, so both saturate.
int64_t toInt64Saturated (double value) noexcept
{
    if (std::isnan (value))
        return 0;

    // As a double this literal rounds up to 2^63, the first value that no longer fits, so the
    // comparison must include equality.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();

    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();

    return static_cast<int64_t> (value);
}

int64_t addSaturated (int64_t a, int64_t b) noexcept
{
    int64_t sum = 0;

    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow (a, b, &sum))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();

    return sum;
}

bool differsByMoreThan (int64_t a, int64_t b, int64_t tolerance) noexcept
{
    int64_t difference = 0;

    // A difference too large for 64 bits is certainly larger than the tolerance.
    if (__builtin_sub_overflow (a, b, &difference))
        return true;

    return difference > tolerance || difference < -tolerance;
}

// Locale-independent text of a double; the fallback stands for a value to_chars cannot write.
template <size_t capacity>
juce::String charsText (double value, std::chars_format format, int precision, const char* fallback)
{
    std::array<char, capacity> buffer {};
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value, format, precision);

    if (result.ec != std::errc())
        return fallback;

    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return juce::String (buffer.data(), static_cast<size_t> (result.ptr - buffer.data()));
}

juce::String formatFixed1 (double value)
{
    // A fixed-notation double can take over 300 digits before the point.
    return charsText<400> (value, std::chars_format::fixed, 1, "0.0");
}

juce::String megabytes (int64_t bytes)
{
    // Whole mebibytes, rounded towards zero: 63504000 bytes show as 60.
    return juce::String (bytes / mebibyte);
}

// Either limit alone decides, and the stricter policy is tested first. Ten minutes of 48 kHz
// stereo at four bytes a sample is 230400000 bytes, below the soft limit, yet gives 2 through its
// duration. Exactly 7200 seconds or exactly 512 MiB is still 2, not 3.
int sourcePolicyFor (double durationSeconds, int64_t decodedBytes) noexcept
{
    if (durationSeconds > 7200.0 || decodedBytes > hardSourceBytes)
        return 3;

    if (durationSeconds >= 600.0 || decodedBytes >= softSourceBytes)
        return 2;

    return 1;
}

bool isCancelled (const std::atomic<bool>* cancelFlag) noexcept
{
    return cancelFlag != nullptr && cancelFlag->load();
}

void markCancelled (SetupAdvisorReport& report)
{
    report.cancelled = true;
    report.summary = cancelledSummary;
}
} // namespace

juce::String formatGeneral6 (double value)
{
    // Six significant digits: 44100 stays 44100, while 1234567 becomes 1.23457e+06. Values that
    // differ only beyond the sixth digit therefore give the same fingerprint.
    return charsText<64> (value, std::chars_format::general, 6, "0");
}

juce::String hashUtf8Hex (const juce::String& text)
{
    auto hash = contentHashOffsetBasis;
    const auto* utf8 = text.toRawUTF8();
    hashBytesFnv64 (hash, utf8, static_cast<int32_t> (text.getNumBytesAsUTF8()));
    return hex16 (hash);
}

juce::String computeRequestFingerprint (const SetupAdvisorRequest& r)
{
    const auto flag = [] (bool b) { return juce::String (b ? "1" : "0"); };

    // Order and separator are part of the fingerprint, so adding or moving a field changes it for
    // every request. The destination folder is left out; only its free space counts.
    juce::StringArray fields { r.version,
                               flag (r.standalone),
                               formatGeneral6 (r.sampleRate),
                               juce::String (r.blockSize),
                               juce::String (r.instanceCount),
                               juce::String (r.certifiedInstanceCeiling),
                               juce::String (r.logicalCpuCount),
                               juce::String (r.physicalMemoryBytes),
                               formatGeneral6 (static_cast<double> (r.displayScale)),
                               juce::String (r.selectedVisualTier),
                               juce::String (r.lateFrameCount),
                               flag (r.hasSource),
                               formatGeneral6 (r.sourceDurationSeconds),
                               formatGeneral6 (r.sourceSampleRate),
                               juce::String (r.sourceChannels),
                               juce::String (r.sourceDecodedBytes),
                               juce::String (r.encoderAvailable),
                               juce::String (r.captureBars),
                               formatGeneral6 (r.tempo),
                               juce::String (r.socialAspect),
                               juce::String (r.socialDuration),
                               juce::String (r.socialBackground),
                               juce::String (r.destinationFreeBytes),
                               flag (r.runOptionalChecks) };

    return hashUtf8Hex (fields.joinIntoString ("|"));
}

int64_t predictOutputBytes (const SetupAdvisorRequest& r)
{
    const auto videoSeconds = r.socialDuration == 0 ? 15.0 : r.socialDuration == 1 ? 30.0 : 180.0;
    const auto bars = static_cast<double> (juce::jlimit (1, 16, r.captureBars));
    // std::max would pass a NaN tempo straight through.
    const auto tempo = std::isnan (r.tempo) || r.tempo < 20.0 ? 20.0 : r.tempo;
    // Four beats a bar plus four seconds: 8 bars at tempo 120 give 16 + 4 = 20 seconds. The tempo
    // floor of 20 also keeps the division away from zero.
    const auto captureSeconds = bars * 4.0 * 60.0 / tempo + 4.0;
    // The shorter of the two lengths wins: with that 20-second capture, a 30-second choice gives
    // 20 and a 15-second choice gives 15.
    const auto clipSeconds = juce::jlimit (1.0 / 30.0, 180.0, std::min (videoSeconds, captureSeconds));

    // One uncompressed frame at four bytes a pixel; the first two shapes come to 8294400 and
    // 4665600 bytes.
    const int64_t frameBytes = r.socialAspect == 0 ? 1080LL * 1920 * 4 : r.socialAspect == 1 ? 1080LL * 1080 * 4 : 1920LL * 1080 * 4;
    // This is 3145728 bytes for each second of the clip, so 20 seconds need 62914560.
    const auto videoBytes = toInt64Saturated (std::ceil (clipSeconds * 24.0 * 1024.0 * 1024.0 * 0.125));
    const auto sampleRate = std::isnan (r.sampleRate) || r.sampleRate < 8000.0 ? 8000.0 : r.sampleRate;
    // Audio is counted for the whole capture even when the clip is shorter: 48000 Hz for 20
    // seconds gives 11520000 bytes.
    const auto audioBytes = toInt64Saturated (std::ceil (sampleRate * captureSeconds * 2.0 * 6.0));

    // With the 1080 by 1920 frame, the example adds up to 116283392 bytes including the margin.
    return addSaturated (addSaturated (addSaturated (frameBytes, videoBytes), audioBytes), outputMarginBytes);
}

// The request is taken by value because the run writes its own measurements into it; the caller's
// copy keeps its unknown values.
SetupAdvisorReport runSetupAdvisor (SetupAdvisorRequest request, const std::atomic<bool>* cancelFlag)
{
    SetupAdvisorReport report;
    report.instanceCount = request.instanceCount;
    report.certifiedInstanceCeiling = std::max (1, request.certifiedInstanceCeiling);
    report.sourceDecodedBytes = request.sourceDecodedBytes;

    if (isCancelled (cancelFlag))
    {
        markCancelled (report);
        return report;
    }

    // A negative figure means unknown, and only then is the volume asked. The result is held at 0
    // or more, so a measured value cannot be mistaken for unknown later.
    if (request.runOptionalChecks && request.destinationFreeBytes < 0 && request.destinationDirectory != juce::File())
        request.destinationFreeBytes = std::max<int64_t> (0, request.destinationDirectory.getBytesFreeOnVolume());

    report.destinationFreeBytes = request.destinationFreeBytes;

    if (request.runOptionalChecks)
    {
        // The probe does not see the cancel flag, so a cancellation during it takes effect only at
        // the next poll.
        report.encoderAvailable = probeEncoderAvailable (request.encoderAvailable);
        request.encoderAvailable = report.encoderAvailable ? 1 : 0;
    }

    // Must follow the measurements above, so that the fingerprint covers the free space and
    // encoder state the advice rests on.
    report.fingerprint = computeRequestFingerprint (request);

    if (isCancelled (cancelFlag))
    {
        markCancelled (report);
        return report;
    }

    report.observations.add ("Audio configuration: " + formatGeneral6 (request.sampleRate) + " Hz / " + juce::String (request.blockSize)
                             + " samples.");
    report.observations.add ("Local hardware: " + juce::String (request.logicalCpuCount) + " logical CPU(s) / "
                             + megabytes (request.physicalMemoryBytes) + " MB memory.");

    // Zero or less is treated as an unknown amount and brings no advice.
    if (request.physicalMemoryBytes > 0 && request.physicalMemoryBytes < fourGibibytes)
        report.recommendations.add ("Available physical memory is limited; keep one creator job and use short in-memory sources.");

    if (request.instanceCount < 0)
    {
        report.observations.add ("Process instance count is unavailable inside this host.");
    }
    else
    {
        report.observations.add ("Observed process instances: " + juce::String (request.instanceCount) + " / certified ceiling "
                                 + juce::String (report.certifiedInstanceCeiling) + ".");

        if (request.instanceCount > report.certifiedInstanceCeiling)
            report.recommendations.add ("Reduce simultaneous instances to the certified ceiling before critical playback.");
    }

    report.recommendedVisualTier = 0;

    if (request.displayScale >= 1.75f || request.lateFrameCount > 2)
        report.recommendations.add ("Use AUTO visual quality so rendering can fall back to the measured lower tiers.");
    else
        report.recommendations.add ("AUTO visual quality retains measured adaptive rendering without changing DSP.");

    // The recommended tier is fixed at 0 above, so any other selection counts as a change.
    report.visualChangeRecommended = request.selectedVisualTier != 0;

    if (! request.runOptionalChecks)
    {
        report.observations.add ("Optional source, dependency, and capture/export checks were skipped.");
        report.completed = true;
        report.summary = "Baseline setup check completed; optional checks were skipped.";
        return report;
    }

    if (request.hasSource)
    {
        const auto channels = static_cast<double> (juce::jlimit (1, 2, request.sourceChannels));
        // Four bytes a sample with at most two channels: 180 seconds at 44100 Hz stereo give
        // 63504000. A source with more channels is estimated as stereo, though the observation
        // shows its real count.
        const auto estimate = toInt64Saturated (std::ceil (request.sourceSampleRate * request.sourceDurationSeconds * channels * 4.0));
        const auto stated = report.sourceDecodedBytes > 0;

        if (! stated)
            report.sourceDecodedBytes = estimate;

        report.sourcePolicy = sourcePolicyFor (request.sourceDurationSeconds, report.sourceDecodedBytes);
        report.observations.add ("Source: " + formatFixed1 (request.sourceDurationSeconds / 60.0) + " min / "
                                 + formatGeneral6 (request.sourceSampleRate) + " Hz / " + juce::String (request.sourceChannels)
                                 + " channel(s) / " + megabytes (report.sourceDecodedBytes) + " MB decoded.");

        // Only a stated size is compared, since an estimate would be compared with itself. A gap
        // of exactly 4096 bytes is still accepted.
        if (stated && differsByMoreThan (report.sourceDecodedBytes, estimate, staleToleranceBytes))
            report.recommendations.add ("Refresh source preflight because the reported decoded-memory estimate is stale.");

        if (report.sourcePolicy == 2)
            report.recommendations.add ("Confirm the bounded in-memory source warning before replacing the current source.");
        else if (report.sourcePolicy == 3)
            report.recommendations.add ("Use a shorter or lower-rate source within the established 512 MB / 2 hour limit.");
    }
    else
    {
        report.sourcePolicy = 0;
        report.observations.add ("No source is loaded; source memory checks are inactive.");
    }

    report.predictedOutputBytes = predictOutputBytes (request);

    if (! report.encoderAvailable)
    {
        report.outputProfile = 0;
        report.recommendations.add ("FFmpeg was not found; use WAV export until the optional encoder is available.");
    }
    else if (report.destinationFreeBytes < 0
             || report.destinationFreeBytes >= addSaturated (report.predictedOutputBytes, destinationHeadroomBytes))
    {
        // Unknown free space counts as enough. In the example of predictOutputBytes(), a known
        // figure must reach 116283392 + 134217728 = 250501120 bytes.
        report.outputProfile = 2;
    }
    else
    {
        report.outputProfile = 1;
        report.recommendations.add ("Destination space is tight; use a 15-second compact video profile or choose another volume.");
    }

    report.recommendedJobConcurrency = 1;
    report.recommendations.add ("Keep creator-job concurrency at one to preserve bounded memory and deterministic publication.");

    // The last poll: a flag raised after it no longer stops the report from being marked
    // completed.
    if (isCancelled (cancelFlag))
    {
        markCancelled (report);
        return report;
    }

    report.completed = true;
    report.summary = "Local checks completed with measured recommendations.";
    return report;
}
} // namespace vortisane
