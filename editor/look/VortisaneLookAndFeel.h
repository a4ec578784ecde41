#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look and feel of the editor and all its children: JUCE's drawing on the product's dark violet
// palette. Used on the message thread only.
class VortisaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VortisaneLookAndFeel();
};
