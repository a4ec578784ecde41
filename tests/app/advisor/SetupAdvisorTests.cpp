/*
 * Checks an advisor run from request to report: the facts it lists, the advice it chooses, the
 * limits at which these change and the fingerprint of the request. The output size estimate, the
 * number format and the encoder probe are also called directly. Several tests start from
 * fullRequest and change a few fields, so that a difference in the report can be traced to them. A
 * FakeEncoder must stay alive until the probe is over, because its destructor restores PATH and
 * deletes the script.
 */
#include "app/advisor/SetupAdvisor.h"
#include "tests/app/advisor/FakeEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace vortisane;
using vortisane::testing::FakeEncoder;

namespace
{
// The report lists are searched for the full sentence, so a change of wording in the advisor has
// to be made here too, or the rows that expect the advice to be absent would pass for the wrong
// reason.
constexpr const char* retainsAdvice = "AUTO visual quality retains measured adaptive rendering without changing DSP.";
constexpr const char* useAutoAdvice = "Use AUTO visual quality so rendering can fall back to the measured lower tiers.";
constexpr const char* memoryAdvice = "Available physical memory is limited; keep one creator job and use short in-memory sources.";
constexpr const char* instanceAdvice = "Reduce simultaneous instances to the certified ceiling before critical playback.";
constexpr const char* staleAdvice = "Refresh source preflight because the reported decoded-memory estimate is stale.";
constexpr const char* tightAdvice = "Destination space is tight; use a 15-second compact video profile or choose another volume.";
constexpr const char* noEncoderAdvice = "FFmpeg was not found; use WAV export until the optional encoder is available.";
constexpr const char* concurrencyAdvice = "Keep creator-job concurrency at one to preserve bounded memory and deterministic publication.";

// A full run that never starts a process: the encoder state and the free space are given.
SetupAdvisorRequest fullRequest()
{
    // These values sit clear of the advice limits: one instance against a ceiling of 8, and 16 GiB
    // of memory against the 4 GiB limit. Tests that need a probe set encoderAvailable to -1
    // themselves.
    SetupAdvisorRequest r;
    r.version = "2.13.3";
    r.standalone = true;
    r.sampleRate = 48000.0;
    r.blockSize = 512;
    r.instanceCount = 1;
    r.logicalCpuCount = 8;
    r.physicalMemoryBytes = 16LL * 1024 * 1024 * 1024;
    r.encoderAvailable = 1;
    return r;
}
} // namespace

TEST (SetupAdvisor, BaselineRunOfTheDefaultRequestReportsFourFactsAndStartsNoProcess)
{
    FakeEncoder encoder ("exit 0");
    SetupAdvisorRequest request;
    // A working ffmpeg is first on PATH, so the start count of 0 below shows that skipping the
    // optional checks also skips the probe, not that there was nothing to start.
    request.runOptionalChecks = false;

    const auto report = runSetupAdvisor (request, nullptr);

    EXPECT_TRUE (report.completed);
    EXPECT_FALSE (report.cancelled);
    EXPECT_EQ (report.summary, "Baseline setup check completed; optional checks were skipped.");
    EXPECT_EQ (report.observations,
               juce::StringArray ({ "Audio configuration: 0 Hz / 0 samples.", "Local hardware: 0 logical CPU(s) / 0 MB memory.",
                                    "Process instance count is unavailable inside this host.",
                                    "Optional source, dependency, and capture/export checks were skipped." }));
    EXPECT_EQ (report.recommendations, juce::StringArray (retainsAdvice));
    EXPECT_FALSE (report.encoderAvailable);
    EXPECT_EQ (report.destinationFreeBytes, -1);
    EXPECT_EQ (encoder.startCount(), 0);
    // Independently computed hash of "|0|0|0|-1|8|0|0|1|0|0|0|0|0|0|0|-1|4|120|0|0|0|-1|0".
    EXPECT_EQ (report.fingerprint, "96c5949ca88ced2f");
}

