#include "core/UserFolders.h"
#include "editor/settings/EditorSettings.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

namespace
{
// A scratch area: a settings file, a fallback (music) folder, a preferred folder and a folder to store.
struct SettingsFolders
{
    juce::TemporaryFile scratch;
    juce::File root = scratch.getFile();
    juce::File file = root.getChildFile ("cfg").getChildFile ("Vortisane.settings");
    juce::File music = root.getChildFile ("Music");
    juce::File preferred = root.getChildFile ("Documents");
    juce::File chosen = root.getChildFile ("Loops");

    SettingsFolders()
    {
        root.createDirectory();
        music.createDirectory();
        preferred.createDirectory();
        chosen.createDirectory();
    }
    ~SettingsFolders() { root.deleteRecursively(); }

    juce::String storedOnDisk (const juce::String& key) const
    {
        juce::PropertiesFile reader (file, EditorSettings::editorSettingsOptions ("Vortisane"));
        return reader.getValue (key);
    }
};
} // namespace

TEST (EditorSettings, RememberedFolderFollowsWhatIsOnDisk)
{
    // What is stored under the key -> which folder the next dialog opens in.
    enum class Stored
    {
        nothing,
        folder,
        deletedFolder,
        plainFile,
        relativePath,
        windowsPath
    };
    struct Case
    {
        const char* name;
        Stored stored;
        bool passPreferred;
        const char* expected; // "chosen", "preferred" or "music"
    };
    const Case cases[] = {
        { "stored folder wins over preferred", Stored::folder, true, "chosen" },
        { "empty file, preferred given", Stored::nothing, true, "preferred" },
        { "empty file, no preferred", Stored::nothing, false, "music" },
        { "deleted folder falls back to preferred", Stored::deletedFolder, true, "preferred" },
        { "deleted folder falls back to music", Stored::deletedFolder, false, "music" },
        { "a plain file is no folder", Stored::plainFile, false, "music" },
        { "a relative value is absent", Stored::relativePath, true, "preferred" },
        { "a copied Windows path is absent", Stored::windowsPath, false, "music" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SettingsFolders folders;
        {
            juce::PropertiesFile writer (folders.file, EditorSettings::editorSettingsOptions ("Vortisane"));
            switch (c.stored)
            {
                case Stored::nothing: break;
                case Stored::folder: writer.setValue ("audioDirectory", folders.chosen.getFullPathName()); break;
                case Stored::deletedFolder:
                    writer.setValue ("audioDirectory", folders.chosen.getFullPathName());
                    folders.chosen.deleteRecursively();
                    break;
                case Stored::plainFile:
                {
                    const auto plain = folders.root.getChildFile ("notes.txt");
                    plain.replaceWithText ("x");
                    writer.setValue ("audioDirectory", plain.getFullPathName());
                    break;
                }
                case Stored::relativePath: writer.setValue ("audioDirectory", "Loops"); break;
                case Stored::windowsPath: writer.setValue ("audioDirectory", "C:\\Music"); break;
            }
            writer.saveIfNeeded();
        }

        EditorSettings settings (folders.file, "Vortisane", folders.music);
        const auto result = settings.rememberedFolder ("audioDirectory", c.passPreferred ? folders.preferred : juce::File());
        const auto expected = juce::String (c.expected) == "chosen" ? folders.chosen
                : juce::String (c.expected) == "preferred"          ? folders.preferred
                                                                    : folders.music;
        EXPECT_EQ (result.getFullPathName(), expected.getFullPathName());
        // Looking a folder up never creates one.
        if (c.stored == Stored::deletedFolder)
        {
            EXPECT_FALSE (folders.chosen.exists());
        }
    }
}

TEST (EditorSettings, RememberFolderStoresFoldersOnceAndAtOnce)
{
    SettingsFolders folders;
    EditorSettings settings (folders.file, "Vortisane", folders.music);

    // A chosen file stores its folder, and the value is on disk without waiting for the save delay.
    settings.rememberFolder ("audioExportDirectory", folders.chosen.getChildFile ("loop.wav"));
    EXPECT_EQ (folders.storedOnDisk ("audioExportDirectory"), folders.chosen.getFullPathName());

    // A chosen folder stores itself.
    settings.rememberFolder ("socialExportDirectory", folders.preferred);
    EXPECT_EQ (folders.storedOnDisk ("socialExportDirectory"), folders.preferred.getFullPathName());

    // The same folder again writes nothing: the removed file is not written back.
    ASSERT_TRUE (folders.file.deleteFile());
    settings.rememberFolder ("socialExportDirectory", folders.preferred);
    EXPECT_FALSE (folders.file.exists());

    // A file under a folder that no longer exists stores nothing; the old value stays.
    settings.rememberFolder ("audioExportDirectory", folders.root.getChildFile ("gone").getChildFile ("take.wav"));
    EXPECT_FALSE (folders.file.exists());
    EXPECT_EQ (settings.rememberedFolder ("audioExportDirectory").getFullPathName(), folders.chosen.getFullPathName());

    // Keys are case-sensitive and independent.
    EXPECT_EQ (settings.rememberedFolder ("AudioExportDirectory").getFullPathName(), folders.music.getFullPathName());

    // A new folder for a key is written again, and a second store (another editor) reads it.
    settings.rememberFolder ("audioExportDirectory", folders.music);
    EditorSettings other (folders.file, "Vortisane", folders.preferred);
    EXPECT_EQ (other.rememberedFolder ("audioExportDirectory").getFullPathName(), folders.music.getFullPathName());
}

// The program and every plug-in window keep the one file open at once: a folder one of them
// stores survives the next store of another, and the others' dialogs open in it.
TEST (EditorSettings, StoresOpenAtOnceKeepAndReadEachOthersFolders)
{
    SettingsFolders folders;
    EditorSettings first (folders.file, "Vortisane", folders.music);
    EditorSettings second (folders.file, "Vortisane", folders.music);

    first.rememberFolder ("sourceDirectory", folders.chosen);
    second.rememberFolder ("audioExportDirectory", folders.preferred);
    first.rememberFolder ("socialExportDirectory", folders.chosen);

    EXPECT_EQ (folders.storedOnDisk ("sourceDirectory"), folders.chosen.getFullPathName());
    EXPECT_EQ (folders.storedOnDisk ("audioExportDirectory"), folders.preferred.getFullPathName());
    EXPECT_EQ (folders.storedOnDisk ("socialExportDirectory"), folders.chosen.getFullPathName());
    EXPECT_EQ (second.rememberedFolder ("sourceDirectory").getFullPathName(), folders.chosen.getFullPathName());
    EXPECT_EQ (first.rememberedFolder ("audioExportDirectory").getFullPathName(), folders.preferred.getFullPathName());
}

TEST (EditorSettings, DefaultFileLivesInTheApplicationDataFolder)
{
    const auto file = EditorSettings::defaultSettingsFile ("Vortisane");
    ASSERT_NE (file, juce::File());
    EXPECT_EQ (file.getFileName(), "Vortisane.settings");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Zemk");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), vortisane::UserFolders::applicationData());
}

TEST (EditorSettings, ADamagedFileIsSetAsideAndDefaultsAreUsed)
{
    SettingsFolders folders;
    ASSERT_TRUE (folders.file.getParentDirectory().createDirectory().wasOk());

    // Deep enough to overflow the stack inside JUCE's own XML reader.
    const auto damaged = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE name=\"x\">", 200000) + "</PROPERTIES>";
    ASSERT_TRUE (folders.file.replaceWithText (damaged));

    EditorSettings settings (folders.file, "Vortisane", folders.music);
    EXPECT_EQ (settings.getLoadMessage(), "The settings file \"Vortisane.settings\" was damaged; it was set aside as "
                                          "\"Vortisane.settings.damaged\" and default settings are used.");
    EXPECT_EQ (folders.file.getSiblingFile ("Vortisane.settings.damaged").loadFileAsString(), damaged);
    EXPECT_EQ (settings.rememberedFolder ("audioDirectory"), folders.music);

    settings.rememberFolder ("audioDirectory", folders.chosen);
    EXPECT_EQ (folders.storedOnDisk ("audioDirectory"), folders.chosen.getFullPathName());

    // The file it wrote opens normally next time.
    EditorSettings next (folders.file, "Vortisane", folders.music);
    EXPECT_EQ (next.getLoadMessage(), "");
    EXPECT_EQ (next.rememberedFolder ("audioDirectory"), folders.chosen);
}

