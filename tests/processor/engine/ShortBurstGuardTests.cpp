// The level detectors' guard against short loud bursts, driven as the level stage drives it: the
// guard first, then the detector takes the sample in.

#include "processor/engine/stages/LevelState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vortisane::engine::ShortBurstGuard;

constexpr float coefficient = 1.0f / 16800.0f; // about 0.35 s at 48 kHz
constexpr float quiet = 0.04f;

float detectorAfter (const std::vector<float>& powers, bool guarded)
{
    ShortBurstGuard guard;
    float detector = 0.0f;

    for (const float power : powers)
    {
        if (guarded)
            guard.takeBackShortBurst (power, detector, coefficient);

        detector += (power - detector) * coefficient;
    }

    return detector;
}

// Two seconds of a steady quiet signal, burst samples of burstPower, then a tenth of a second of
// after.
std::vector<float> withBurst (int length, float burstPower, float after)
{
    std::vector<float> powers (96000, quiet);
    powers.insert (powers.end(), static_cast<size_t> (length), burstPower);
    powers.insert (powers.end(), 4800, after);
    return powers;
}
} // namespace

TEST (ShortBurstGuard, ABurstOfUpToEightSamplesCountsAsTheBoundAndLongerOnesAsTheyCame)
{
    const float bound = ShortBurstGuard::burstRatio * quiet;

    for (int length = 1; length <= ShortBurstGuard::longestBurst + 2; ++length)
    {
        const auto guarded = detectorAfter (withBurst (length, 1.0e12f, quiet), true);
        const auto unguarded = detectorAfter (withBurst (length, 1.0e12f, quiet), false);
        const auto asBound = detectorAfter (withBurst (length, bound, quiet), false);

        if (length <= ShortBurstGuard::longestBurst)
        {
            EXPECT_NEAR (guarded, asBound, asBound * 1.0e-4f) << length << " samples";
            EXPECT_LT (guarded, 1.0f) << length << " samples";
        }
        else
        {
            EXPECT_EQ (guarded, unguarded) << length << " samples";
        }
    }
}

// What follows a burst decides: a loud sound that begins with it and goes on is the signal, not a
// burst, and counts whole; so does anything within full scale or not far above its surroundings.
TEST (ShortBurstGuard, SignalsThatAreNoBurstCountAsTheyCame)
{
    const struct
    {
        const char* what;
        std::vector<float> powers;
    } cases[] {
        { "a loud sound after silence that goes on", [] {
              std::vector<float> p (4800, 0.0f);
              p.insert (p.end(), 48000, 4.0f);
              return p;
          }() },
        { "a burst followed by a sound not far below it", withBurst (3, 1.0e6f, 2000.0f) },
        { "full scale after near silence", withBurst (4, 1.0f, quiet) },
        { "a burst less than the ratio above its surroundings", withBurst (4, 30.0f, quiet) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (detectorAfter (c.powers, true), detectorAfter (c.powers, false)) << c.what;
}
