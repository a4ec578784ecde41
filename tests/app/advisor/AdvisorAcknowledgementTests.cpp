/*
 * Checks how the record of an acknowledged setup advisor is hashed, recognised, saved and located.
 * The reading test writes hand-made XML to a scratch folder and asks whether it counts for version
 * 2.13.3. The saving tests go through the real writer and read the file back both with the checker
 * and as raw text. Scratch folders are removed in the last step of a test, so a failed ASSERT
 * leaves one on disk.
 */
#include "app/advisor/AdvisorAcknowledgement.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vortisane;

namespace
{
juce::File scratchFolder()
{
    // createTempFile only picks an unused name in the temporary folder, so the folder itself has
    // to be made here.
    auto folder = juce::File::createTempFile ("vortisane-ack");
    folder.createDirectory();
    return folder;
}

juce::String acknowledgementText (const juce::String& root, const juce::String& schema, const juce::String& version,
                                  const juce::String& ceiling, const juce::String& fingerprint, bool withTime)
{
    // The values go in unescaped, so they must hold no quotes or markup. The header, blank line
    // and CRLF endings match what the save test expects of a real file, which leaves the arguments
    // as the only difference.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + " schemaVersion=\"" + schema + "\" productVersion=\"" + version
            + "\" certifiedInstanceCeiling=\"" + ceiling + "\" profileFingerprint=\"" + fingerprint + "\""
            + (withTime ? " acknowledgedMilliseconds=\"1765000000000\"" : "") + "/>\r\n";
}
} // namespace

TEST (AdvisorAcknowledgement, ProfileFingerprintHashesTheUtf8TextOfVersionSchemaAndCeiling)
{
    // Computed independently over the 24 bytes "setup-advisor|2|2.13.3|8".
    EXPECT_EQ (computeProfileFingerprint ("2.13.3"), "a5fb0980bfb7328e");
    EXPECT_NE (computeProfileFingerprint ("2.13.4"), "a5fb0980bfb7328e");

    // CharPointer_UTF8 is needed for the accented version, because a plain char pointer given to
    // juce::String has to be ASCII. The length stays 16 for an empty version as well as for a long
    // one.
    for (const auto* version : { "", "2.13.3", "é", "99.99.99-beta" })
        EXPECT_EQ (computeProfileFingerprint (juce::CharPointer_UTF8 (version)).length(), 16);
}

TEST (AdvisorAcknowledgement, OnlyAnExactMatchCounts)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("SetupAdvisorAcknowledged.xml");
    const juce::String fp = "a5fb0980bfb7328e";

    struct Case
    {
        const char* name;
        juce::String text;
        bool valid;
    };

    // Each rejected row that still parses differs from the first row in one value only, so that
    // value alone must cause the rejection. The fingerprint row, for example, ends in f instead of
    // e.
    const Case cases[] = {
        { "all right", acknowledgementText ("VORTISANE_SETUP_ADVISOR", "2", "2.13.3", "8", fp, true), true },
        { "no time", acknowledgementText ("VORTISANE_SETUP_ADVISOR", "2", "2.13.3", "8", fp, false), true },
        { "schema 1", acknowledgementText ("VORTISANE_SETUP_ADVISOR", "1", "2.13.3", "8", fp, true), false },
        { "ceiling 16", acknowledgementText ("VORTISANE_SETUP_ADVISOR", "2", "2.13.3", "16", fp, true), false },
        { "root case", acknowledgementText ("vortisane_setup_advisor", "2", "2.13.3", "8", fp, true), false },
        { "other root", acknowledgementText ("VORTISANE_PROJECT", "2", "2.13.3", "8", fp, true), false },
        { "version 2.13.4", acknowledgementText ("VORTISANE_SETUP_ADVISOR", "2", "2.13.4", "8", fp, true), false },
        { "fingerprint", acknowledgementText ("VORTISANE_SETUP_ADVISOR", "2", "2.13.3", "8", "a5fb0980bfb7328f", true), false },
        { "unparsable", "<VORTISANE_SETUP_ADVISOR schemaVersion=\"2\"", false },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        // Every row replaces the same file. The empty row still leaves a file of zero bytes, which
        // is a different case from the missing file tested after the loop.
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (isAdvisorAcknowledged (file, "2.13.3"), c.valid) << c.name;
    }

    file.deleteFile();
    EXPECT_FALSE (isAdvisorAcknowledged (file, "2.13.3"));
    EXPECT_FALSE (isAdvisorAcknowledged ({}, "2.13.3"));
    folder.deleteRecursively();
}

