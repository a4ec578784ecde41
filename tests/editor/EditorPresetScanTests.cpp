#include "creator/presets/PresetLibraryFiles.h"
#include "creator/presets/SharedPresetScan.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/HeldPresetFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::String presetXml (const juce::String& name, float drive)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VORTISANE_STATE presetName=\"" + name
            + "\" presetCategory=\"Texture\" presetTags=\"dark,wide\" program=\"0\">\n  <PARAM id=\"drive\" value=\"" + juce::String (drive)
            + "\"/>\n</VORTISANE_STATE>\n";
}

juce::StringArray itemTexts (juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

// The state of a session whose sound was last loaded from the user preset file.
juce::MemoryBlock stateAfterLoading (const juce::File& preset)
{
    juce::MemoryBlock state;
    auto processor = makePreparedProcessor (false);
    EXPECT_TRUE (waitForPresetLibrary (*processor));
    const auto* entry = processor->getPresetLibrary().findEntry (vortisane::userPresetId (preset));
    EXPECT_NE (entry, nullptr);

    if (entry != nullptr)
    {
        juce::String error;
        EXPECT_TRUE (processor->loadPresetEntry (*entry, error)) << error;
        processor->getStateInformation (state);
    }

    return state;
}
} // namespace

// A project is reopened while the presets folder is still being scanned: the window opens at once
// with the factory programs, and when the scan has finished the list shows the user presets and
// names the preset the sound came from, with no click, key or timer tick (the test's window runs no
// timer, so only the library's notice can refill the list).
TEST (PresetBrowserScan, TheListFillsInAndNamesTheRestoredPresetWhenTheFirstScanHasFinished)
{
    SharedPresetScan::clear();
    const auto folder = vortisane::presetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto foo = folder.getChildFile ("Foo.vortisane");
    ASSERT_TRUE (foo.replaceWithText (presetXml ("Foo", 61.0f)));
    ASSERT_TRUE (folder.getChildFile ("Bar.vortisane").replaceWithText (presetXml ("Bar", 23.0f)));

    const auto state = stateAfterLoading (foo);
    ASSERT_GT (state.getSize(), 0u);
    SharedPresetScan::clear();

    auto held = std::make_unique<HeldPresetFolder> (folder);
    auto processor = makePreparedProcessor (false);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (processor->getPresetLibrary().isFirstScanPending());

    EditorWindow window (*processor);
    auto& browser = *dynamic_cast<juce::ComboBox*> (window.find ("presetBrowser"));
    EXPECT_EQ (browser.getNumItems(), 37);
    EXPECT_FALSE (itemTexts (browser).contains ("Foo"));
    EXPECT_EQ (browser.getSelectedId(), 0) << "the sound's preset is not listed yet";
    EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 61.0f);
    window.screenshot ("preset-browser-while-first-scan-runs");

    held.reset();

    for (int i = 0; i < 6000 && ! itemTexts (browser).contains ("Foo"); ++i)
        pumpMessages (10);

    EXPECT_FALSE (processor->getPresetLibrary().isFirstScanPending());
    EXPECT_EQ (browser.getNumItems(), 37 + 2);
    EXPECT_TRUE (itemTexts (browser).contains ("Foo"));
    EXPECT_TRUE (itemTexts (browser).contains ("Bar"));
    EXPECT_EQ (browser.getText(), "Foo");
    EXPECT_TRUE (window.find ("renameUserPreset")->isEnabled()) << "the named user preset can be managed at once";
    window.screenshot ("preset-browser-after-first-scan");
    SharedPresetScan::clear();
}
