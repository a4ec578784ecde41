#pragma once

#include "creator/quarn/QuarnSession.h"

#include <juce_data_structures/juce_data_structures.h>

// DNA: one line of text that carries a sound (its exact parameter state) together with its complete
// Quarn session, for copying between instances through the clipboard. "VX1:" followed by the
// standard Base64 of the XML text of the session tree, stamped with the sound's hash as "dnaId".
// Each sound in it (the exact state, the baseline, the variants, the history) holds only its
// "PARAM" children and no path of the user's source, on the way out and on the way in.
//
// Pure functions, run on the message thread.

namespace vortisane
{
inline constexpr const char* dnaPrefix = "VX1:";

// The whole text, prefix included, is never longer than this: an oversized paste is refused before
// any decoding or parsing.
inline constexpr int maximumDnaLength = 262144;
} // namespace vortisane

// The DNA text of a complete session and the exact parameter state it belongs to, or an empty text
// with error set. error is emptied first.
juce::String encodeQuarnDna (const QuarnSession& session, const juce::ValueTree& exactState, juce::String& error);

// Reads DNA text. On success the session (whose parentDnaId is the exported sound's id and whose
// dnaId is empty) and a deep copy of the exact parameter state replace the out-values; on failure
// neither changes and error holds the sentence to show. error is emptied first.
bool decodeQuarnDna (const juce::String& text, QuarnSession& sessionOut, juce::ValueTree& exactStateOut, juce::String& error);
