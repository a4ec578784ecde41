/*
 * Checks estimateDecodedSource from both sides: a table of valid headers whose verdict, byte
 * counts, duration and sentence must match exactly, and a list of unusable headers that must be
 * refused. The table's rows sit in pairs around each limit, so moving a threshold by one frame or
 * turning a "greater than" into a "greater or equal" fails a row. The rows follow one rule:
 * decoded bytes are frames times budgeted channels times 4, and the peak adds a constant 2097152
 * bytes. The figures in the sentences are those bytes divided by 1048576, rounded to one decimal.
 */
#include "processor/source/DecodedSourceBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const juce::String invalidHeader = "The audio header does not contain a valid duration, rate, or channel count.";

// Rows fill this struct by position, so the field order must stay as it is: three inputs first,
// then what the estimate has to return.
struct BudgetCase
{
    int64_t frames;
    double sampleRate;
    int64_t channels;
    // 0 accepts quietly, 1 accepts with the warning sentence, 2 refuses.
    int verdict;
    // Differs from the header's own count when that is above two: 6 channels in, 2 expected.
    int expectedChannels;
    int64_t decodedBytes;
    // Decoded bytes plus 2097152. For one second of stereo: 44100 * 2 * 4 = 352800, and 352800 +
    // 2097152 = 2449952.
    int64_t peakJobBytes;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the same namespace as BudgetCase. Without it the failure shows raw bytes.
void PrintTo (const BudgetCase& c, std::ostream* os)
{
    *os << c.frames << " frames at " << c.sampleRate << " Hz, " << c.channels << " channels";
}

class DecodedSourceBudget : public ::testing::TestWithParam<BudgetCase>
{
};
} // namespace

TEST_P (DecodedSourceBudget, GivesTheVerdictFiguresAndSentence)
{
    const auto& c = GetParam();
    const auto estimate = estimateDecodedSource (c.frames, c.sampleRate, c.channels);

    EXPECT_EQ (estimate.verdict, c.verdict);
    EXPECT_EQ (estimate.channels, c.expectedChannels);
    EXPECT_EQ (estimate.decodedBytes, c.decodedBytes);
    EXPECT_EQ (estimate.peakJobBytes, c.peakJobBytes);
    // The expected text is wrapped as UTF-8 because juce::String's plain char constructor is meant
    // for ASCII.
    EXPECT_EQ (estimate.message, juce::String (juce::CharPointer_UTF8 (c.message)));
    // Also holds for the refused and overflowing rows: a valid header keeps its duration even when
    // its byte counts are reported as zero.
    EXPECT_DOUBLE_EQ (estimate.durationSeconds, (double) c.frames / c.sampleRate);
}

