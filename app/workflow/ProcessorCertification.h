#pragma once

#include <juce_core/juce_core.h>

class VortisaneAudioProcessor;

namespace vortisane
{
// The release self-check's round trips through the processor's own state: they change something a
// user relies on, check the effect, and put the user's data back as it was.
//
// Message thread only.
struct CertificationOutcome
{
    bool held = false;    // the check's result
    juce::String failure; // non-empty: the run must fail with this sentence
};

// Searches the preset library for searchText, flips the first entry's favourite flag, searches again
// with favourites-only on exactly when the entry just became a favourite, and restores the flag.
// Held when the entry was found again.
CertificationOutcome certifyPresetFavourite (VortisaneAudioProcessor& processor, const juce::String& searchText);

// Locks "drive" alone, raises "macroDamage" by 0.17, mutates, and checks that "drive" did not move
// and that the mutation can be undone. Then puts "macroDamage" back and gives the lock word back the
// per-parameter locks the user had before (the undo restores the saved state's word, which a cleared
// lock list would throw away again, and the word is saved at quit).
CertificationOutcome certifyMacroLockAndUndo (VortisaneAudioProcessor& processor);
} // namespace vortisane