TEST (SetupAdvisor, FullRunListsItsFactsAndAdviceInOrder)
{
    auto request = fullRequest();
    request.hasSource = true;
    request.sourceDurationSeconds = 3.0;
    request.sourceSampleRate = 48000.0;
    request.sourceChannels = 1;

    const auto report = runSetupAdvisor (request, nullptr);

    EXPECT_TRUE (report.completed);
    EXPECT_EQ (report.summary, "Local checks completed with measured recommendations.");
    EXPECT_EQ (report.observations,
               juce::StringArray ({ "Audio configuration: 48000 Hz / 512 samples.", "Local hardware: 8 logical CPU(s) / 16384 MB memory.",
                                    "Observed process instances: 1 / certified ceiling 8.",
                                    "Source: 0.1 min / 48000 Hz / 1 channel(s) / 0 MB decoded." }));
    EXPECT_EQ (report.recommendations, juce::StringArray ({ retainsAdvice, concurrencyAdvice }));
    EXPECT_EQ (report.sourcePolicy, 1);
    EXPECT_EQ (report.sourceDecodedBytes, 576000);
    EXPECT_EQ (report.outputProfile, 2);
    EXPECT_EQ (report.recommendedJobConcurrency, 1);
    EXPECT_EQ (report.recommendedVisualTier, 0);
}

TEST (SetupAdvisor, ThresholdsOfTheAdvice)
{
    struct Case
    {
        const char* name;
        std::function<void (SetupAdvisorRequest&)> change;
        const char* advice;
        bool expected;
    };

    // Memory advice starts one byte below 4 GiB (4 x 1024 x 1024 x 1024 = 4,294,967,296), and a
    // size of 0 means unknown rather than little. Instance advice starts above the ceiling, not at
    // it. A display scale of 1.75 or a third late frame is enough by itself for the AUTO advice,
    // which then takes the place of the "retains" sentence.
    const Case cases[] = {
        { "memory 4 GiB", [] (auto& r) { r.physicalMemoryBytes = 4294967296LL; }, memoryAdvice, false },
        { "memory 4 GiB - 1", [] (auto& r) { r.physicalMemoryBytes = 4294967295LL; }, memoryAdvice, true },
        { "memory unknown", [] (auto& r) { r.physicalMemoryBytes = 0; }, memoryAdvice, false },
        { "8 of 8 instances", [] (auto& r) { r.instanceCount = 8; }, instanceAdvice, false },
        { "9 of 8 instances", [] (auto& r) { r.instanceCount = 9; }, instanceAdvice, true },
        { "2 instances, ceiling 0 counts as 1",
          [] (auto& r)
          {
              r.instanceCount = 2;
              r.certifiedInstanceCeiling = 0;
          },
          instanceAdvice, true },
        { "scale 1.75", [] (auto& r) { r.displayScale = 1.75f; }, useAutoAdvice, true },
        { "3 late frames", [] (auto& r) { r.lateFrameCount = 3; }, useAutoAdvice, true },
        { "scale 1.74, 2 late frames",
          [] (auto& r)
          {
              r.displayScale = 1.74f;
              r.lateFrameCount = 2;
          },
          useAutoAdvice, false },
        { "scale 1.74, 2 late frames retains",
          [] (auto& r)
          {
              r.displayScale = 1.74f;
              r.lateFrameCount = 2;
          },
          retainsAdvice, true },
        { "no encoder", [] (auto& r) { r.encoderAvailable = 0; }, noEncoderAdvice, true },
        { "encoder", [] (auto& r) { r.encoderAvailable = 1; }, noEncoderAdvice, false },
    };

    for (const auto& c : cases)
    {
        auto request = fullRequest();
        c.change (request);
        const auto report = runSetupAdvisor (request, nullptr);
        EXPECT_EQ (report.recommendations.contains (c.advice), c.expected) << c.name;
        EXPECT_TRUE (report.completed) << c.name;
    }

    SetupAdvisorRequest ceilingZero;
    // A ceiling below 1 counts as 1, here from -3, and the corrected value appears both in the
    // report and in the observation text.
    ceilingZero.certifiedInstanceCeiling = -3;
    ceilingZero.instanceCount = 1;
    ceilingZero.runOptionalChecks = false;
    const auto report = runSetupAdvisor (ceilingZero, nullptr);
    EXPECT_EQ (report.certifiedInstanceCeiling, 1);
    EXPECT_TRUE (report.observations.contains ("Observed process instances: 1 / certified ceiling 1."));
}