TEST (AdvisorAcknowledgement, SaveWritesTheRecordThroughATemporaryFile)
{
    const auto folder = scratchFolder();
    // Neither parent folder exists yet, so the save has to create both.
    const auto file = folder.getChildFile ("Zemk").getChildFile ("Vortisane").getChildFile ("SetupAdvisorAcknowledged.xml");
    juce::String error = "stale";

    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (saveAdvisorAcknowledgement (file, "2.13.3", error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (isAdvisorAcknowledged (file, "2.13.3"));
    EXPECT_FALSE (isAdvisorAcknowledged (file, "2.13.4"));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORTISANE_SETUP_ADVISOR schemaVersion=\"2\""));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    const juce::StringArray order { "schemaVersion", "productVersion", "certifiedInstanceCeiling", "profileFingerprint",
                                    "acknowledgedMilliseconds" };
    // An exact count catches an extra attribute, which the loop below would never reach.
    ASSERT_EQ (xml->getNumAttributes(), order.size());

    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);

    EXPECT_EQ (xml->getStringAttribute ("profileFingerprint"), "a5fb0980bfb7328e");
    const auto stamp = xml->getStringAttribute ("acknowledgedMilliseconds").getLargeIntValue();
    EXPECT_GE (stamp, before);
    EXPECT_LE (stamp, juce::Time::currentTimeMillis());
    // Hidden files are counted too, so a leftover temporary of either kind would make this 2.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    folder.deleteRecursively();
}

TEST (AdvisorAcknowledgement, FailedSavesKeepTheOlderFileAndLeaveNothingBehind)
{
    const auto folder = scratchFolder();
    juce::String error;

    // A plain file stands where the parent folder would have to be, so no folder can be made
    // there.
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (saveAdvisorAcknowledgement (blocker.getChildFile ("SetupAdvisorAcknowledged.xml"), "2.13.3", error));
    EXPECT_EQ (error, "The advisor acknowledgement folder could not be prepared.");
    EXPECT_FALSE (saveAdvisorAcknowledgement ({}, "2.13.3", error));
    EXPECT_EQ (error, "The advisor acknowledgement folder could not be prepared.");

    // An older acknowledgement in a folder that can no longer be written to stays as it was.
    const auto locked = folder.getChildFile ("locked");
    const auto file = locked.getChildFile ("SetupAdvisorAcknowledged.xml");
    locked.createDirectory();
    // The older record carries 2.13.2, so a later write for 2.13.3 could not leave the same text
    // behind.
    ASSERT_TRUE (saveAdvisorAcknowledgement (file, "2.13.2", error));
    const auto older = file.loadFileAsString();

    if (::geteuid() != 0) // the superuser writes through missing permissions
    {
        // Without write permission on the folder no entry can be added or renamed in it, even
        // though the file itself stays writable.
        ASSERT_TRUE (locked.setReadOnly (true));
        EXPECT_FALSE (saveAdvisorAcknowledgement (file, "2.13.3", error));
        EXPECT_EQ (error, "The advisor acknowledgement could not be saved.");
        // Write permission has to come back before the clean-up, which could not delete the file
        // inside otherwise.
        locked.setReadOnly (false);
        EXPECT_EQ (file.loadFileAsString(), older);
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    // A folder where the file should be: the write fails, the folder stays, no temporary is left.
    const auto occupied = folder.getChildFile ("occupied");
    // The folder gets a child because JUCE's deleteFile removes an empty folder, and an empty one
    // might therefore give way to the file.
    occupied.getChildFile ("SetupAdvisorAcknowledged.xml").getChildFile ("inside").createDirectory();
    EXPECT_FALSE (saveAdvisorAcknowledgement (occupied.getChildFile ("SetupAdvisorAcknowledged.xml"), "2.13.3", error));
    EXPECT_EQ (error, "The advisor acknowledgement could not be saved.");
    EXPECT_EQ (occupied.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    folder.deleteRecursively();
}

TEST (AdvisorAcknowledgement, LivesInTheUsersConfigurationFolder)
{
    // The test runner gives every test a fresh HOME.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto file = advisorAcknowledgementFile();

    // The path is only compared when XDG_CONFIG_HOME is unset, as that variable may move the
    // configuration folder.
    if (std::getenv ("XDG_CONFIG_HOME") == nullptr)
    {
        EXPECT_EQ (file, home.getChildFile (".config/Zemk/Vortisane/SetupAdvisorAcknowledged.xml"));
    }

    juce::String error;
    ASSERT_TRUE (saveAdvisorAcknowledgement (file, "2.13.3", error));
    EXPECT_TRUE (isAdvisorAcknowledged (advisorAcknowledgementFile(), "2.13.3"));
}
