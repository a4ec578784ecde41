#include "creator/presets/PresetFileReader.h"
#include "tests/creator/presets/PresetLibraryFixture.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vortisane;
using namespace vortisane::testing;

namespace
{
class PresetLibraryOutsideFiles : public PresetLibraryFixture
{
};

bool isStill (const juce::File& file, mode_t type)
{
    struct stat info
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

// Writes text to the file of these exact path bytes, whatever JUCE would make of them.
bool writeRawPath (const std::string& path, const juce::String& text)
{
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    const auto* bytes = text.toRawUTF8();
    const auto size = (ssize_t) text.getNumBytesAsUTF8();
    const bool written = ::write (fd, bytes, (size_t) size) == size;
    return ::close (fd) == 0 && written;
}

bool existsAtRawPath (const juce::File& file)
{
    struct stat info
    {
    };

    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

// Named like presets in the presets folder and its quarantine: a named pipe and links to devices
// that never end. The library comes up (it is built while the plug-in loads), lists none of them and
// leaves them where they are; the real preset beside them is listed.
TEST_F (PresetLibraryOutsideFiles, PipesAndDeviceLinksAreSkippedWithoutBeingOpened)
{
    const auto real = writePreset ("Real.vortisane", presetText ("presetName=\"Real\""));
    presets.getChildFile ("Quarantine").createDirectory();

    const juce::File hostile[] {
        makeNamedPipe (presets.getChildFile ("Pipe.vortisane")),
        makeLink (presets.getChildFile ("Zero.vortisane"), "/dev/zero"),
        makeLink (presets.getChildFile ("Random.VORTISANE"), "/dev/urandom"),
        makeNamedPipe (presets.getChildFile ("Quarantine/Pipe.vortisane")),
        makeLink (presets.getChildFile ("Quarantine/Zero.vortisane"), "/dev/zero"),
    };

    for (const auto& file : hostile)
        ASSERT_NE (file, juce::File());

    const auto outcome = runInChildWithin (20000,
                                           [&]
                                           {
                                               PresetLibrary built (presets, browserFile);
                                               int users = 0;

                                               for (const auto& entry : built.getEntries())
                                               {
                                                   if (entry.source != PresetSource::user)
                                                       continue;

                                                   ++users;

                                                   if (entry.file != real || ! entry.valid)
                                                       return false;
                                               }

                                               return users == 1;
                                           });

    EXPECT_EQ (outcome, ChildOutcome::passed) << describe (outcome);

    EXPECT_TRUE (isStill (hostile[0], S_IFIFO));
    EXPECT_TRUE (isStill (hostile[1], S_IFLNK));
    EXPECT_TRUE (isStill (hostile[2], S_IFLNK));
    EXPECT_TRUE (isStill (hostile[3], S_IFIFO));
    EXPECT_TRUE (isStill (hostile[4], S_IFLNK));
    EXPECT_EQ (presets.getChildFile ("Quarantine").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

// The same files chosen as a preset to load: refused with a sentence before they are opened.
TEST_F (PresetLibraryOutsideFiles, APipeOrDeviceChosenAsAPresetIsRefusedWithASentence)
{
    const juce::File hostile[] {
        makeNamedPipe (scratch.child ("Pipe.vortisane")),
        makeLink (scratch.child ("Zero.vortisane"), "/dev/zero"),
        makeLink (scratch.child ("Random.vortisane"), "/dev/urandom"),
    };

    for (const auto& file : hostile)
        ASSERT_NE (file, juce::File());

    const auto outcome = runInChildWithin (10000,
                                           [&]
                                           {
                                               for (const auto& file : hostile)
                                               {
                                                   juce::ValueTree tree;
                                                   juce::String message;

                                                   if (readPresetFile (file, "VORTISANE_STATE", tree, message) || tree.isValid()
                                                       || message != "The selected preset is not a regular file."
                                                       || hashPresetFileContent (file).isNotEmpty()
                                                       || parseXmlFile (file, 1 << 20) != nullptr)
                                                       return false;
                                               }

                                               return true;
                                           });

    EXPECT_EQ (outcome, ChildOutcome::passed) << describe (outcome);
}

// A preset an editor saved as UTF-16 (after its mark) is a preset: listed under its name, and left
// where the user put it rather than set aside as damaged.
TEST_F (PresetLibraryOutsideFiles, APresetSavedAsUtf16IsListedAndStaysInPlace)
{
    const auto file = presets.getChildFile ("Wide.vortisane");
    ASSERT_TRUE (file.replaceWithText (presetText ("presetName=\"Wide\""), true, true, "\r\n"));
    setModifiedMilliseconds (file, vortisane::fileModifiedMilliseconds (file) - 60000);

    open();
    const auto* entry = entryFor (file);
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->valid) << entry->error;
    EXPECT_EQ (entry->name, "Wide");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("Quarantine/Wide.vortisane").exists());
}

// A preset unpacked from an archive without read permission is refused with what stands in the way,
// not as a file that is no preset.
TEST_F (PresetLibraryOutsideFiles, APresetThatMayNotBeReadIsRefusedAsOneThatCannotBeOpened)
{
    const auto file = writePreset ("Locked.vortisane", presetText ("presetName=\"Locked\""));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    const auto outcome = runUnprivilegedInChildWithin (20000,
                                                       [&]
                                                       {
                                                           juce::ValueTree tree;
                                                           juce::String message;
                                                           const auto read = readPresetFile (file, "VORTISANE_STATE", tree, message);
                                                           std::fprintf (stderr, "message: %s\n", message.toRawUTF8());
                                                           return ! read && message == "The preset file cannot be opened." && ! tree.isValid();
                                                       });

    EXPECT_EQ (outcome, ChildOutcome::passed) << describe (outcome);
    ::chmod (file.getFullPathName().toRawUTF8(), 0600);
}

// Names unpacked from an archive that hold overlong byte sequences, which are not UTF-8 but decode to
// fewer bytes than they take (a zero character, a slash, a letter). The library comes up over them,
// and every preset it lists is a file that is there under the bytes it was listed by.
TEST_F (PresetLibraryOutsideFiles, NamesWithOverlongByteSequencesAreListedWithTheirOwnBytes)
{
    const auto real = writePreset ("Real.vortisane", presetText ("presetName=\"Real\""));
    const std::string tail (180, 'b');
    const std::string names[] {
        std::string ("a\xc0\x80") + tail + ".vortisane",
        std::string ("\xe0\x80\xaf") + tail + ".vortisane",
        std::string ("\xc1\xbf\xc1\xbf") + tail + ".vortisane",
        std::string ("\xf0\x80\x80\x80") + tail + ".vortisane",
    };
    const auto folder = presets.getFullPathName().toStdString() + "/";

    for (const auto& name : names)
        ASSERT_TRUE (writeRawPath (folder + name, presetText()));

    const auto outcome = runInChildWithin (20000,
                                           [&]
                                           {
                                               for (int round = 0; round < 3; ++round)
                                               {
                                                   PresetLibrary built (presets, browserFile);
                                                   int users = 0;
                                                   bool realListed = false;

                                                   for (const auto& entry : built.getEntries())
                                                   {
                                                       if (entry.source != PresetSource::user)
                                                           continue;

                                                       ++users;
                                                       realListed = realListed || entry.file == real;

                                                       if (! existsAtRawPath (entry.file))
                                                           return false;
                                                   }

                                                   if (! realListed || users != 1 + (int) std::size (names))
                                                       return false;
                                               }

                                               return true;
                                           });

    EXPECT_EQ (outcome, ChildOutcome::passed) << describe (outcome);

    for (const auto& name : names)
        EXPECT_EQ (::access ((folder + name).c_str(), F_OK), 0);
}
