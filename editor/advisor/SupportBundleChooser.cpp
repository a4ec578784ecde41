/*
 * Describes and builds the save dialog for the support bundle, with the launch flags kept
 * alongside.
 */
#include "editor/advisor/SupportBundleChooser.h"

SupportBundleChooserTexts supportBundleChooserTexts (const juce::File& rememberedFolder)
{
    return { "Export redacted Vortisane support bundle", rememberedFolder.getChildFile ("Vortisane-Support.json"), "*.json" };
}

std::unique_ptr<juce::FileChooser> makeSupportBundleChooser (const juce::File& rememberedFolder, juce::Component* parent)
{
    const auto texts = supportBundleChooserTexts (rememberedFolder);
    // The true asks for the platform's own dialog; the false keeps file packages from being
    // treated as folders.
    return std::make_unique<juce::FileChooser> (texts.title, texts.initialFile, texts.patterns, true, false, parent);
}

int supportBundleChooserFlags()
{
    return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting;
}