TEST (SetupAdvisor, SourcePolicyAndStaleEstimateBoundaries)
{
    struct Case
    {
        double seconds;
        double rate;
        int channels;
        int64_t statedBytes;
        int policy;
        bool stale;
    };

    // 1 Hz mono keeps the estimate at 4 bytes per second, so the duration and the stated bytes can be
    // set apart from each other.
    const Case cases[] = {
        { 599.9, 1.0, 1, 0, 1, false },
        { 600.0, 1.0, 1, 0, 2, false },
        { 7200.0, 1.0, 1, 0, 2, false },
        { 7200.001, 1.0, 1, 0, 3, false },
        { 100.0, 1.0, 1, 268435455LL, 1, true },
        { 100.0, 1.0, 1, 268435456LL, 2, true },
        { 100.0, 1.0, 1, 536870912LL, 2, true },
        { 100.0, 1.0, 1, 536870913LL, 3, true },
        // 10 s at 48 kHz stereo: 3,840,000 bytes estimated.
        { 10.0, 48000.0, 2, 3840000LL + 4096, 1, false },
        { 10.0, 48000.0, 2, 3840000LL - 4096, 1, false },
        { 10.0, 48000.0, 2, 3840000LL + 4097, 1, true },
        { 10.0, 48000.0, 2, 3840000LL - 4097, 1, true },
        // Channels count at most two in the estimate; a size of 0 or less is replaced by it.
        { 10.0, 48000.0, 6, 3840000LL, 1, false },
        { 10.0, 48000.0, 2, -5, 1, false },
    };

    // Either figure can raise the policy. At 100 s, 268,435,456 stated bytes (256 MiB) are enough
    // for 2, 536,870,912 (512 MiB) are still 2, and one byte more gives 3. The duration works
    // alike: 600 s and 7200 s are both 2, and only a longer source is 3. The stale advice looks at
    // the gap between stated and estimated size: 100 s x 4 bytes is 400, far from 268,435,455,
    // while a gap of exactly 4096 bytes either way is still accepted.
    for (const auto& c : cases)
    {
        auto request = fullRequest();
        request.hasSource = true;
        request.sourceDurationSeconds = c.seconds;
        request.sourceSampleRate = c.rate;
        request.sourceChannels = c.channels;
        request.sourceDecodedBytes = c.statedBytes;

        const auto report = runSetupAdvisor (request, nullptr);
        const auto label = juce::String (c.seconds) + " s, " + juce::String (c.statedBytes) + " bytes";
        EXPECT_EQ (report.sourcePolicy, c.policy) << label;
        EXPECT_EQ (report.recommendations.contains (staleAdvice), c.stale) << label;
        EXPECT_EQ (report.recommendations.contains ("Confirm the bounded in-memory source warning before replacing the current source."),
                   c.policy == 2)
                << label;
        EXPECT_EQ (report.recommendations.contains ("Use a shorter or lower-rate source within the established 512 MB / 2 hour limit."),
                   c.policy == 3)
                << label;
    }

    auto request = fullRequest();
    EXPECT_EQ (runSetupAdvisor (request, nullptr).sourcePolicy, 0);
    EXPECT_TRUE (runSetupAdvisor (request, nullptr).observations.contains ("No source is loaded; source memory checks are inactive."));
}

