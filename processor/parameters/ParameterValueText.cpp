#include "processor/parameters/ParameterValueText.h"

#include "processor/parameters/ParameterTable.h"

#include <cmath>

ParameterValueFormat continuousValueFormat (int tableIndex) noexcept
{
    switch (tableIndex)
    {
        case ParameterIndex::input:
        case ParameterIndex::output:
        case ParameterIndex::resultLevel: return { "dB", 1 };
        case ParameterIndex::ringFreq:
        case ParameterIndex::resFreq:
        case ParameterIndex::spectralRate: return { "Hz", 2 };
        case ParameterIndex::tone: return { "Hz", 0 };
        case ParameterIndex::delayTime: return { "ms", 1 };
        case ParameterIndex::standaloneTempo: return { "BPM", 1 };
        default: return { "", 2 };
    }
}

juce::String formatParameterValue (float value, ParameterValueFormat format)
{
    const auto scale = std::pow (10.0, (double) format.decimals);
    auto rounded = std::round ((double) value * scale) / scale;

    // Rounded first, so a value just below zero never reads "-0.0".
    if (rounded == 0.0)
        rounded = 0.0;

    auto text = format.decimals > 0 ? juce::String (rounded, format.decimals) : juce::String ((juce::int64) rounded);

    if (*format.unit != 0)
        text << ' ' << format.unit;

    return text;
}

float parseParameterValue (const juce::String& text, ParameterValueFormat format)
{
    auto trimmed = text.trim();

    // Keyboards and habits that write a decimal comma ("-3,5 dB", "12,5 %", a German keypad's
    // separator key) mean the same number as with a point. The framework's reader stops at the comma
    // and would quietly keep only the whole part, so a lone comma in a text without a point is read
    // as the decimal point.
    if (! trimmed.containsChar ('.') && trimmed.indexOfChar (',') == trimmed.lastIndexOfChar (','))
        trimmed = trimmed.replaceCharacter (',', '.');

    auto value = trimmed.getDoubleValue();

    // JUCE's reader spells out not-a-number ("nan"), which no range can hold; like any other text
    // without a number it reads as 0. An infinity stays: the range holds it at its end.
    if (std::isnan (value))
        value = 0.0;

    // What follows the number: its unit, or a "k" for thousands of hertz.
    const auto numberEnd = trimmed.indexOfAnyOf ("0123456789.") < 0
                                   ? 0
                                   : trimmed.lastIndexOfAnyOf ("0123456789.") + 1;
    const auto suffix = trimmed.substring (numberEnd).trim().toLowerCase();

    if (juce::String (format.unit) == "Hz" && (suffix == "k" || suffix == "khz"))
        value *= 1000.0;

    return (float) value;
}