// On a nearly full disk the kernel writes what fits of the settings and says so. The save was taken
// for done: a cut-off file replaced the whole one, and the next start set it aside as damaged, with
// every remembered folder gone.
TEST (EditorSettings, ASaveThatDoesNotReachTheDiskKeepsTheFileAsItWas)
{
    vortisane::testing::SmallDisk disk (16);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto file = disk.root().getChildFile ("Vortisane.settings");
    juce::StringArray folders;

    // Enough remembered folders for a file of a few pages, within one buffer of the file stream.
    for (int i = 0; i < 60; ++i)
    {
        folders.add (disk.root().getChildFile ("Folder number " + juce::String (i) + " with a long descriptive name").getFullPathName());
        ASSERT_TRUE (juce::File (folders[i]).createDirectory().wasOk());
    }

    {
        EditorSettings settings (file, "Vortisane", disk.root());

        for (int i = 0; i < folders.size(); ++i)
            settings.rememberFolder ("key" + juce::String (i), folders[i]);
    }

    ASSERT_GT (file.getSize(), vortisane::testing::SmallDisk::pageBytes);
    ASSERT_LT (file.getSize(), 16384);
    const auto before = file.loadFileAsString();

    EditorSettings settings (file, "Vortisane", disk.root());
    ASSERT_TRUE (disk.fillLeaving (1));

    settings.rememberFolder ("key0", folders[1]);

    EXPECT_TRUE (file.loadFileAsString() == before) << file.getSize() << " bytes on the disk";

    const EditorSettings reopened (file, "Vortisane", disk.root());
    EXPECT_EQ (reopened.getLoadMessage(), "");
    EXPECT_EQ (reopened.rememberedFolder ("key59").getFullPathName(), folders[59]);
}

