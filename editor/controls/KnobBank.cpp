/*
 * Keeps knob, group and lock bit in three parallel vectors that grow together in addKnob and share
 * one index. Lock state runs both ways: a click goes from the knob through onLockToggled to the
 * bank's own callback, while showParameters writes a lock word back to the toggles without raising
 * it.
 */
#include "editor/controls/KnobBank.h"

#include "processor/parameters/Parameters.h"

#include <algorithm>

KnobBank::KnobBank (juce::AudioProcessorValueTreeState& s, VortisaneLookAndFeel& look) : state (s), lookAndFeel (look) {}

ParameterKnob& KnobBank::addKnob (const juce::String& parameterId, const juce::String& caption, int group)
{
    auto& knob = *knobs.emplace_back (std::make_unique<ParameterKnob> (state, parameterId, caption, lookAndFeel));
    knobGroups.push_back (group);
    // indexOf gives -1 for an id that is not lockable. showParameters tests for that before it
    // shifts, as a shift by a negative count is undefined.
    lockBitOfKnob.push_back (lockableParameterIds().indexOf (parameterId));

    // The captured reference survives growth of the vector, because each knob lives on the heap
    // behind its unique_ptr.
    knob.onLockToggled = [this, &knob]
    {
        if (onLockToggled)
            onLockToggled (knob);
    };

    return knob;
}

juce::StringArray KnobBank::collectLockedParameterIds() const
{
    juce::StringArray ids;

    for (const auto& knob : knobs)
        if (knob->isLocked())
            ids.add (knob->getParameterId());

    return ids;
}

juce::StringArray KnobBank::lockedIdsAfterClick (uint64_t lockWord, const ParameterKnob& clicked) const
{
    juce::StringArray ids;
    const auto& lockable = lockableParameterIds();

    for (int bit = 0; bit < lockable.size(); ++bit)
    {
        const auto& id = lockable[bit];
        // With word 0b101 and a click that has just turned on the knob of bit 1, the ids of bits
        // 0, 1 and 2 are listed.
        const auto locked = id == clicked.getParameterId() ? clicked.isLocked() : (lockWord & (uint64_t { 1 } << bit)) != 0;

        if (locked)
            ids.add (id);
    }

    return ids;
}

void KnobBank::showParameters (uint64_t lockWord)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i]->refreshFromParameter();

        const auto bit = lockBitOfKnob[i];
        knobs[i]->setLocked (bit >= 0 && bit < numLockableParameters && (lockWord & (uint64_t { 1 } << bit)) != 0);
    }
}

void KnobBank::setShowNoteNames (bool on)
{
    for (auto& knob : knobs)
        knob->setShowNoteNames (on);
}

ParameterKnob* KnobBank::find (const juce::String& parameterId)
{
    for (auto& knob : knobs)
        if (knob->getParameterId() == parameterId)
            return knob.get();

    return nullptr;
}
