#include "creator/presets/FactoryBank.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "creator/presets/SharedPresetScan.h"
#include "tests/support/HeldPresetFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

namespace vortisane::testing
{
namespace
{
// Every file below the folder with its size and modification time, so that a test can prove that
// nothing was written there.
juce::String snapshotOf (const juce::File& folder)
{
    juce::StringArray lines;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        lines.add (f.getRelativePathFrom (folder) + " " + juce::String (f.isDirectory() ? -1 : f.getSize()) + " "
                   + juce::String (f.isDirectory() ? 0 : f.getLastModificationTime().toMilliseconds()));

    lines.sort (false);
    return lines.joinIntoString ("\n");
}

void writePresetFile (const juce::String& name)
{
    const auto file = vortisane::presetsFolder().getChildFile (name + ".vortisane");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VORTISANE_STATE presetName=\"" + name
                                               + "\" program=\"0\">\r\n  <PARAM id=\"drive\" value=\"42.0\"/>\r\n</VORTISANE_STATE>\r\n",
                                       false, false, nullptr));
}

juce::StringArray listedIds (VortisaneAudioProcessor& processor)
{
    juce::StringArray ids;

    for (const auto& entry : processor.findEntries ("", "", false, ""))
        ids.add (entry.id + " " + entry.name);

    return ids;
}