// Either limit alone decides. Ten minutes or 256 MiB brings the warning, and going beyond two
// hours or 512 MiB brings the refusal. The printed megabytes can hide the difference: 67108865
// stereo frames are 8 bytes over 512 MiB, yet the sentence still says 512.0 MB. In the largest
// fitting row the peak is 7 below the signed 64-bit maximum, so one more stereo frame, 8 bytes,
// passes it by one.
INSTANTIATE_TEST_SUITE_P (
        Table, DecodedSourceBudget,
        ::testing::Values (
                // One second of stereo.
                BudgetCase { 44100, 44100.0, 2, 0, 2, 352800, 2449952,
                             "Decoded-memory estimate: 0.3 MB; bounded peak job estimate: 2.3 MB." },
                // Ten minutes exactly warns; one frame less does not.
                BudgetCase { 26460000, 44100.0, 2, 1, 2, 211680000, 213777152,
                             "This source will decode to approximately 201.9 MB with a bounded peak job estimate of 203.9 MB and remain in "
                             "memory (10.0 minutes)." },
                BudgetCase { 26459999, 44100.0, 2, 0, 2, 211679992, 213777144,
                             "Decoded-memory estimate: 201.9 MB; bounded peak job estimate: 203.9 MB." },
                // Two hours exactly is still accepted (with the warning); half a second more is refused.
                BudgetCase { 57600000, 8000.0, 1, 1, 1, 230400000, 232497152,
                             "This source will decode to approximately 219.7 MB with a bounded peak job estimate of 221.7 MB and remain in "
                             "memory (120.0 minutes)." },
                BudgetCase {
                        57604000, 8000.0, 1, 2, 1, 230416000, 232513152,
                        "The source would decode to 219.7 MB for 120.0 minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit." },
                // Too much memory although shorter than two hours.
                BudgetCase {
                        67152000, 48000.0, 2, 2, 2, 537216000, 539313152,
                        "The source would decode to 512.3 MB for 23.3 minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit." },
                // Exactly 512 MiB warns; four bytes per channel more are refused.
                BudgetCase { 67108864, 48000.0, 2, 1, 2, 536870912, 538968064,
                             "This source will decode to approximately 512.0 MB with a bounded peak job estimate of 514.0 MB and remain in "
                             "memory (23.3 minutes)." },
                BudgetCase {
                        67108865, 48000.0, 2, 2, 2, 536870920, 538968072,
                        "The source would decode to 512.0 MB for 23.3 minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit." },
                // Exactly 256 MiB warns although shorter than ten minutes; one frame less does not.
                BudgetCase { 33554432, 96000.0, 2, 1, 2, 268435456, 270532608,
                             "This source will decode to approximately 256.0 MB with a bounded peak job estimate of 258.0 MB and remain in "
                             "memory (5.8 minutes)." },
                BudgetCase { 33554431, 96000.0, 2, 0, 2, 268435448, 270532600,
                             "Decoded-memory estimate: 256.0 MB; bounded peak job estimate: 258.0 MB." },
                // 2^31 frames.
                BudgetCase {
                        2147483648, 48000.0, 1, 2, 1, 8589934592, 8592031744,
                        "The source would decode to 8192.0 MB for 745.7 minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit." },
                // Six channels are budgeted as two.
                BudgetCase { 441000, 44100.0, 6, 0, 2, 3528000, 5625152,
                             "Decoded-memory estimate: 3.4 MB; bounded peak job estimate: 5.4 MB." },
                // The largest frame count whose peak estimate still fits a signed 64-bit value, and one more.
                BudgetCase { 1152921504606584831, 1.0e9, 2, 2, 2, 9223372036852678648, std::numeric_limits<int64_t>::max() - 7,
                             "The source would decode to 8796093022206.0 MB for 19215358.4 minutes, exceeding Vortisane's 2-hour / 512 MB "
                             "in-memory limit." },
                BudgetCase { 1152921504606584832, 1.0e9, 2, 2, 2, 0, 0, "The decoded-memory estimate overflowed the supported range." },
                BudgetCase { std::numeric_limits<int64_t>::max(), 1.0, 2, 2, 2, 0, 0,
                             "The decoded-memory estimate overflowed the supported range." }));

// Uses its own suite name because GoogleTest does not allow plain TEST cases in a suite that is
// built on a fixture class.
TEST (DecodedSourceBudgetHeader, InvalidHeadersAreRefusedWithEveryNumberZero)
{
    struct Header
    {
        int64_t frames;
        double sampleRate;
        int64_t channels;
    };

    // Each row spoils one field and leaves the other two usable, so no check can hide behind
    // another. NaN needs its own row because it compares false with everything and would slip past
    // a plain "rate <= 0" test; infinity would pass that test too.
    const Header headers[] {
        { 0, 44100.0, 2 },
        { -5, 44100.0, 2 },
        { 44100, 0.0, 2 },
        { 44100, -44100.0, 2 },
        { 44100, std::numeric_limits<double>::quiet_NaN(), 2 },
        { 44100, std::numeric_limits<double>::infinity(), 2 },
        { 44100, 44100.0, 0 },
        { 44100, 44100.0, -1 },
    };

    for (const auto& h : headers)
    {
        // All rows share the same expectations, so without the trace a failure would not tell
        // which header caused it.
        SCOPED_TRACE (juce::String (h.frames) + " / " + juce::String (h.sampleRate) + " / " + juce::String (h.channels));
        const auto estimate = estimateDecodedSource (h.frames, h.sampleRate, h.channels);

        EXPECT_EQ (estimate.verdict, 2);
        EXPECT_EQ (estimate.message, invalidHeader);
        // Unlike an overflowing estimate, which keeps its duration and channel count, an invalid
        // header leaves nothing to report.
        EXPECT_EQ (estimate.durationSeconds, 0.0);
        EXPECT_EQ (estimate.decodedBytes, 0);
        EXPECT_EQ (estimate.peakJobBytes, 0);
        EXPECT_EQ (estimate.channels, 0);
    }
}
