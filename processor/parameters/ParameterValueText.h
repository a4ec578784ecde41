#pragma once

#include <juce_core/juce_core.h>

// The value texts of the plain (step-less or stepped) float parameters: the number with the decimals
// its step can show, followed by its unit ("0.0 dB", "220.00 Hz", "180.0 ms", "120.0 BPM"), and the
// reading of such a text back into a value. Hosts show these texts in their automation lanes and
// generic panels; the ids, ranges and stored values are untouched by them.
//
// Pure functions: any thread may call them.

struct ParameterValueFormat
{
    const char* unit; // "" for none
    int decimals;
};

// The format of the continuous parameter at a table index; { "", 2 } for any other index.
ParameterValueFormat continuousValueFormat (int tableIndex) noexcept;

// "<value with the format's decimals> <unit>". A value that rounds to zero never reads "-0.0".
juce::String formatParameterValue (float value, ParameterValueFormat format);

// Reads a typed or host-given text: a number, optionally followed by the unit (any letter case) or
// by "k" / "kHz" for thousands of hertz. A lone comma in a text without a point is its decimal
// point. Text without a number ("nan" among them) gives 0, the framework's own reading.
float parseParameterValue (const juce::String& text, ParameterValueFormat format);
