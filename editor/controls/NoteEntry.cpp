/*
 * Converts between typed text and Hz in both directions. parseNoteOrHz trims the text and offers
 * it to parseNote, then to parseHz; each walks it with its own Scanner and accepts it only if the
 * whole text is used up. Digits are checked by the scanner first and converted afterwards, so the
 * number conversion sees no other characters than a sign, digits and a dot. frequencyToNoteText
 * goes the other way.
 */
#include "editor/controls/NoteEntry.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace
{
// A hand-written scanner instead of regular expressions: the standard library's matcher recurses
// once per character, and a long paste into a value label would overflow the stack.
class Scanner
{
public:
    explicit Scanner (std::string_view s) : text (s) {}

    bool atEnd() const { return position == text.size(); }
    // The '\0' at the end is no note letter, so semitoneOfLetter turns it into -1 and parseNote
    // stops there.
    char peek() const { return atEnd() ? '\0' : text[position]; }
    size_t mark() const { return position; }
    std::string_view since (size_t start) const { return text.substr (start, position - start); }

    bool take (char c)
    {
        if (atEnd() || text[position] != c)
            return false;

        ++position;
        return true;
    }

    bool takeDigits()
    {
        const auto start = position;

        while (! atEnd() && isDigit (text[position]))
            ++position;

        return position > start;
    }

    // digits, then optionally '.' and digits; a dot without digits after it is not part of the number.
    bool takeDecimal()
    {
        if (! takeDigits())
            return false;

        const auto beforeDot = position;

        // For "12." the position goes back to the dot. The number is then "12", and the dot left
        // over makes the caller reject the text.
        if (take ('.') && ! takeDigits())
            position = beforeDot;

        return true;
    }

    void skipSpace()
    {
        while (! atEnd() && isSpace (text[position]))
            ++position;
    }

    static bool isDigit (char c) { return c >= '0' && c <= '9'; }
    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

private:
    // Only a view: the string behind it must outlive the scanner, as the local copy in
    // parseNoteOrHz does.
    std::string_view text;
    size_t position = 0;
};

bool toDouble (std::string_view digits, double& out)
{
    const auto* end = digits.data() + digits.size();
    const auto [ptr, error] = std::from_chars (digits.data(), end, out);
    // ptr == end demands that the whole text was converted; a number out of range comes back as an
    // error.
    return error == std::errc() && ptr == end && std::isfinite (out);
}

bool toInt (std::string_view digits, int& out)
{
    const auto* end = digits.data() + digits.size();
    const auto [ptr, error] = std::from_chars (digits.data(), end, out);
    return error == std::errc() && ptr == end;
}

int semitoneOfLetter (char upper)
{
    switch (upper)
    {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
        default: return -1;
    }
}

// Letter, optional '#' or lower-case 'b', octave with optional minus, then optionally blanks and
// signed cents ending in 'c'; nothing else.
NoteOrHzResult parseNote (std::string_view s)
{
    Scanner scan (s);
    const auto letter = scan.peek();
    const auto upper = (letter >= 'a' && letter <= 'g') ? (char) (letter - 'a' + 'A') : letter;
    const auto semitone = semitoneOfLetter (upper);

    if (semitone < 0 || ! scan.take (letter))
        return {};

    auto accidental = 0;

    // The first letter is already consumed, so a second 'b' can only be a flat: "bb3" is B flat 3,
    // note 12 * 4 + 11 - 1 = 58.
    if (scan.take ('#'))
        accidental = 1;
    else if (scan.take ('b'))
        accidental = -1;

    const auto octaveStart = scan.mark();
    // The minus is optional, so the result is ignored; since (octaveStart) includes it and toInt
    // reads the sign.
    scan.take ('-');

    if (! scan.takeDigits())
        return {};

    int octave = 0;

    if (! toInt (scan.since (octaveStart), octave) || octave < -2 || octave > 10)
        return {};

    double cents = 0.0;

    if (! scan.atEnd())
    {
        scan.skipSpace();
        const auto centsStart = scan.mark();

        // The sign is required, the blanks before it are not: "A4+50c" is read, "A4 50c" is
        // refused.
        if (! scan.take ('+') && ! scan.take ('-'))
            return {};

        if (! scan.takeDecimal())
            return {};

        const auto centsText = scan.since (centsStart);

        if (! scan.take ('c') || ! scan.atEnd())
            return {};

        // from_chars takes no '+' sign.
        if (! toDouble (centsText.front() == '+' ? centsText.substr (1) : centsText, cents))
            return {};
    }

    // "A4 +50c" gives note 12 * 5 + 9 = 69, and 440 * 2^(0.5 / 12) is about 452.9 Hz.
    const auto note = 12 * (octave + 1) + semitone + accidental;
    const auto hz = 440.0 * std::pow (2.0, ((double) note + cents / 100.0 - 69.0) / 12.0);

    // Cents have no limit of their own, so a huge number can take the power to infinity.
    if (! std::isfinite (hz))
        return {};

    return { hz, true };
}

// Plain decimal, then optionally blanks and "Hz" in any letter case; no sign, exponent or separator.
NoteOrHzResult parseHz (std::string_view s)
{
    Scanner scan (s);

    if (! scan.takeDecimal())
        return {};

    const auto number = scan.since (0);
    scan.skipSpace();

    // A lone "H" fails here; text after a complete "Hz" is caught by the atEnd test below.
    if (! scan.atEnd() && ! ((scan.take ('H') || scan.take ('h')) && (scan.take ('Z') || scan.take ('z'))))
        return {};

    double hz = 0.0;

    if (! scan.atEnd() || ! toDouble (number, hz))
        return {};

    return { hz, true };
}
} // namespace

NoteOrHzResult parseNoteOrHz (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    const std::string_view s (trimmed);

    if (s.empty())
        return {};

    // A note starts with a letter and a frequency with a digit, so at most one of the two parsers
    // can accept a text.
    if (const auto note = parseNote (s); note.valid)
        return note;

    return parseHz (s);
}

juce::String frequencyToNoteText (double hz)
{
    if (! std::isfinite (hz) || hz <= 0.0)
        return {};

    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // 450 Hz gives x = 69.389, so note 69 with 38.9 cents: name index 9 and octave floor (5.75) -
    // 1 = 4 make "A4 +38.9c".
    const auto x = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const auto rounded = std::round (x); // halves away from zero
    const auto cents = (x - rounded) * 100.0;
    const auto note = (long long) rounded;
    const auto octave = (long long) std::floor (rounded / 12.0) - 1;

    // The remainder of a negative note is negative in C++, so 12 is added before the second
    // modulo. Note -1 gives index 11 and octave -2, "B-2".
    juce::String result (names[((note % 12) + 12) % 12]);
    result << juce::String (octave);

    // A negative number brings its own minus sign. Below 0.05 the text would round to 0.0, so it
    // is left out.
    if (std::abs (cents) >= 0.05)
        result << (cents >= 0.0 ? " +" : " ") << juce::String (cents, 1) << "c";

    return result;
}
