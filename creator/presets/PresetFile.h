#pragma once

#include "creator/presets/PresetFileReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

// User preset files ("*.vortisane"): one parameter-state tree as XML text, with the preset's name,
// category and tags on its root. The processor's save and load entry points use these functions;
// they never touch the live state themselves.
//
// Message thread only: they read the parameter objects and do file I/O.

// The tag words of the current sound, in their fixed order: "Bright" or "Dark" always, then
// "Rhythmic", "Tonal", "Wide" and "Extreme" when their parameters are high enough.
juce::StringArray derivePresetTags (juce::AudioProcessorValueTreeState& parameters);

// Writes snapshot (a captured copy of the state) to file with the preset metadata set on it, through
// a temporary file that replaces the target in one step. False with the sentence in message when the
// path is unusable, another file's name differs from it only in letter case, or nothing could be
// written; an existing file then stays as it was. Only the "PARAM" children are written, and no
// source path or name.
bool writePresetFile (const juce::File& file, juce::ValueTree snapshot, juce::AudioProcessorValueTreeState& parameters,
                      juce::String& message);

// Makes a read preset tree ready to replace the live state: the running instance's level lock and
// recent-preset list replace the file's, and while the level lock is on the current "mix" and
// "output" replace the file's (added when the file lacks them). Non-finite values are made defaults.
void preparePresetTreeForApplying (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters, bool levelLocked);

// Every "PARAM" whose "value" is not a finite number (JUCE reads "nan" and "inf" as such, and a
// parameter range passes them through) gets its parameter's default instead, as a "PARAM" without a
// value would. Unknown ids are left alone.
void replaceNonFiniteParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