// With an index on the disk that matches the folder, a new instance writes nothing, whether it takes
// over the scan of an instance already open or scans for itself; a folder that changed is indexed anew.
TEST (ProcessorPresetIndex, ConstructingWritesTheIndexOnlyWhenItIsOutOfDate)
{
    for (const bool alone : { false, true })
    {
        SCOPED_TRACE (alone ? "first instance of the process" : "further instance");
        SharedPresetScan::clear();
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        home.deleteRecursively();
        home.createDirectory();
        writePresetFile ("Alpha17");
        writePresetFile ("Beta17");

        auto first = makePluginProcessor();
        ASSERT_TRUE (waitForPresetLibrary (*first));
        const auto index = vortisane::presetBrowserFile().getSiblingFile ("PresetIndex.xml");
        ASSERT_TRUE (index.existsAsFile());
        ASSERT_TRUE (index.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
        const auto indexText = index.loadFileAsString();
        const auto before = snapshotOf (vortisane::presetsFolder());

        if (alone)
        {
            first.reset();
            SharedPresetScan::clear();
        }

        auto second = makePluginProcessor();
        ASSERT_TRUE (waitForPresetLibrary (*second));
        EXPECT_EQ (snapshotOf (vortisane::presetsFolder()), before);
        EXPECT_EQ (index.getLastModificationTime(), juce::Time (2001, 0, 1, 0, 0));
        EXPECT_EQ (index.loadFileAsString(), indexText);
        EXPECT_FALSE (vortisane::presetBrowserFile().exists());
        EXPECT_EQ (listedIds (*second).size(), 37 + 2);

        writePresetFile ("Gamma17");
        auto third = makePluginProcessor();
        ASSERT_TRUE (waitForPresetLibrary (*third));
        EXPECT_NE (index.getLastModificationTime(), juce::Time (2001, 0, 1, 0, 0));
        EXPECT_TRUE (index.loadFileAsString().contains ("Gamma17"));
        EXPECT_TRUE (listedIds (*third).joinIntoString ("\n").contains ("Gamma17"));
    }

    SharedPresetScan::clear();
}

TEST (ProcessorPresetIndex, AFurtherInstanceListsTheSameEntriesAndSeesPresetsAddedLaterAfterARescan)
{
    SharedPresetScan::clear();
    writePresetFile ("Alpha17");
    writePresetFile ("Beta17");

    auto first = makePluginProcessor();
    auto second = makePluginProcessor();
    ASSERT_TRUE (waitForPresetLibrary (*first));
    ASSERT_TRUE (waitForPresetLibrary (*second));
    EXPECT_EQ (listedIds (*second), listedIds (*first));
    EXPECT_EQ (listedIds (*second).size(), 37 + 2);

    writePresetFile ("Gamma17"); // as another process would
    second->refreshPresets();
    EXPECT_TRUE (listedIds (*second).joinIntoString ("\n").contains ("Gamma17"));
    SharedPresetScan::clear();
}

// A host constructing an instance while the presets folder is still being scanned (here: held by
// another scan) does not wait for it: the instance answers the host's program list and lists the
// factory programs at once, and the user presets once the scan has finished.
TEST (ProcessorPresetIndex, ConstructingDoesNotWaitForTheFirstScan)
{
    SharedPresetScan::clear();
    writePresetFile ("Alpha17");
    writePresetFile ("Beta17");

    auto held = std::make_unique<HeldPresetFolder> (vortisane::presetsFolder());
    auto processor = makePluginProcessor();
    EXPECT_TRUE (processor->getPresetLibrary().isFirstScanPending());
    EXPECT_EQ (processor->getNumPrograms(), 37);
    EXPECT_EQ (processor->getProgramName (36), juce::String (juce::CharPointer_UTF8 (getFactoryProgram (36).name)));
    EXPECT_EQ (listedIds (*processor).size(), 37);

    // A rescan asked for meanwhile (the editor's timer, a loaded preset) is left to the running scan.
    processor->refreshPresets();
    EXPECT_EQ (listedIds (*processor).size(), 37);

    held.reset();
    ASSERT_TRUE (waitForPresetLibrary (*processor));
    EXPECT_EQ (listedIds (*processor).size(), 37 + 2);
    EXPECT_TRUE (listedIds (*processor).joinIntoString ("\n").contains ("Beta17"));
    SharedPresetScan::clear();
}

// A host restoring a project right after constructing the instance, whose state names a user preset
// as the sound's last preset: the sound and the recent list are restored at once, without the
// library; the preset's library entry is there once the first scan has listed it.
TEST (ProcessorPresetIndex, AStateNamingAUserPresetIsRestoredRightAfterConstruction)
{
    SharedPresetScan::clear();
    writePresetFile ("Alpha17");
    const auto alpha = vortisane::presetsFolder().getChildFile ("Alpha17.vortisane");

    juce::MemoryBlock state;
    {
        auto saving = makePluginProcessor();
        ASSERT_TRUE (waitForPresetLibrary (*saving));
        const auto* entry = saving->getPresetLibrary().findEntry (vortisane::userPresetId (alpha));
        ASSERT_NE (entry, nullptr);
        juce::String error;
        ASSERT_TRUE (saving->loadPresetEntry (*entry, error)) << error;
        saving->getStateInformation (state);
    }

    SharedPresetScan::clear();
    auto held = std::make_unique<HeldPresetFolder> (vortisane::presetsFolder());
    auto processor = makePluginProcessor();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (processor->getPresetLibrary().isFirstScanPending());

    EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 42.0f);
    const auto recent = processor->getRecentPresets();
    ASSERT_FALSE (recent.empty());
    EXPECT_EQ (recent.front().file, alpha);
    EXPECT_TRUE (recent.front().valid);
    EXPECT_EQ (processor->getPresetLibrary().findEntry (vortisane::userPresetId (alpha)), nullptr);

    held.reset();
    ASSERT_TRUE (waitForPresetLibrary (*processor));
    const auto* entry = processor->getPresetLibrary().findEntry (vortisane::userPresetId (alpha));
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->valid);
    EXPECT_EQ (entry->name, "Alpha17");
    SharedPresetScan::clear();
}

// A host that makes an instance only to look at it and lets go at once, while the first scan is
// still waiting for the folder: letting go neither hangs nor writes anything into the user's folders.
TEST (ProcessorPresetIndex, LettingGoOfAnInstanceWhoseScanHasNotFinished)
{
    SharedPresetScan::clear();
    writePresetFile ("Alpha17");
    const auto before = snapshotOf (vortisane::presetsFolder());

    {
        HeldPresetFolder held (vortisane::presetsFolder());
        auto processor = makePluginProcessor();
        // The message loop starts the scan, which then waits for the folder.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        ASSERT_TRUE (processor->getPresetLibrary().isFirstScanPending());
        processor.reset();
    }

    EXPECT_EQ (snapshotOf (vortisane::presetsFolder()), before);
    EXPECT_FALSE (vortisane::presetBrowserFile().getSiblingFile ("PresetIndex.xml").exists());
    SharedPresetScan::clear();
}
} // namespace
} // namespace vortisane::testing
