#pragma once

#include "core/FileTimes.h"
#include "creator/presets/PresetLibrary.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace vortisane::testing
{
// A presets folder and a settings folder of their own, and a library made on them.
class PresetLibraryFixture : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    juce::File presets = scratch.child ("Presets");
    juce::File browserFile = scratch.child ("config/PresetBrowser.xml");
    juce::File indexFile = scratch.child ("config/PresetIndex.xml");
    std::unique_ptr<PresetLibrary> library;

    void SetUp() override { presets.createDirectory(); }

    PresetLibrary& open (PresetLibrary::FileSteps steps = PresetLibrary::FileSteps::real())
    {
        library.reset();
        library = std::make_unique<PresetLibrary> (presets, browserFile, std::move (steps));
        return *library;
    }

    // A small valid preset; attributes is spliced into the root element as written.
    static juce::String presetText (const juce::String& attributes = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VORTISANE_STATE " + attributes
                + " program=\"0\">\r\n  <PARAM id=\"drive\" value=\"42.0\"/>\r\n</VORTISANE_STATE>\r\n";
    }

    // A file written a minute ago: settled, so that a damaged one is quarantined at the first scan.
    // The time keeps its milliseconds, so two writes still show as a change.
    juce::File writePreset (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = writeFreshPreset (relativePath, text);
        setModifiedMilliseconds (file, vortisane::fileModifiedMilliseconds (file) - 60000);
        return file;
    }

    // A file written just now, as one being copied in looks.
    juce::File writeFreshPreset (const juce::String& relativePath, const juce::String& text)
    {
        const auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    const PresetIndexEntry* entryFor (const juce::File& file) const
    {
        for (const auto& entry : library->getEntries())
            if (entry.source == PresetSource::user && entry.file == file)
                return &entry;

        return nullptr;
    }

    int userEntryCount() const
    {
        int count = 0;

        for (const auto& entry : library->getEntries())
            count += entry.source == PresetSource::user ? 1 : 0;

        return count;
    }

    // Sets a file's modification time to the millisecond (JUCE's own setter keeps whole seconds).
    static void setModifiedMilliseconds (const juce::File& file, juce::int64 milliseconds)
    {
        const timespec times[2] { { 0, UTIME_OMIT }, { (time_t) (milliseconds / 1000), (long) (milliseconds % 1000) * 1000000L } };
        ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
    }
};
} // namespace vortisane::testing