TEST (SetupAdvisor, PredictedOutputBytes)
{
    struct Case
    {
        int bars;
        double tempo;
        // These are indices, not seconds or ratios. Durations 0, 1 and 2 cap the clip at 15, 30
        // and 180 s. Aspect 1 is a 1080 x 1080 frame, while 0 and 2 both take 8,294,400 bytes, as
        // 1080 x 1920 x 4 does.
        int duration, aspect;
        double rate;
        int64_t expected;
    };

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    // capture = bars x 240 / tempo + 4; clip = min (15 | 30 | 180, capture); + frame + 3 MiB/s + 12 B/frame + 32 MiB
    const auto bytes = [] (double capture, double clip, int64_t frame, double rate)
    { return frame + (int64_t) std::ceil (clip * 3145728.0) + (int64_t) std::ceil (rate * capture * 12.0) + 33554432; };

    // First row: 4 x 240 / 120 + 4 = 12 s of capture, below the 15 s cap, so the clip is 12 s too.
    // The sum is 8,294,400 + 37,748,736 + 6,912,000 + 33,554,432 = 86,509,568. Later rows show the
    // ranges: 0 bars count as 1 and 17 as 16, a tempo of 0 or NaN counts as 20 (240 / 20 + 4 = 16
    // s), and a rate of 100 Hz counts as 8000.
    const Case cases[] = {
        { 4, 120.0, 0, 0, 48000.0, 86509568LL },
        { 16, 60.0, 2, 2, 44100.0, 291743936LL },
        { 0, 120.0, 1, 1, 48000.0, bytes (6.0, 6.0, 1080 * 1080 * 4, 48000.0) },
        { 17, 120.0, 1, 1, 48000.0, bytes (36.0, 30.0, 1080 * 1080 * 4, 48000.0) },
        { 1, 0.0, 2, 0, 48000.0, bytes (16.0, 16.0, 1080 * 1920 * 4, 48000.0) },
        { 1, nan, 2, 0, 48000.0, bytes (16.0, 16.0, 1080 * 1920 * 4, 48000.0) },
        { 1, 120.0, 0, 0, 100.0, bytes (6.0, 6.0, 1080 * 1920 * 4, 8000.0) },
    };

    for (const auto& c : cases)
    {
        SetupAdvisorRequest request;
        request.captureBars = c.bars;
        request.tempo = c.tempo;
        request.socialDuration = c.duration;
        request.socialAspect = c.aspect;
        request.sampleRate = c.rate;
        EXPECT_EQ (predictOutputBytes (request), c.expected) << c.bars << " bars at " << c.tempo;
    }
}

TEST (SetupAdvisor, FreeSpaceAtTheHeadroomBoundaryChoosesTheProfile)
{
    auto request = fullRequest();
    const auto predicted = predictOutputBytes (request);
    ASSERT_EQ (predicted, 86509568LL);

    // 134,217,728 bytes (128 MiB) must stay free beyond the predicted size. With 86,509,568
    // predicted, 220,727,296 free bytes just suffice for profile 2, and one byte less drops to the
    // compact profile 1.
    request.destinationFreeBytes = predicted + 134217728LL;
    auto report = runSetupAdvisor (request, nullptr);
    EXPECT_EQ (report.outputProfile, 2);
    EXPECT_FALSE (report.recommendations.contains (tightAdvice));

    request.destinationFreeBytes = predicted + 134217728LL - 1;
    report = runSetupAdvisor (request, nullptr);
    EXPECT_EQ (report.outputProfile, 1);
    EXPECT_TRUE (report.recommendations.contains (tightAdvice));
    EXPECT_EQ (report.predictedOutputBytes, predicted);

    // Measured: a real folder's free space is used and copied into the report.
    request.destinationFreeBytes = -1;
    request.destinationDirectory = juce::File::getSpecialLocation (juce::File::tempDirectory);
    report = runSetupAdvisor (request, nullptr);
    EXPECT_GT (report.destinationFreeBytes, 0);
}

TEST (SetupAdvisor, ACancelledRunStopsBeforeItsOutsideQueriesAndAtItsEnd)
{
    FakeEncoder encoder ("exit 0");
    auto request = fullRequest();
    // -1 would call for a probe. The flag is already set when the run starts, so the script must
    // never be started.
    request.encoderAvailable = -1;
    std::atomic<bool> cancel { true };

    const auto report = runSetupAdvisor (request, &cancel);

    EXPECT_TRUE (report.cancelled);
    EXPECT_FALSE (report.completed);
    EXPECT_EQ (report.summary, "Advisor cancelled; no settings were changed.");
    EXPECT_TRUE (report.observations.isEmpty());
    EXPECT_TRUE (report.recommendations.isEmpty());
    EXPECT_TRUE (report.fingerprint.isEmpty());
    EXPECT_EQ (encoder.startCount(), 0);
}

