// The preset panel's group on its own, without an editor around it.

#include "creator/presets/PresetLibraryFiles.h"
#include "editor/browser/PresetBrowserActions.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/RecordedFeedback.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
struct PresetControls
{
    PresetControls()
    {
        sourceFilter.addItemList ({ "ALL", "FACTORY", "USER" }, 1);
        sourceFilter.setSelectedId (3, juce::dontSendNotification);
        tagFilter.addItemList ({ "ALL" }, 1);
        tagFilter.setSelectedId (1, juce::dontSendNotification);
    }

    juce::Component parent;
    juce::ComboBox browser, sourceFilter, tagFilter;
    juce::TextEditor textSearch;
    juce::ToggleButton favouriteFilter, levelLock;
    juce::TextButton recentPresets, revertExperiment, keepExperiment, rename, duplicate, editMetadata, moveToTrash, workflowTools;
    std::unique_ptr<juce::AlertWindow> dialog;
};

bool writeUserPreset (const juce::String& name)
{
    const auto folder = vortisane::presetsFolder();
    return folder.createDirectory().wasOk()
            && folder.getChildFile (name + ".vortisane")
                       .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VORTISANE_STATE presetName=\"" + name
                                         + "\" presetCategory=\"Texture\" program=\"0\">\n  <PARAM id=\"drive\" value=\"40\"/>\n"
                                           "</VORTISANE_STATE>\n");
}

bool listed (const PresetBrowserActions& actions, const juce::String& name)
{
    for (const auto& entry : actions.visiblePresets())
        if (entry.name == name)
            return true;

    return false;
}
} // namespace

// A preset another instance (or the user's file manager) put into the folder shows up at the next
// periodic rescan: ten seconds of timer ticks at whatever rate the timer runs, not before.
TEST (PresetBrowserActions, PeriodicRescanListsAPresetSavedOutsideTheWindowAfterTenSeconds)
{
    for (const int timerHz : { 60, 24 })
    {
        auto processor = makePreparedProcessor (false);
        // The ticks below take no time: the library's first scan must have been listed before them.
        ASSERT_TRUE (waitForPresetLibrary (*processor));
        PresetControls c;
        RecordedFeedback feedback;
        int activeVariant = -2;

        PresetBrowserActions actions (*processor, feedback,
                                      PresetBrowserActions::Controls { c.parent, c.browser, c.sourceFilter, c.tagFilter, c.textSearch,
                                                                       c.favouriteFilter, c.levelLock, c.recentPresets, c.revertExperiment,
                                                                       c.keepExperiment, c.rename, c.duplicate, c.editMetadata,
                                                                       c.moveToTrash, c.workflowTools, c.dialog },
                                      activeVariant, {});
        actions.refreshPresetSelector();

        const auto name = "Outside" + juce::String (timerHz);
        ASSERT_TRUE (writeUserPreset (name));
        ASSERT_FALSE (listed (actions, name));

        for (int i = 1; i < timerHz * 10; ++i)
            actions.tick (timerHz);

        EXPECT_FALSE (listed (actions, name)) << timerHz;
        actions.tick (timerHz);
        EXPECT_TRUE (listed (actions, name)) << timerHz;
        EXPECT_EQ (c.browser.getNumItems(), (int) actions.visiblePresets().size()) << timerHz;
        EXPECT_EQ (activeVariant, -2) << "a rescan loads nothing";
    }
}
