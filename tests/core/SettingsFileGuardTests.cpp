/*
 * Exercises the check that runs on a settings file before JUCE opens it. Files are written into a
 * scratch folder and passed to checkSettingsFile, whose result tells whether the path may be used,
 * where a damaged file went and what to tell the user. The tests then compare the folder's listing
 * and bytes with what was written, so a lost, altered or extra file shows up. Later tests cover
 * names already taken, links, a folder that forbids the move, and a file system that refuses the
 * usual ways of moving without replacing.
 */
#include "core/SettingsFileGuard.h"
#include "tests/creator/ScratchFolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include <sys/stat.h>

using namespace vortisane;
using vortisane::testing::ScratchFolder;

namespace
{
juce::PropertiesFile::Options xmlOptions()
{
    // A negative delay turns off JUCE's timed saving, so the explicit save() calls decide when the
    // file is written and their results can be checked.
    juce::PropertiesFile::Options options;
    options.applicationName = "Vortisane";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

// As a string: JUCE's comparison of two empty memory blocks hands a null pointer to memcmp.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.getSize() == 0 ? std::string() : std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// The inside is inserted as it stands, without escaping, so a row can put raw markup or prepared
// references into the file.
juce::String properties (const juce::String& inside)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + inside + "</PROPERTIES>\n";
}
} // namespace

