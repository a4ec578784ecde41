#pragma once

#include "creator/quarn/QuarnSession.h"

#include <juce_data_structures/juce_data_structures.h>

// The one tree form of a Quarn session, used inside project files, host state and DNA text: a
// "VORTISANE_QUARN_SESSION" root with the session's settings as properties and one "QUARN_STATE"
// child per stored sound (the baseline, the four variants, then at most 16 history entries).
//
// Pure functions on the caller's thread (message thread or a project-loading job; never the audio
// thread, they allocate).

inline const juce::Identifier quarnSessionTreeType { "VORTISANE_QUARN_SESSION" };
inline const juce::Identifier quarnStateElementType { "QUARN_STATE" };

// The session as a tree; only complete sessions are handed in by the callers, but an invalid
// baseline, variant or history entry simply produces no element.
juce::ValueTree writeQuarnSessionTree (const QuarnSession& session);

// Appends one "QUARN_STATE" element wrapping a deep copy of state to parent; nothing when state is invalid.
void writeQuarnStateElement (juce::ValueTree& parent, const juce::String& role, int index, const juce::ValueTree& state);

// Reads a session tree, clamping out-of-range settings rather than refusing them. On success the
// session replaces sessionOut; on failure sessionOut is untouched and error holds the sentence to
// show. error is emptied first.
bool readQuarnSessionTree (const juce::ValueTree& tree, QuarnSession& sessionOut, juce::String& error);
