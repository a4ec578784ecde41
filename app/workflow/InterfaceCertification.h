#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortisane
{
// The layout and reachability rules the release self-check holds the installed editor to: every
// certified control is found among the editor's direct children by its component id, is large
// enough to hit (24 x 20 pixels) and can be reached from the keyboard unless it is disabled.
//
// Plain functions over components; message thread only.

// The sixteen certified ids, in the order they are checked.
const juce::StringArray& certifiedControlIds();

// The first direct child of parent whose component id equals id exactly, or nullptr. Deeper
// descendants do not count.
juce::Component* findFirstDirectChild (juce::Component& parent, const juce::String& id);

// True when the control exists, is at least 24 wide and 20 high, and is disabled (itself or through
// a parent) or accepts keyboard focus.
bool isCertifiableControl (const juce::Component* control);

// The id of the first certified control that fails, or an empty string when all pass.
juce::String firstUncertifiableControl (juce::Component& editor);

// True when "interfaceMode", "audioQualityMode" and "visualQualityMode" are combo boxes and
// "presetTextSearch" is a text editor.
bool hasExpectedControlTypes (juce::Component& editor);
} // namespace vortisane