TEST (SettingsFileGuard, DamagedFilesAreSetAsideAndSoundOnesLeftAlone)
{
    struct Row
    {
        const char* what;
        // Makes the file at the given path and returns whether that worked; a false return ends
        // the test, since the check would then be judged on the wrong input.
        std::function<bool (const juce::File&)> write;
        bool damaged;
    };

    // The returned function holds its own copy of the content, because it runs long after the
    // parameter is gone.
    const auto text = [] (juce::String content) { return [content] (const juce::File& f) { return f.replaceWithText (content); }; };
    // Opening and closing tags balance, so the depth is the one thing wrong with such text: deep
    // (2) gives <a><a></a></a>.
    const auto deep = [] (int levels) { return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels); };
    // The names k0, k1 and so on are distinct, so the number of elements is also the number of
    // different settings.
    const auto values = [] (int count)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < count; ++i)
            out << "<VALUE name=\"k" << i << "\" val=\"\"/>";

        return out.toString();
    };

    // Rows come in near pairs that mark the limits: the maximum number of values passes and one
    // more fails, and 60000 plain references pass while 1000 escaped tags fail, because that value
    // would be deeply nested XML once unescaped. The length 27 in the row that is not UTF-8 is 12
    // bytes of opening tag, 2 bad bytes and 13 of closing tag.
    const Row rows[] = {
        { "a file JUCE wrote, with a value kept as XML",
          [] (const juce::File& f)
          {
              juce::PropertiesFile writer (f, xmlOptions());
              writer.setValue ("lastFolder", "/home/u/Music & <Loops>");
              // JUCE writes a value that parses as XML as a child element of its VALUE, so this
              // sound file has more levels than a plain list of values.
              juce::XmlElement setup ("DEVICESETUP");
              setup.setAttribute ("deviceType", "JACK");
              writer.setValue ("audioSetup", &setup);
              return writer.save();
          },
          false },
        { "a value that mentions '<' without being XML", text (properties ("<VALUE name=\"a\" val=\"1 &lt; 2 &amp; &lt;a&gt;\"/>")), false },
        { "nested far too deep", text (properties (deep (200000))), true },
        { "nested just past the guard", text (properties (deep (40))), true },
        { "a value holding deep XML as text", text (properties ("<VALUE name=\"a\" val=\"" + deep (100000) + "\"/>")), true },
        { "a value holding escaped deep XML", text (properties ("<VALUE name=\"a\" val=\"" + juce::String::repeatedString ("&lt;a&gt;", 1000) + "\"/>")), true },
        { "a value of many references", text (properties ("<VALUE name=\"a\" val=\"" + juce::String::repeatedString ("&amp;", 60000) + "\"/>")), false },
        { "another root", text ("<OTHER><VALUE name=\"a\" val=\"1\"/></OTHER>"), true },
        { "as many values as a settings file may hold", text (properties (values (maximumSettingsValues))), false },
        { "one more", text (properties (values (maximumSettingsValues + 1))), true },
        { "not XML", text ("interfaceTheme=2"), true },
        { "empty", [] (const juce::File& f) { return f.create().wasOk(); }, true },
        { "not UTF-8", [] (const juce::File& f) { return f.replaceWithData ("<PROPERTIES>\xC0\xAF</PROPERTIES>", 27); }, true },
        { "JUCE's binary form", [] (const juce::File& f)
          {
              // The binary form is a whole file that JUCE itself wrote, yet it counts as damaged
              // here because the application's settings are stored as XML.
              juce::PropertiesFile::Options options = xmlOptions();
              options.storageFormat = juce::PropertiesFile::storeAsBinary;
              juce::PropertiesFile writer (f, options);
              writer.setValue ("a", "1");
              return writer.save();
          },
          true },
        { "a named pipe", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A new folder per row keeps the listings below exact: whatever they show comes from this
        // row alone.
        ScratchFolder scratch;
        const auto file = scratch.child ("Vortisane.settings");
        ASSERT_TRUE (row.write (file));
        // Opening a pipe for reading blocks until a writer appears, so its bytes are not read
        // here. The test goes by the row's text, which must change in both places together.
        const bool regular = juce::String (row.what) != "a named pipe";
        const auto original = regular ? bytesOf (file) : std::string();

        const auto check = checkSettingsFile (file);
        // Usable holds for damaged rows too: once the bad file has been moved away, the path is
        // free for a new one.
        EXPECT_TRUE (check.usable);

        if (! row.damaged)
        {
            EXPECT_EQ (check.message, "");
            EXPECT_EQ (check.setAside, juce::File());
            EXPECT_EQ (bytesOf (file), original);
            EXPECT_EQ (scratch.listing(), "Vortisane.settings");
            continue;
        }

        const auto aside = scratch.child ("Vortisane.settings.damaged");
        EXPECT_EQ (check.setAside, aside);
        EXPECT_EQ (check.message,
                   "The settings file \"Vortisane.settings\" was damaged; it was set aside as \"Vortisane.settings.damaged\" and default "
                   "settings are used.");
        // The original name must be gone, so the file was moved and not copied.
        EXPECT_EQ (scratch.listing(), "Vortisane.settings.damaged");

        if (regular)
        {
            EXPECT_EQ (bytesOf (aside), original);
        }

        // JUCE now starts from defaults, and its next save makes a sound file.
        juce::PropertiesFile settings (file, xmlOptions());
        EXPECT_EQ (settings.getAllProperties().size(), 0);
        settings.setValue ("interfaceTheme", 2);
        ASSERT_TRUE (settings.save());
        EXPECT_EQ (checkSettingsFile (file).message, "");
    }
}

TEST (SettingsFileGuard, NothingIsReplacedAndAnAbsentFileIsNoFault)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("Vortisane-appearance.settings");

    const auto absent = checkSettingsFile (file);
    EXPECT_TRUE (absent.usable);
    EXPECT_EQ (absent.message, "");
    // An empty path, like an absent file, gives no message.
    EXPECT_EQ (checkSettingsFile (juce::File()).message, "");

    // Two damaged files in turn: the first one set aside stays as it was.
    ASSERT_TRUE (file.replaceWithText ("first"));
    EXPECT_EQ (checkSettingsFile (file).setAside, scratch.child ("Vortisane-appearance.settings.damaged"));
    ASSERT_TRUE (file.replaceWithText ("second"));
    const auto second = checkSettingsFile (file);
    // The plain name is taken by the first file, so the second gets a number, starting at 2.
    EXPECT_EQ (second.setAside, scratch.child ("Vortisane-appearance.settings.damaged-2"));
    EXPECT_TRUE (second.message.contains ("\"Vortisane-appearance.settings.damaged-2\""));
    EXPECT_EQ (scratch.child ("Vortisane-appearance.settings.damaged").loadFileAsString(), "first");
    EXPECT_EQ (scratch.child ("Vortisane-appearance.settings.damaged-2").loadFileAsString(), "second");

    // A link to a sound file is that file.
    const auto real = scratch.child ("real.settings");
    {
        juce::PropertiesFile writer (real, xmlOptions());
        writer.setValue ("a", "1");
        ASSERT_TRUE (writer.save());
    }
    ASSERT_TRUE (real.createSymbolicLink (file, true));
    EXPECT_EQ (checkSettingsFile (file).message, "");
    // The link itself must survive the check, not be swapped for a copy or moved aside.
    EXPECT_TRUE (file.isSymbolicLink());
}

