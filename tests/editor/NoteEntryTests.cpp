/*
 * Checks the conversion between typed text and frequency in both directions. Tables of fixed cases
 * pin down what parseNoteOrHz accepts and what frequencyToNoteText writes, and a last test sends
 * note names through both functions to show that they agree.
 */
#include "editor/controls/NoteEntry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One input and its expected outcome; hz is compared only when the text is expected to be valid
// and was accepted.
struct ParseCase
{
    juce::String text;
    bool valid;
    double hz;
};

juce::String describe (const juce::String& text)
{
    // Keeps a failure message readable: the 200000-digit case is reported by its first 20
    // characters and its length.
    return text.length() > 40 ? text.substring (0, 20) + "... (" + juce::String (text.length()) + " characters)" : "\"" + text + "\"";
}
} // namespace

TEST (NoteEntry, ParsesNotesAndPlainHertzAndRejectsEverythingElse)
{
    // Cents are hundredths of a semitone, so "A4 +50c" is 440 * 2^(50/1200) = 452.893 Hz. They
    // need a sign, a lower-case c and digits after a decimal point, whereas Hz may be in either
    // case. A leading b is the note B, so "bb3" is B flat 3. Octaves -2 and 10 appear as accepted,
    // -3 and 11 as refused.
    const ParseCase cases[] = {
        { "A4", true, 440.0 },
        { "a4", true, 440.0 },
        { " A4 ", true, 440.0 },
        { " a4 ", true, 440.0 },
        { "C4", true, 261.6255653 },
        { "C#3", true, 138.5913155 },
        { "Bb3", true, 233.0818808 },
        { "bb3", true, 233.0818808 },
        { "A4 +50c", true, 452.8929841 },
        { "A4+50c", true, 452.8929841 },
        { "A4 -100c", true, 415.3046976 },
        { "A4 +1200.0c", true, 880.0 },
        { "C-2", true, 4.0878994 },
        { "G10", true, 25087.7077 },
        { "440", true, 440.0 },
        { "440 Hz", true, 440.0 },
        { "440hz", true, 440.0 },
        { "440HZ", true, 440.0 },
        { "27.5Hz", true, 27.5 },
        { "0", true, 0.0 },
        { "A11", false, 0.0 },
        { "A-3", false, 0.0 },
        { "AB4", false, 0.0 },
        { "H4", false, 0.0 },
        { "A4 50c", false, 0.0 },
        { "A4 +50", false, 0.0 },
        { "A4 +50C", false, 0.0 },
        { "A4 +50.c", false, 0.0 },
        { "A#b4", false, 0.0 },
        { "10 Hz", true, 10.0 }, // valid text; the knob's range rejects it
        { "banana", false, 0.0 },
        { "-440", false, 0.0 },
        { "+440", false, 0.0 },
        { "1e3", false, 0.0 },
        { "440 kHz", false, 0.0 },
        { "440.", false, 0.0 },
        { ".5", false, 0.0 },
        { "1,000", false, 0.0 },
        { "440 Hz Hz", false, 0.0 },
        { "", false, 0.0 },
        { "   ", false, 0.0 },
        // Numbers no double or int can hold.
        { "A" + juce::String::repeatedString ("4", 400), false, 0.0 },
        { juce::String::repeatedString ("9", 400), false, 0.0 },
        { "A4 +" + juce::String::repeatedString ("9", 400) + "c", false, 0.0 },
        // A paste far longer than any entry; a recursive matcher would overflow the stack here.
        { juce::String::repeatedString ("7", 200000), false, 0.0 },
        { juce::String::repeatedString ("7", 200000) + " Hz", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto result = parseNoteOrHz (c.text);
        EXPECT_EQ (result.valid, c.valid) << describe (c.text);

        if (c.valid && result.valid)
        {
            // The tolerance is 0.0001 Hz up to 1000 Hz and grows in proportion above that: about
            // 0.0025 Hz for G10 at 25087.7 Hz.
            EXPECT_NEAR (result.hz, c.hz, 1.0e-4 * std::max (1.0, c.hz / 1000.0)) << describe (c.text);
        }
    }
}

TEST (NoteEntry, WritesTheNearestNoteWithCentsFromATwentiethOfACent)
{
    // 445 Hz lies 1200 * log2(445/440) = 19.56 cents above A4 and is written as +19.6c. 261.63 Hz
    // is only about 0.03 cents above C4, less than the 0.05 that would round to 0.1, so the cents
    // are dropped. 30 Hz and 20 Hz lie close to halfway between two notes, where picking the wrong
    // neighbour would show. Zero, negative and non-finite input gives empty text.
    const std::pair<double, const char*> cases[] = {
        { 440.0, "A4" },
        { 261.63, "C4" },
        { 445.0, "A4 +19.6c" },
        { 435.0, "A4 -19.8c" },
        { 30.0, "B0 -49.4c" },
        { 20.0, "D#0 +48.7c" },
        { 1320.0, "E6 +2.0c" },
        { 8.1758, "C-1" },
        { 4.0879, "C-2" },
        { 0.0, "" },
        { -5.0, "" },
        { std::numeric_limits<double>::quiet_NaN(), "" },
        { std::numeric_limits<double>::infinity(), "" },
    };

    for (const auto& [hz, text] : cases)
        EXPECT_EQ (frequencyToNoteText (hz), juce::String (text)) << hz;
}

TEST (NoteEntry, EveryNoteNameFromCMinus1ToB9ReadsBackAsItself)
{
    // Sharps only, because the text written back has to match exactly; a flat such as "Bb3" names
    // the same pitch as "A#3" and could not match both spellings.
    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    for (int octave = -1; octave <= 9; ++octave)
        for (const auto* name : names)
        {
            const auto text = juce::String (name) + juce::String (octave);
            const auto parsed = parseNoteOrHz (text);
            // Stops the test at a refused name, since hz would then mean nothing to the conversion
            // below.
            ASSERT_TRUE (parsed.valid) << text;
            EXPECT_EQ (frequencyToNoteText (parsed.hz), text);
        }
}
