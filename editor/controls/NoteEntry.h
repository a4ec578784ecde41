#pragma once

#include <juce_core/juce_core.h>

// Note names for the two frequency knobs: twelve-tone equal temperament, A4 = 440 Hz, note 69 = A4
// and middle C (note 60) = C4. Parameter values always stay in Hz; names are only a view.
// Pure functions: any thread may call them (the editor calls them on the message thread).

struct NoteOrHzResult
{
    double hz = 0.0; // meaningful only when valid
    bool valid = false;
};

// Reads a typed note ("A4", "c#3", "Bb3", "A4 +50c") or a plain frequency ("440", "27.5 Hz").
// Never throws: anything else, an octave outside -2..10 or a number too large to convert is not
// valid. No range check is made on the frequency; the caller knows its range.
NoteOrHzResult parseNoteOrHz (const juce::String& text);

// "A4", "A4 +19.6c", "C-1": the nearest note with sharps and the cents to it when they reach 0.05.
// Empty for a frequency that is not finite or not above 0.
juce::String frequencyToNoteText (double hz);
