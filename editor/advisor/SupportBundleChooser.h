#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The save dialog of the advisor's support bundle: its title, suggested file and pattern. Message
// thread only.
struct SupportBundleChooserTexts
{
    juce::String title;
    juce::File initialFile;
    juce::String patterns;
};

// The dialog's texts, with the suggested file in the folder last used for a bundle.
SupportBundleChooserTexts supportBundleChooserTexts (const juce::File& rememberedFolder);

// A native save chooser with those texts, shown over parent.
std::unique_ptr<juce::FileChooser> makeSupportBundleChooser (const juce::File& rememberedFolder, juce::Component* parent);

// The flags the chooser is launched with: a save dialog for files that warns before overwriting.
int supportBundleChooserFlags();
