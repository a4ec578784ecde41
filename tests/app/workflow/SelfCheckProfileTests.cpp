/*
 * Checks that a self-check run works in a private home folder and takes just the audio setup from
 * the user's settings. The first test fills a user's home, enters the profile, writes through the
 * program's usual folder lookups, and compares the home byte for byte after the profile is gone.
 * The second feeds sound and broken settings files to the extraction function. Both write into the
 * current home folder and the first one empties it, so HOME must point to a disposable folder when
 * these tests run.
 */
#include "app/workflow/SelfCheckProfile.h"

#include "core/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace vortisane;

namespace
{
// The saved values, the setters and the comparisons go by index, so this order and the count of
// three must match the arrays built from it.
const char* const variables[] { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" };

std::optional<std::string> valueOf (const char* name)
{
    const char* value = std::getenv (name);
    // Copied into a string because a later setenv may invalidate the pointer. An unset variable
    // gives nullopt, an empty one gives an empty string.
    return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
}

void setValue (const char* name, const std::optional<std::string>& value)
{
    if (value.has_value())
        ::setenv (name, value->c_str(), 1);
    else
        ::unsetenv (name);
}

// Puts the variables back whatever the test did.
struct SavedVariables
{
    // Captured when the object is built, so it has to be declared before a test changes the
    // variables.
    std::optional<std::string> values[3] { valueOf (variables[0]), valueOf (variables[1]), valueOf (variables[2]) };

    ~SavedVariables()
    {
        for (int i = 0; i < 3; ++i)
            setValue (variables[i], values[i]);
    }
};

bool writeWithFolders (const juce::File& file, const juce::String& text)
{
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithText (text);
}

// Every file below folder with its bytes, in a stable order.
juce::String contentsOf (const juce::File& folder)
{
    juce::StringArray lines;

    // Folders are listed with a trailing slash, so an empty folder left behind also changes the
    // result.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        lines.add (entry.getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : " = " + entry.loadFileAsString()));

    // The order in which a folder is read is not fixed; without sorting, two equal trees could
    // compare as different.
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

// The text starts right after the opening parenthesis because an XML declaration must be the first
// thing in a file. Three values are present, so a test can see that the other two are dropped.
const char* const userSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="filterState" val="the user's sound"/>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioDeviceRate="48000.0"/>
  </VALUE>
  <VALUE name="windowX" val="12"/>
</PROPERTIES>
)";
} // namespace

// The program's folders move to a private profile while the object lives; only the audio setup and
// the ALSA configuration come along, and the user's files are neither changed nor used.
TEST (SelfCheckProfile, ThePrivateProfileTakesEveryWriteAndLeavesTheUsersFilesAsTheyWere)
{
    for (const bool xdgSet : { false, true })
    {
        SCOPED_TRACE (xdgSet ? "XDG folders set" : "XDG folders unset");
        // Lives for one pass of the loop, so the second pass starts from the original variables
        // again.
        const SavedVariables saved;
        // Resolved before the profile is entered, so it goes on naming the user's home while HOME
        // points elsewhere.
        const auto userHome = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        if (xdgSet)
        {
            ::setenv ("XDG_CONFIG_HOME", userHome.getChildFile ("cfg").getFullPathName().toRawUTF8(), 1);
            ::setenv ("XDG_DATA_HOME", userHome.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        }
        else
        {
            ::unsetenv ("XDG_CONFIG_HOME");
            ::unsetenv ("XDG_DATA_HOME");
        }

        const auto userConfig = UserFolders::applicationData();
        const auto userSettingsFile = userConfig.getChildFile ("Vortisane/Vortisane.settings");
        ASSERT_TRUE (userSettingsFile.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (userSettingsFile.replaceWithText (userSettings));
        ASSERT_TRUE (writeWithFolders (UserFolders::productData().getChildFile ("Recovery/Session.xml"), "crashed"));
        ASSERT_TRUE (writeWithFolders (UserFolders::presets().getChildFile ("Mine.vortisane"), "preset"));
        ASSERT_TRUE (userHome.getChildFile (".asoundrc").replaceWithText ("pcm.!default hw:1"));
        // Taken after the last setup write; anything that differs later was changed by the profile
        // or by the writes made under it.
        const auto before = contentsOf (userHome);

        // Not the same as saved: these values include the XDG changes made above, and they are
        // what leaving the profile must bring back.
        const std::optional<std::string> beforeEnter[] { valueOf (variables[0]), valueOf (variables[1]), valueOf (variables[2]) };
        // Declared outside the block so that the path can still be checked once the profile has
        // been destroyed.
        juce::File privateHome;

        {
            const auto profile = SelfCheckProfile::enter();
            ASSERT_NE (profile, nullptr);
            privateHome = profile->getHome();

            struct stat info;
            ASSERT_EQ (::stat (privateHome.getFullPathName().toRawUTF8(), &info), 0);
            // The mask drops the file type: a folder's mode of 040700 becomes 0700, access for the
            // owner alone.
            EXPECT_EQ (info.st_mode & 0777, 0700u);
            EXPECT_EQ (valueOf ("HOME").value_or (""), privateHome.getFullPathName().toStdString());

            // Every folder the program looks up lies in the private profile now.
            for (const auto& folder : { UserFolders::applicationData(), UserFolders::productData(), UserFolders::presets(),
                                        UserFolders::companySettingsFile ("Vortisane.settings"),
                                        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory) })
                EXPECT_TRUE (folder.isAChildOf (privateHome)) << folder.getFullPathName();

            // The same lookup as for userSettingsFile, but made under the profile, so it gives a
            // path in the private home.
            const auto privateSettings = UserFolders::applicationData().getChildFile ("Vortisane/Vortisane.settings");
            ASSERT_TRUE (profile->seedAudioSetup (userSettingsFile, privateSettings));
            const auto seeded = juce::parseXML (privateSettings);
            ASSERT_NE (seeded, nullptr);
            // One child remains of the three values in userSettings.
            EXPECT_EQ (seeded->getNumChildElements(), 1);
            EXPECT_EQ (seeded->getChildElement (0)->getStringAttribute ("name"), "audioSetup");
            EXPECT_EQ (seeded->getChildElement (0)->getChildElement (0)->getStringAttribute ("deviceType"), "JACK");
            EXPECT_EQ (privateHome.getChildFile (".asoundrc").loadFileAsString(), "pcm.!default hw:1");
            EXPECT_FALSE (profile->seedAudioSetup (userSettingsFile, userSettingsFile)) << "only the private profile is written";

            // What a run writes.
            EXPECT_TRUE (writeWithFolders (UserFolders::productData().getChildFile ("Recovery/Session.xml"), "run"));
            // The same relative names as the user's files, with other content: a lookup that still
            // led to the user's folders would overwrite "preset" and show in the comparison below.
            EXPECT_TRUE (writeWithFolders (UserFolders::presets().getChildFile ("Mine.vortisane"), "changed"));
            EXPECT_TRUE (writeWithFolders (privateSettings, "state at quit"));
        }

        EXPECT_FALSE (privateHome.exists());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (valueOf (variables[i]), beforeEnter[i]) << variables[i] << ": an unset variable is unset again";
        EXPECT_EQ (contentsOf (userHome), before);

        // The second pass needs an empty home, without the first pass's settings and presets.
        userHome.deleteRecursively();
        userHome.createDirectory();
    }
}

// Only the audio setup of a settings file is taken, and only from a readable, well-formed regular file.
TEST (SelfCheckProfile, TheAudioSetupIsTakenOnlyFromAWellFormedSettingsFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case
    {
        const char* what;
        juce::String text; // empty: no file
        bool found;
    };

    // Each refused case fails for its own reason. The last opens 100000 nested elements, 300000
    // characters, and closes none; a parser that recursed for each level would need as many stack
    // frames.
    const Case cases[] {
        { "a settings file with an audio setup", userSettings, true },
        { "no file", {}, false },
        { "no audio setup", "<PROPERTIES><VALUE name=\"windowX\" val=\"1\"/></PROPERTIES>", false },
        { "another root", "<OTHER><VALUE name=\"audioSetup\"><DEVICESETUP/></VALUE></OTHER>", false },
        { "damaged", "<PROPERTIES><VALUE name=\"audioSetup\"><DEVICESETUP", false },
        { "nested past any settings file", "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("Vortisane.settings");
        // Without this the case that has no file would read the one written by the case before it.
        file.deleteFile();

        if (c.text.isNotEmpty())
        {
            ASSERT_TRUE (file.replaceWithText (c.text));
        }

        const auto extracted = extractAudioSetupSettings (file);
        EXPECT_EQ (extracted.isNotEmpty(), c.found) << extracted;

        if (c.found)
        {
            // The input does contain filterState, so its absence shows that the value was filtered
            // out.
            EXPECT_FALSE (extracted.contains ("filterState"));
        }
    }

    // A named pipe is refused without being opened (opening it would wait for a writer).
    const auto pipe = folder.getChildFile ("pipe.settings");
    // Mode 0600 lets the owner read the pipe, so a refusal cannot come from its permissions.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (extractAudioSetupSettings (pipe).isEmpty());
}