TEST (SettingsFileGuard, ADamagedFileThatCannotBeMovedIsNotOpened)
{
    ScratchFolder scratch;
    const auto folder = scratch.child ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("Vortisane.settings");
    // Fifty levels are refused for certain, as the table above already expects 40 to be.
    ASSERT_TRUE (file.replaceWithText (properties (juce::String::repeatedString ("<a>", 50))));
    // Renaming a file needs write permission on its folder, so this makes setting it aside fail
    // while the file stays readable.
    ASSERT_TRUE (folder.setReadOnly (true, false));

    // The superuser can write here regardless of permissions; the move would then succeed and the
    // expectations below would not apply.
    if (folder.getChildFile ("probe").create().wasOk())
    {
        folder.setReadOnly (false, false);
        GTEST_SKIP() << "running with privileges that ignore folder permissions";
    }

    const auto check = checkSettingsFile (file);
    // Write permission comes back before the expectations, so the scratch folder can be deleted
    // however they turn out.
    folder.setReadOnly (false, false);

    // With the damaged file still in place the path must not be opened: JUCE would parse the deep
    // nesting, and a save would overwrite the file.
    EXPECT_FALSE (check.usable);
    EXPECT_EQ (check.message,
               "The settings file \"Vortisane.settings\" is damaged and could not be set aside; default settings are used and not saved.");
    EXPECT_TRUE (file.existsAsFile());
}

// A profile on an exFAT or FAT disk mounted through FUSE: rename takes no flag and hard links are
// refused. A damaged settings file there was never set aside ("could not be set aside; default
// settings are used and not saved") and no setting was saved again until the user removed it.
TEST (SettingsFileGuard, ADamagedFileIsSetAsideOnAFileSystemWithoutNoReplaceRenameOrHardLinks)
{
    const NoReplaceMoveCalls fatThroughFuse { [] (const char*, const char*)
                                              {
                                                  errno = EINVAL;
                                                  return -1;
                                              },
                                              [] (const char*, const char*)
                                              {
                                                  errno = EPERM;
                                                  return -1;
                                              } };

    ScratchFolder scratch;
    const auto file = scratch.child ("Vortisane.settings");

    ASSERT_TRUE (file.replaceWithText ("first"));
    const auto first = checkSettingsFile (file, fatThroughFuse);
    EXPECT_TRUE (first.usable);
    EXPECT_EQ (first.setAside, scratch.child ("Vortisane.settings.damaged"));
    EXPECT_EQ (first.message, "The settings file \"Vortisane.settings\" was damaged; it was set aside as \"Vortisane.settings.damaged\" "
                              "and default settings are used.");

    // The file set aside first is never replaced.
    ASSERT_TRUE (file.replaceWithText ("second"));
    // With both calls refused, nothing in the system guards the taken name, so this shows that the
    // fallback still looks for a free one.
    EXPECT_EQ (checkSettingsFile (file, fatThroughFuse).setAside, scratch.child ("Vortisane.settings.damaged-2"));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (scratch.child ("Vortisane.settings.damaged").loadFileAsString(), "first");
    EXPECT_EQ (scratch.child ("Vortisane.settings.damaged-2").loadFileAsString(), "second");
}
