// The preset panel's group on its own, without an editor around it.

#include "creator/presets/PresetLibraryFiles.h"
#include "editor/browser/PresetBrowserActions.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/RecordedFeedback.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <algorithm>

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
// periodic rescan: ten seconds of timer ticks at whatever rate the timer runs, not before. The
// rescan looks at the folder on the library's own thread; its result is listed when it has finished.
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
        EXPECT_TRUE (processor->getPresetLibrary().waitForBackgroundRescan (0)) << "no rescan before the tenth second";
        actions.tick (timerHz);
        ASSERT_TRUE (processor->getPresetLibrary().waitForBackgroundRescan (60000)) << timerHz;

        // The library's notice rebuilds the list (a minute at most, so a test that goes wrong fails).
        for (int i = 0; i < 6000 && ! listed (actions, name); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_TRUE (listed (actions, name)) << timerHz;
        EXPECT_EQ (c.browser.getNumItems(), (int) actions.visiblePresets().size()) << timerHz;
        EXPECT_EQ (activeVariant, -2) << "a rescan loads nothing";
    }
}

// The periodic rescan of a folder nothing changed leaves the list as it is: rebuilding the list of a
// library of thousands of presets held the window every ten seconds. A favourite starred by another
// instance meanwhile is shown at the rescan all the same.
TEST (PresetBrowserActions, PeriodicRescanOfAnUnchangedFolderRebuildsTheListOnlyForAChange)
{
    constexpr int timerHz = 30;
    ASSERT_TRUE (writeUserPreset ("Steady"));
    auto processor = makePreparedProcessor (false);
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
    ASSERT_TRUE (listed (actions, "Steady"));
    // The first scan's own notice (already posted) rebuilds the list once more.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto tenSeconds = [&]
    {
        for (int i = 0; i < timerHz * 10; ++i)
            actions.tick (timerHz);

        EXPECT_TRUE (processor->getPresetLibrary().waitForBackgroundRescan (60000));
        // Delivers the library's notice, which the finished scan has already posted if it owed one.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    };

    // Twice: the first rescan after the library's first scan reads the index that scan left.
    for (int round = 0; round < 2; ++round)
    {
        const auto rebuilds = actions.selectorRebuilds();
        tenSeconds();
        EXPECT_EQ (actions.selectorRebuilds(), rebuilds) << round;
        EXPECT_TRUE (listed (actions, "Steady")) << round;
    }

    const auto steady = vortisane::userPresetId (vortisane::presetsFolder().getChildFile ("Steady.vortisane"));
    {
        auto other = makePreparedProcessor (false);
        ASSERT_TRUE (waitForPresetLibrary (*other));
        ASSERT_TRUE (other->getPresetLibrary().setFavourite (steady, true));
    }

    const auto rebuilds = actions.selectorRebuilds();
    tenSeconds();
    EXPECT_GT (actions.selectorRebuilds(), rebuilds);
    const auto shown = std::find_if (actions.visiblePresets().begin(), actions.visiblePresets().end(),
                                     [&steady] (const PresetIndexEntry& e) { return e.id == steady; });
    ASSERT_NE (shown, actions.visiblePresets().end());
    EXPECT_TRUE (shown->favourite);
}
