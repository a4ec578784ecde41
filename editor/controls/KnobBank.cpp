#include "editor/controls/KnobBank.h"

#include "processor/parameters/Parameters.h"

#include <algorithm>

KnobBank::KnobBank (juce::AudioProcessorValueTreeState& s, VortisaneLookAndFeel& look) : state (s), lookAndFeel (look) {}

ParameterKnob& KnobBank::addKnob (const juce::String& parameterId, const juce::String& caption, int group)
{
    auto& knob = *knobs.emplace_back (std::make_unique<ParameterKnob> (state, parameterId, caption, lookAndFeel));
    knobGroups.push_back (group);
    lockBitOfKnob.push_back (lockableParameterIds().indexOf (parameterId));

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

void KnobBank::layoutColumn (juce::Rectangle<int> bounds, int group)
{
    const auto header = juce::jmin (bounds.getHeight(), 35);
    const auto available = juce::jmax (0, bounds.getHeight() - header - 8);
    const auto count = (int) std::count (knobGroups.begin(), knobGroups.end(), group);
    const auto rowHeight = juce::jmax (28, available / juce::jmax (1, count));
    auto row = 0;

    for (size_t i = 0; i < knobs.size(); ++i)
        if (knobGroups[i] == group)
            knobs[i]->setBounds (bounds.getX() + 6, bounds.getY() + header + 4 + row++ * rowHeight, juce::jmax (0, bounds.getWidth() - 12),
                                 rowHeight);
}

ParameterKnob* KnobBank::find (const juce::String& parameterId)
{
    for (auto& knob : knobs)
        if (knob->getParameterId() == parameterId)
            return knob.get();

    return nullptr;
}