TEST (SetupAdvisor, RequestsWithNonFiniteOrHugeFiguresStillGiveAReport)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    for (const auto value : { nan, inf, -inf, 1.0e300, -1.0e300 })
    {
        auto request = fullRequest();
        request.sampleRate = value;
        request.tempo = value;
        request.displayScale = static_cast<float> (value);
        request.hasSource = true;
        request.sourceDurationSeconds = value;
        request.sourceSampleRate = value;
        // The largest channel and byte counts go in together with each extreme rate and duration,
        // so that products overflow if they are not limited first.
        request.sourceChannels = std::numeric_limits<int>::max();
        request.physicalMemoryBytes = std::numeric_limits<int64_t>::max();
        request.destinationFreeBytes = std::numeric_limits<int64_t>::max();

        const auto report = runSetupAdvisor (request, nullptr);
        EXPECT_TRUE (report.completed) << value;
        EXPECT_EQ (report.fingerprint.length(), 16) << value;
        EXPECT_GT (report.predictedOutputBytes, 0) << value;
        // The concurrency advice is the last one a full run adds, so finding it shows that the run
        // got to its end. StringArray gives an empty string for a bad index, so an empty list
        // fails here without a crash.
        EXPECT_EQ (report.recommendations[report.recommendations.size() - 1], concurrencyAdvice) << value;
    }
}

TEST (SetupAdvisor, NumbersUseTheGeneralNotationWithSixDigits)
{
    // Six significant digits, as with printf's %g: 44100.5 has exactly six and stays whole,
    // 1234567 has seven and is rounded into exponent form, and trailing zeros are dropped.
    const std::pair<double, const char*> cases[] = {
        { 48000.0, "48000" }, { 44100.5, "44100.5" }, { 1234567.0, "1.23457e+06" }, { 120.0, "120" }, { 1.25, "1.25" }, { 0.0, "0" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatGeneral6 (value), text);
}

TEST (SetupAdvisor, FingerprintFollowsTheMeasuredFieldsButNotTheFolder)
{
    auto request = fullRequest();
    // Free space is given so that the run at the end hashes this figure too, not one it measured.
    request.destinationFreeBytes = 1000;
    const auto base = computeRequestFingerprint (request);

    auto otherFolder = request;
    otherFolder.destinationDirectory = juce::File ("/tmp/somewhere/else");
    EXPECT_EQ (computeRequestFingerprint (otherFolder), base);

    auto otherSpace = request;
    otherSpace.destinationFreeBytes = 1001;
    EXPECT_NE (computeRequestFingerprint (otherSpace), base);

    // The report's fingerprint is taken after the run filled in the encoder it probed.
    FakeEncoder encoder ("exit 0");
    auto probed = request;
    probed.encoderAvailable = -1;
    // The probe turns -1 into 1, the value that base was hashed with. A hash taken before the
    // probe would cover -1 and differ.
    EXPECT_EQ (runSetupAdvisor (probed, nullptr).fingerprint, base);
    EXPECT_EQ (encoder.startCount(), 1);
}

TEST (EncoderProbe, AnswersByExitCodeAndKillsAHangingEncoder)
{
    {
        FakeEncoder encoder ("exit 0");
        EXPECT_TRUE (probeEncoderAvailable (-1));
        EXPECT_EQ (encoder.startCount(), 1);
        // Known answers start nothing.
        EXPECT_FALSE (probeEncoderAvailable (0));
        EXPECT_TRUE (probeEncoderAvailable (1));
        EXPECT_TRUE (probeEncoderAvailable (7));
        EXPECT_EQ (encoder.startCount(), 1);
    }
    {
        FakeEncoder encoder ("exit 1");
        EXPECT_FALSE (probeEncoderAvailable (-1));
        EXPECT_EQ (encoder.startCount(), 1);
    }
    {
        const auto absent = FakeEncoder::absent();
        EXPECT_FALSE (probeEncoderAvailable (-1));
    }
    {
        // Output far larger than a pipe holds must not stall the probe.
        FakeEncoder encoder ("head -c 4000000 /dev/zero; exit 0");
        // If the probe left the pipe unread, head would block in its write and the script would
        // never exit.
        EXPECT_TRUE (probeEncoderAvailable (-1));
    }
    {
        // exec makes sleep take the shell's place, so killing the started process ends sleep
        // itself. Without it a child could live on after its shell.
        FakeEncoder encoder ("exec sleep 10");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (probeEncoderAvailable (-1));
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        // The probe gives up after about three seconds. The lower bound leaves a little slack for
        // timers, and the upper one is below the 10 s of the sleep, so passing means the probe did
        // not wait for the script to end by itself.
        EXPECT_GE (elapsed, 2900.0);
        EXPECT_LT (elapsed, 9000.0);
    }
}
