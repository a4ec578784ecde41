#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "editor/controls/ParameterKnob.h"

class VortisaneLookAndFeel;

// The editor's parameter knobs in creation order, each with its panel group (0 to 3). It owns the
// knobs; the editor adds them as its own children and places them. It turns the LOCK toggles into
// the list of locked ids and shows a lock word on them. Message thread only.
class KnobBank
{
public:
    KnobBank (juce::AudioProcessorValueTreeState& state, VortisaneLookAndFeel& lookAndFeel);

    // Creates the knob for a parameter; the caller makes it a child.
    ParameterKnob& addKnob (const juce::String& parameterId, const juce::String& caption, int group);

    // The ids of the knobs whose LOCK toggle is on, in knob order.
    juce::StringArray collectLockedParameterIds() const;

    // The lockable ids whose bit is set in lockWord, except that the clicked knob's own id follows its
    // toggle. A click thus changes one lock and keeps every other bit as the processor holds it, also
    // one restored since the toggles last showed the word, and the lock of "mix", which has no knob.
    juce::StringArray lockedIdsAfterClick (uint64_t lockWord, const ParameterKnob& clicked) const;

    // Brings every knob to its parameter's value, and its LOCK toggle to the bit of its id in the
    // lock word (the bit of its index among the lockable ids, not of its place among the knobs).
    // Only the per-parameter bits reach the toggles; group and focus bits never turn one on.
    void showParameters (uint64_t lockWord);

    void setShowNoteNames (bool on);

    // Called after a LOCK click, once that knob's toggle has flipped.
    std::function<void (ParameterKnob&)> onLockToggled;

    size_t size() const noexcept { return knobs.size(); }
    ParameterKnob& knob (size_t index) { return *knobs[index]; }
    int group (size_t index) const { return knobGroups[index]; }
    // The knob of a parameter id, null when there is none.
    ParameterKnob* find (const juce::String& parameterId);

private:
    juce::AudioProcessorValueTreeState& state;
    VortisaneLookAndFeel& lookAndFeel;
    std::vector<std::unique_ptr<ParameterKnob>> knobs;
    std::vector<int> knobGroups;
    std::vector<int> lockBitOfKnob; // -1 when the id is not lockable
};