// A folder chosen while the settings cannot be written (a profile folder made read-only, a full
// disk) is still where this window's next dialog opens; reading the file again for the folders of
// other windows put the older value back over it.
TEST (EditorSettings, AFolderThatCouldNotBeWrittenIsKeptInMemory)
{
    vortisane::testing::SmallDisk disk (16);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto file = disk.root().getChildFile ("Vortisane.settings");
    const auto first = disk.root().getChildFile ("First");
    const auto second = disk.root().getChildFile ("Second");
    const auto other = disk.root().getChildFile ("Other");
    ASSERT_TRUE (first.createDirectory().wasOk());
    ASSERT_TRUE (second.createDirectory().wasOk());
    ASSERT_TRUE (other.createDirectory().wasOk());

    EditorSettings settings (file, "Vortisane", disk.root());
    settings.rememberFolder ("audioExportDirectory", first.getChildFile ("take.wav"));
    ASSERT_EQ (settings.rememberedFolder ("audioExportDirectory"), first);

    ASSERT_TRUE (disk.fillLeaving (0));
    settings.rememberFolder ("audioExportDirectory", second.getChildFile ("take.wav"));
    ASSERT_EQ (EditorSettings (file, "Vortisane", disk.root()).rememberedFolder ("audioExportDirectory"), first)
            << "the save was expected to fail on the full disk";

    EXPECT_EQ (settings.rememberedFolder ("audioExportDirectory"), second);

    // Another key chosen meanwhile is kept too, and both reach the file once it can be written.
    settings.rememberFolder ("socialExportDirectory", other);
    EXPECT_EQ (settings.rememberedFolder ("audioExportDirectory"), second);
    EXPECT_EQ (settings.rememberedFolder ("socialExportDirectory"), other);

    ASSERT_TRUE (disk.root().getChildFile ("filler").deleteFile());
    settings.rememberFolder ("advisorDirectory", other);

    const EditorSettings reopened (file, "Vortisane", disk.root());
    EXPECT_EQ (reopened.rememberedFolder ("audioExportDirectory"), second);
    EXPECT_EQ (reopened.rememberedFolder ("socialExportDirectory"), other);
    EXPECT_EQ (reopened.rememberedFolder ("advisorDirectory"), other);
}
