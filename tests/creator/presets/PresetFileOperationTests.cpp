// Edit, trash, duplicate and rename of user presets: results, sentences, and what a failure leaves.

#include "tests/creator/presets/PresetLibraryFixture.h"

#include "core/LiteralFileNames.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StrictXmlReader.h"

#include <functional>
#include <memory>
#include <utility>

#include <cerrno>
#include <unistd.h>

using vortisane::testing::PresetLibraryFixture;
using vortisane::testing::readRootAttributeStrictly;

namespace
{
using PresetFileOperations = PresetLibraryFixture;

juce::ValueTree readTree (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::String idList (const PresetLibrary& library)
{
    juce::StringArray ids;

    for (const auto& e : library.getEntries())
        ids.add (e.id + (e.favourite ? "*" : ""));

    return ids.joinIntoString ("|");
}
} // namespace

TEST_F (PresetFileOperations, EditTrimsAndDeduplicatesAndChangesOnlyTheMetadata)
{
    const auto file = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\" presetBestSource=\"keys\""));
    auto& lib = open();
    const auto id = vortisane::userPresetId (file);

    juce::String error = "stale";
    ASSERT_TRUE (lib.editUserPresetMetadata (id, "  Bass ", juce::StringArray (" Dark", "dark", " ", "Wide"), error));
    EXPECT_EQ (error, "");

    const auto tree = readTree (file);
    EXPECT_EQ (tree["presetCategory"].toString(), "Bass");
    EXPECT_EQ (tree["presetTags"].toString(), "Dark,Wide");
    EXPECT_EQ (tree["presetName"].toString(), "Pad");
    EXPECT_EQ (tree["presetBestSource"].toString(), "keys");
    EXPECT_EQ (tree.getChildWithProperty ("id", "drive")["value"].toString(), "42.0");

    // The entries show it at once.
    EXPECT_EQ (lib.findEntry (id)->category, "Bass");
    EXPECT_EQ (lib.findEntry (id)->tags, juce::StringArray ("Dark", "Wide"));
    EXPECT_EQ (scratch.listing(), "Presets/, Presets/Pad.vortisane, config/, config/PresetIndex.xml");
}

TEST_F (PresetFileOperations, EveryFailureGivesItsSentenceAndChangesNothing)
{
    using Operation = std::function<bool (PresetLibrary&, const juce::String& id, juce::String& error)>;

    const auto edit = [] (PresetLibrary& l, const juce::String& id, juce::String& e)
    { return l.editUserPresetMetadata (id, "Cat", juce::StringArray ("Tag"), e); };
    const auto editEmpty = [] (PresetLibrary& l, const juce::String& id, juce::String& e)
    { return l.editUserPresetMetadata (id, " ", juce::StringArray ("Tag"), e); };
    const auto editNoTags = [] (PresetLibrary& l, const juce::String& id, juce::String& e)
    { return l.editUserPresetMetadata (id, "Cat", juce::StringArray (" ", ""), e); };
    const auto trash = [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.moveUserPresetToTrash (id, e); };
    const auto duplicateAs = [] (const char* name)
    { return [name] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.duplicateUserPreset (id, name, e); }; };
    const auto renameAs = [] (const char* name)
    { return [name] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.renameUserPreset (id, name, e); }; };

    enum class Target
    {
        good,
        quarantined,
        factory,
        unknown
    };

    struct Step
    {
        const char* sentence;
        Operation operation;
        Target target;
        std::function<void (PresetLibrary::FileSteps&)> breakStep;
        std::function<void (const juce::File& folder, const juce::File& good)> prepare;
    };

    const auto noBreak = [] (PresetLibrary::FileSteps&) {};
    const auto noPrepare = [] (const juce::File&, const juce::File&) {};
    // Preset files only: the browser file is written through the same step.
    const auto failWrite = [] (PresetLibrary::FileSteps& s)
    {
        s.writeTree = [real = s.writeTree] (const juce::File& target, const juce::ValueTree& tree)
        { return ! vortisane::hasPresetFileExtension (target) && real (target, tree); };
    };
    const auto failMove = [] (PresetLibrary::FileSteps& s) { s.moveFile = [] (const juce::File&, const juce::File&) { return false; }; };
    const auto failCopy = [] (PresetLibrary::FileSteps& s) { s.copyFile = [] (const juce::File&, const juce::File&) { return false; }; };
    const auto garbleCopy = [] (PresetLibrary::FileSteps& s)
    { s.copyFile = [] (const juce::File&, const juce::File& to) { return to.replaceWithText ("not xml"); }; };
    const auto failDelete = [] (PresetLibrary::FileSteps& s) { s.deleteFile = [] (const juce::File&) { return false; }; };
    const auto spoilGood = [] (const juce::File&, const juce::File& good) { good.replaceWithText ("<OTHER/>"); };
    const auto blockTrash = [] (const juce::File& folder, const juce::File&) { folder.getChildFile ("Trash").replaceWithText ("x"); };

    const Step steps[] {
        { "Only a valid user preset can be edited.", edit, Target::quarantined, noBreak, noPrepare },
        { "Only a valid user preset can be edited.", edit, Target::factory, noBreak, noPrepare },
        { "Only a valid user preset can be edited.", edit, Target::unknown, noBreak, noPrepare },
        { "Preset category and at least one tag are required.", editEmpty, Target::good, noBreak, noPrepare },
        { "Preset category and at least one tag are required.", editNoTags, Target::good, noBreak, noPrepare },
        { "The user preset is no longer readable.", edit, Target::good, noBreak, spoilGood },
        { "Could not atomically update preset metadata.", edit, Target::good, failWrite, noPrepare },

        { "Only a user preset can be removed.", trash, Target::factory, noBreak, noPrepare },
        { "Only a user preset can be removed.", trash, Target::unknown, noBreak, noPrepare },
        { "Could not create the recoverable preset Trash folder.", trash, Target::good, noBreak, blockTrash },
        { "Could not move the preset to the recoverable Trash folder.", trash, Target::good, failMove, noPrepare },

        { "Only a valid user preset can be duplicated.", duplicateAs ("Copy"), Target::quarantined, noBreak, noPrepare },
        { "Only a valid user preset can be duplicated.", duplicateAs ("Copy"), Target::factory, noBreak, noPrepare },
        { "Enter a non-empty duplicate name.", duplicateAs ("???"), Target::good, noBreak, noPrepare },
        { "Enter a non-empty duplicate name.", duplicateAs ("   "), Target::good, noBreak, noPrepare },
        { "A user preset with that name already exists.", duplicateAs ("Other"), Target::good, noBreak, noPrepare },
        { "A user preset with that name already exists.", duplicateAs ("Good"), Target::good, noBreak, noPrepare },
        { "Could not duplicate the user preset.", duplicateAs ("Copy"), Target::good, failCopy, noPrepare },
        { "The duplicated preset could not be read.", duplicateAs ("Copy"), Target::good, garbleCopy, noPrepare },
        { "Could not write duplicate preset metadata.", duplicateAs ("Copy"), Target::good, failWrite, noPrepare },

        { "Only a valid user preset can be renamed.", renameAs ("New"), Target::quarantined, noBreak, noPrepare },
        { "Only a valid user preset can be renamed.", renameAs ("New"), Target::unknown, noBreak, noPrepare },
        { "Enter a non-empty preset name.", renameAs ("???"), Target::good, noBreak, noPrepare },
        { "A user preset with that name already exists.", renameAs ("Other"), Target::good, noBreak, noPrepare },
        { "The preset could not be read before renaming.", renameAs ("New"), Target::good, noBreak, spoilGood },
        { "Could not update the renamed preset metadata.", renameAs ("New"), Target::good, failWrite, noPrepare },
        { "Could not remove the old preset after preparing its renamed copy.", renameAs ("New"), Target::good, failDelete, noPrepare },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.sentence);
        presets.deleteRecursively();
        scratch.child ("config").deleteRecursively();
        presets.createDirectory();

        const auto good = writePreset ("Good.vortisane", presetText ("presetName=\"Good\""));
        writePreset ("Other.vortisane", presetText ("presetName=\"Other\""));
        writePreset ("Broken.vortisane", "not xml");

        auto fileSteps = PresetLibrary::FileSteps::real();
        step.breakStep (fileSteps);
        auto& lib = open (fileSteps);

        const auto goodId = vortisane::userPresetId (good);
        ASSERT_TRUE (lib.setFavourite (goodId, true));

        const juce::String ids[] { goodId, vortisane::userPresetId (presets.getChildFile ("Quarantine/Broken.vortisane")), "factory:2",
                                   "user:/nowhere.vortisane" };
        step.prepare (presets, good);

        const auto listing = scratch.listing();
        const auto goodText = good.loadFileAsString();
        const auto browserText = browserFile.loadFileAsString();
        const auto entries = idList (lib);

        juce::String error = "stale";
        EXPECT_FALSE (step.operation (lib, ids[(int) step.target], error));
        EXPECT_EQ (error, step.sentence);
        EXPECT_EQ (scratch.listing(), listing);
        EXPECT_EQ (good.loadFileAsString(), goodText);
        EXPECT_EQ (browserFile.loadFileAsString(), browserText);
        EXPECT_EQ (idList (lib), entries);
    }
}

TEST_F (PresetFileOperations, TrashKeepsEveryFileUnderAFreeName)
{
    writePreset ("Bass.vortisane", presetText());
    auto& lib = open();
    const auto firstId = vortisane::userPresetId (presets.getChildFile ("Bass.vortisane"));
    ASSERT_TRUE (lib.setFavourite (firstId, true));

    juce::String error;
    ASSERT_TRUE (lib.moveUserPresetToTrash (firstId, error)) << error;
    EXPECT_FALSE (lib.getFavourites().contains (firstId));
    EXPECT_FALSE (browserFile.loadFileAsString().contains (firstId));

    writePreset ("Bass.vortisane", presetText());
    writePreset ("Broken.vortisane", "not xml");
    lib.refresh (false);
    ASSERT_TRUE (lib.moveUserPresetToTrash (firstId, error)) << error;

    // A quarantined preset can be thrown away as well; it leaves the quarantine folder.
    ASSERT_TRUE (lib.moveUserPresetToTrash (vortisane::userPresetId (presets.getChildFile ("Quarantine/Broken.vortisane")), error))
            << error;

    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false),
               "Presets/, Presets/Quarantine/, Presets/Trash/, Presets/Trash/Bass.vortisane, Presets/Trash/Bass2.vortisane, "
               "Presets/Trash/Broken.vortisane");
    EXPECT_EQ (userEntryCount(), 0);
}

// A preset whose file name takes all 255 bytes a name may have (saved from the file dialog with a
// long name) goes to the trash, and a damaged one to the quarantine, beside an earlier file of the
// same name: the numbered name is shortened to fit. It was refused as too long, so the trash failed
// with "Could not move the preset to the recoverable Trash folder." every time and the damaged file
// stayed in the list.
TEST_F (PresetFileOperations, ALongNameThatIsTakenInTrashOrQuarantineGetsAShortenedFreeName)
{
    const auto stem = "xx" + juce::String::repeatedString (juce::String::fromUTF8 ("\xE9\x9F\xB3"), 81);
    const auto name = stem + ".vortisane";
    ASSERT_EQ (name.getNumBytesAsUTF8(), 255u);

    const auto writeSettled = [this] (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.writeText (text, false, false, nullptr));
        out.flush();
        ASSERT_TRUE (out.getStatus().wasOk());
        setModifiedMilliseconds (file, juce::Time::currentTimeMillis() - 60000);
    };

    writeSettled (presets.getChildFile ("Trash").getChildFile (name), presetText());
    writeSettled (presets.getChildFile ("Quarantine").getChildFile (name), "not xml");
    writeSettled (presets.getChildFile (name), presetText());
    auto& lib = open();

    juce::String error;
    EXPECT_TRUE (lib.moveUserPresetToTrash (vortisane::userPresetId (presets.getChildFile (name)), error)) << error;

    // The damaged one is moved aside by the next scan.
    writeSettled (presets.getChildFile (name), "not xml");
    lib.refresh (true);

    const auto shortened = "xx" + juce::String::repeatedString (juce::String::fromUTF8 ("\xE9\x9F\xB3"), 80) + "2.vortisane";
    const juce::StringArray expected { "Presets/",
                                       "Presets/Quarantine/",
                                       "Presets/Quarantine/" + shortened,
                                       "Presets/Quarantine/" + name,
                                       "Presets/Trash/",
                                       "Presets/Trash/" + shortened,
                                       "Presets/Trash/" + name };
    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false), expected.joinIntoString (", "));

    const auto* quarantined = entryFor (presets.getChildFile ("Quarantine").getChildFile (shortened));
    ASSERT_NE (quarantined, nullptr);
    EXPECT_FALSE (quarantined->valid);
    EXPECT_EQ (entryFor (presets.getChildFile (name)), nullptr);
}

TEST_F (PresetFileOperations, DuplicateUsesTheLegalNameAndIsNoFavourite)
{
    const auto file = writePreset ("Bass.vortisane", presetText ("presetName=\"Bass\" presetCategory=\"Low\""));
    auto& lib = open();
    const auto id = vortisane::userPresetId (file);
    ASSERT_TRUE (lib.setFavourite (id, true));

    juce::String error;
    ASSERT_TRUE (lib.duplicateUserPreset (id, "  Bass: Deep ", error)) << error;

    const auto copy = presets.getChildFile ("Bass Deep.vortisane");
    ASSERT_TRUE (copy.existsAsFile());
    EXPECT_EQ (readTree (copy)["presetName"].toString(), "Bass Deep");
    EXPECT_EQ (readTree (copy)["presetCategory"].toString(), "Low");
    EXPECT_EQ (readTree (file)["presetName"].toString(), "Bass");

    const auto* entry = lib.findEntry (vortisane::userPresetId (copy));
    ASSERT_NE (entry, nullptr);
    EXPECT_FALSE (entry->favourite);
    EXPECT_TRUE (lib.findEntry (id)->favourite);
    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false),
               "Presets/, Presets/Bass Deep.vortisane, Presets/Bass.vortisane");
}

// Names, categories and tags come from text fields, where pasted text keeps its control characters.
// Every file the operations write stays readable to any XML reader, not to JUCE's alone.
TEST_F (PresetFileOperations, TypedTextKeepsNoCharacterAnXmlFileCannotHold)
{
    const auto file = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    auto& lib = open();
    const auto id = vortisane::userPresetId (file);

    juce::String error;
    ASSERT_TRUE (lib.editUserPresetMetadata (id, "Bass\x01Line", juce::StringArray ("\x1b[1mDark", "Wide\x07"), error)) << error;
    const auto category = readRootAttributeStrictly (file, "presetCategory");
    EXPECT_TRUE (category.parsed) << category.output;
    EXPECT_EQ (category.value, "Bass Line");
    EXPECT_EQ (readRootAttributeStrictly (file, "presetTags").value, "[1mDark,Wide");

    ASSERT_TRUE (lib.duplicateUserPreset (id, "Night\x01Pad", error)) << error;
    const auto copy = presets.getChildFile ("Night Pad.vortisane");
    ASSERT_TRUE (copy.existsAsFile()) << scratch.listing();
    const auto copyName = readRootAttributeStrictly (copy, "presetName");
    EXPECT_TRUE (copyName.parsed) << copyName.output;
    EXPECT_EQ (copyName.value, "Night Pad");

    ASSERT_TRUE (lib.renameUserPreset (id, "Day\x02\x1fPad\x0b", error)) << error;
    const auto renamed = presets.getChildFile ("Day  Pad.vortisane");
    ASSERT_TRUE (renamed.existsAsFile()) << scratch.listing();
    const auto renamedName = readRootAttributeStrictly (renamed, "presetName");
    EXPECT_TRUE (renamedName.parsed) << renamedName.output;
    EXPECT_EQ (renamedName.value, "Day  Pad");
}

// A name that starts with "~" names a file of the presets folder like any other. JUCE's file paths
// read such a name as a path from a home folder or, with no user of that name, from the working
// folder, where a rename, a duplicate or a move to the trash used to put the preset: the library lost
// it, and the rename reported success.
TEST_F (PresetFileOperations, ANameStartingWithATildeStaysInThePresetsFolder)
{
    // The working folder is one of the test's own, so that anything landing there is seen.
    struct WorkingFolder
    {
        explicit WorkingFolder (const juce::File& folder)
        {
            folder.createDirectory();
            folder.setAsCurrentWorkingDirectory();
        }
        ~WorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
        const juce::File previous = juce::File::getCurrentWorkingDirectory();
    } working (scratch.child ("working"));

    const auto file = writePreset ("Bass.vortisane", presetText ("presetName=\"Bass\""));
    auto& lib = open();

    juce::String error;
    ASSERT_TRUE (lib.duplicateUserPreset (vortisane::userPresetId (file), "~Copy", error)) << error;
    ASSERT_TRUE (lib.renameUserPreset (vortisane::userPresetId (file), "~Bass", error)) << error;

    const auto renamed = vortisane::childFileNamed (presets, "~Bass.vortisane");
    EXPECT_EQ (readTree (renamed)["presetName"].toString(), "~Bass");
    ASSERT_NE (lib.findEntry (vortisane::userPresetId (renamed)), nullptr);
    ASSERT_TRUE (lib.moveUserPresetToTrash (vortisane::userPresetId (renamed), error)) << error;

    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false),
               "Presets/, Presets/Trash/, Presets/Trash/~Bass.vortisane, Presets/~Copy.vortisane");
    EXPECT_EQ (scratch.listing().fromFirstOccurrenceOf ("working/", true, false), "working/");
}

TEST_F (PresetFileOperations, RenameMovesTheFileAndTheFavourite)
{
    const auto file = writePreset ("Bass.vortisane", presetText ("presetName=\"Bass\""));
    auto& lib = open();
    const auto oldId = vortisane::userPresetId (file);
    ASSERT_TRUE (lib.setFavourite (oldId, true));

    juce::String error;
    ASSERT_TRUE (lib.renameUserPreset (oldId, "Bass: Deep", error)) << error;

    const auto renamed = presets.getChildFile ("Bass Deep.vortisane");
    const auto newId = vortisane::userPresetId (renamed);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (readTree (renamed)["presetName"].toString(), "Bass Deep");
    EXPECT_EQ (lib.findEntry (oldId), nullptr);
    ASSERT_NE (lib.findEntry (newId), nullptr);
    EXPECT_TRUE (lib.findEntry (newId)->favourite);

    const auto browserText = browserFile.loadFileAsString();
    EXPECT_TRUE (browserText.contains (newId));
    EXPECT_FALSE (browserText.contains (oldId));

    // Renaming to its own name rewrites it in place and keeps the favourite.
    ASSERT_TRUE (lib.renameUserPreset (newId, "Bass Deep", error)) << error;
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_TRUE (lib.findEntry (newId)->favourite);
    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false), "Presets/, Presets/Bass Deep.vortisane");
}

TEST_F (PresetFileOperations, RenamingToAnotherLetterCaseNeverOverwritesAnotherPreset)
{
    // Both files share one id; whichever the library lists is renamed to the other's name.
    const auto upper = writePreset ("Bass.vortisane", presetText ("presetName=\"Upper\""));
    const auto lower = writePreset ("bass.vortisane", presetText ("presetName=\"Lower\""));
    auto& lib = open();
    const auto id = vortisane::userPresetId (upper);
    ASSERT_NE (lib.findEntry (id), nullptr);

    const auto listed = lib.findEntry (id)->file;
    const auto other = listed == upper ? lower : upper;
    const auto otherText = other.loadFileAsString();
    const auto listedText = listed.loadFileAsString();

    juce::String error;
    EXPECT_FALSE (lib.renameUserPreset (id, other.getFileNameWithoutExtension(), error));
    EXPECT_EQ (error, "A user preset with that name already exists.");
    EXPECT_EQ (other.loadFileAsString(), otherText);
    EXPECT_EQ (listed.loadFileAsString(), listedText);

    // Alone, a change of letter case is a real rename: one file, under the new name.
    ASSERT_TRUE (other.deleteFile());
    lib.refresh (false);
    ASSERT_TRUE (lib.renameUserPreset (id, other.getFileNameWithoutExtension(), error)) << error;
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_FALSE (listed.exists());
    EXPECT_EQ (readTree (other)["presetName"].toString(), other.getFileNameWithoutExtension());
}

TEST_F (PresetFileOperations, ANameTakenInAnotherLetterCaseIsRefused)
{
    struct Case
    {
        const char* what;
        std::function<bool (PresetLibrary&, const juce::String& kickId, juce::String& error)> operation;
    };

    const Case cases[] {
        { "duplicate as bass", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.duplicateUserPreset (id, "bass", e); } },
        { "duplicate as BASS", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.duplicateUserPreset (id, "BASS", e); } },
        { "rename to bass", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.renameUserPreset (id, "bass", e); } },
        { "rename to bASS", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.renameUserPreset (id, "bASS", e); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        scratch.child ("config").deleteRecursively();
        presets.createDirectory();

        writePreset ("Bass.vortisane", presetText ("presetName=\"Bass\""));
        const auto kick = writePreset ("Kick.vortisane", presetText ("presetName=\"Kick\""));
        auto& lib = open();
        const auto listing = scratch.listing();

        juce::String error;
        EXPECT_FALSE (c.operation (lib, vortisane::userPresetId (kick), error));
        EXPECT_EQ (error, "A user preset with that name already exists.");
        EXPECT_EQ (scratch.listing(), listing);
        EXPECT_EQ (userEntryCount(), 2);
    }

    // A preset may still take its own name in another letter case.
    auto& lib = open();
    juce::String error;
    ASSERT_TRUE (lib.renameUserPreset (vortisane::userPresetId (presets.getChildFile ("Kick.vortisane")), "KICK", error)) << error;
    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false),
               "Presets/, Presets/Bass.vortisane, Presets/KICK.vortisane");
}

TEST_F (PresetFileOperations, AFailedDuplicateNeverDeletesAFileItDidNotWrite)
{
    const auto bass = writePreset ("Bass.vortisane", presetText());
    const auto copy = presets.getChildFile ("Copy.vortisane");

    // Another program puts a file at the target while the duplicate's own write fails.
    auto steps = PresetLibrary::FileSteps::real();
    steps.writeTree = [copy, real = steps.writeTree] (const juce::File& target, const juce::ValueTree& tree)
    {
        if (target != copy)
            return real (target, tree);

        copy.replaceWithText ("someone else's");
        return false;
    };

    auto& lib = open (steps);
    juce::String error;
    EXPECT_FALSE (lib.duplicateUserPreset (vortisane::userPresetId (bass), "Copy", error));
    EXPECT_EQ (error, "Could not write duplicate preset metadata.");
    EXPECT_EQ (copy.loadFileAsString(), "someone else's");
}

TEST_F (PresetFileOperations, MovesNeverReplaceAFileThatAppearedAtTheTarget)
{
    struct Case
    {
        const char* what;
        const char* folder;
        const char* content;
        std::function<void (PresetLibrary&, const juce::File&)> move;
    };

    const Case cases[] {
        { "trash", "Trash", "<VORTISANE_STATE><PARAM id=\"drive\" value=\"1\"/></VORTISANE_STATE>",
          [] (PresetLibrary& l, const juce::File& file)
          {
              juce::String error;
              EXPECT_TRUE (l.moveUserPresetToTrash (vortisane::userPresetId (file), error)) << error;
          } },
        { "quarantine", "Quarantine", "not xml", [] (PresetLibrary& l, const juce::File&) { l.refresh (false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        presets.createDirectory();
        const auto bass = writePreset ("Bass.vortisane", presetText());

        // Another process moves its own Bass into the same folder between the choice of the name
        // and the move.
        const auto folder = presets.getChildFile (c.folder);
        folder.createDirectory();
        auto steps = PresetLibrary::FileSteps::real();
        auto raced = std::make_shared<bool> (false);
        steps.moveFile = [raced, real = steps.moveFile] (const juce::File& from, const juce::File& to)
        {
            if (! std::exchange (*raced, true))
                to.replaceWithText ("theirs");

            return real (from, to);
        };

        auto& racing = open (steps);
        bass.replaceWithText (c.content);
        setModifiedMilliseconds (bass, vortisane::fileModifiedMilliseconds (bass) - 60000);
        c.move (racing, bass);

        EXPECT_TRUE (*raced);
        EXPECT_FALSE (bass.exists());
        EXPECT_EQ (folder.getChildFile ("Bass.vortisane").loadFileAsString(), "theirs");
        EXPECT_EQ (folder.getChildFile ("Bass2.vortisane").loadFileAsString(), juce::String (c.content));
    }
}

// On a nearly full disk the kernel writes what fits of the renamed preset and says so. The rename was
// reported as done and the old file removed: the preset was left as a cut-off file that the next scan
// quarantined.
TEST (PresetFileOperationsOnAFullDisk, ARenameThatDoesNotReachTheDiskKeepsThePreset)
{
    vortisane::testing::SmallDisk disk (16);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    // The browser file and the index live elsewhere, so that only the preset takes the page left free.
    vortisane::testing::ScratchFolder settings;
    const auto presets = disk.root().getChildFile ("Presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());

    // A sound of some size: a preset of a few pages, within one buffer of the file stream.
    juce::String params;

    for (int i = 0; i < 120; ++i)
        params << "  <PARAM id=\"parameter" << i << "\" value=\"0.5\"/>\r\n";

    const auto bass = presets.getChildFile ("Bass.vortisane");
    ASSERT_TRUE (bass.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VORTISANE_STATE program=\"0\">\r\n" + params
                                                + "</VORTISANE_STATE>\r\n",
                                        false, false, nullptr));
    ASSERT_GT (bass.getSize(), vortisane::testing::SmallDisk::pageBytes);
    ASSERT_LT (bass.getSize(), 16384);
    const auto before = bass.loadFileAsString();

    PresetLibrary library (presets, settings.child ("config/PresetBrowser.xml"));
    const auto id = vortisane::userPresetId (bass);
    ASSERT_NE (library.findEntry (id), nullptr);

    ASSERT_TRUE (disk.fillLeaving (1));

    juce::String error;
    EXPECT_FALSE (library.renameUserPreset (id, "Deep", error));
    EXPECT_EQ (error, "Could not update the renamed preset metadata.");
    EXPECT_TRUE (bass.loadFileAsString() == before) << bass.getSize() << " bytes on the disk";
    EXPECT_FALSE (presets.getChildFile ("Deep.vortisane").exists());
}

// After an operation the library rescans against its index: the file the operation wrote is read
// again, every other preset is taken from the index. A full rebuild after each one read and hashed
// every preset of the folder, which in a library of thousands froze the window for seconds.
TEST_F (PresetFileOperations, AnOperationReadsOnlyTheFilesItWrote)
{
    struct Case
    {
        const char* name;
        std::function<bool (PresetLibrary&, const juce::String& id, juce::String& error)> run;
        const char* reads; // file names the rescan read, in order
    };

    const Case cases[] {
        { "edit", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.editUserPresetMetadata (id, "Low", { "Dark" }, e); },
          "Pad.vortisane" },
        { "rename", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.renameUserPreset (id, "Deep", e); },
          "Deep.vortisane" },
        { "duplicate", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.duplicateUserPreset (id, "Copy", e); },
          "Copy.vortisane" },
        { "trash", [] (PresetLibrary& l, const juce::String& id, juce::String& e) { return l.moveUserPresetToTrash (id, e); }, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        presets.deleteRecursively();
        indexFile.deleteFile();
        const auto pad = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));

        for (int i = 0; i < 5; ++i)
            writePreset ("Other " + juce::String (i) + ".vortisane", presetText ("presetName=\"Other\""));

        auto reads = std::make_shared<juce::StringArray>();
        auto steps = PresetLibrary::FileSteps::real();
        steps.readFile = [reads, real = steps.readFile] (const juce::File& file, juce::int64 maximum, juce::MemoryBlock& bytes)
        {
            reads->add (file.getFileName());
            return real (file, maximum, bytes);
        };

        auto& lib = open (steps);
        ASSERT_EQ (reads->size(), 6);
        reads->clear();

        juce::String error;
        ASSERT_TRUE (c.run (lib, vortisane::userPresetId (pad), error)) << error;
        EXPECT_EQ (reads->joinIntoString ("|"), juce::String (c.reads));
        EXPECT_EQ (userEntryCount(), juce::String (c.name) == "trash" ? 5 : juce::String (c.name) == "duplicate" ? 7 : 6);
    }
}

// The file an operation rewrote is read again even when the rewrite kept its size and its time
// (a coarse file system clock): the entries show the new metadata, not what the index says.
TEST_F (PresetFileOperations, AnEditThatKeepsSizeAndTimeStillShowsTheNewMetadata)
{
    // Written as the library writes, so that the edit changes three letters and nothing else.
    const auto file = presets.getChildFile ("Pad.vortisane");
    ASSERT_TRUE (vortisane::writeTextFileAtomically (
            file, readTree (writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\" presetCategory=\"Aaa\" presetTags=\"User\"")))));
    const auto modified = vortisane::fileModifiedMilliseconds (file) - 60000;
    setModifiedMilliseconds (file, modified);
    auto steps = PresetLibrary::FileSteps::real();
    steps.writeTree = [real = steps.writeTree, modified] (const juce::File& target, const juce::ValueTree& tree)
    {
        const bool written = real (target, tree);
        setModifiedMilliseconds (target, modified);
        return written;
    };

    auto& lib = open (steps);
    const auto id = vortisane::userPresetId (file);
    const auto size = file.getSize();

    juce::String error;
    ASSERT_TRUE (lib.editUserPresetMetadata (id, "Bbb", { "User" }, error)) << error;
    ASSERT_EQ (file.getSize(), size);
    ASSERT_EQ (vortisane::fileModifiedMilliseconds (file), modified);
    EXPECT_EQ (lib.findEntry (id)->category, "Bbb");

    // A later rescan against the index keeps it.
    lib.refresh (false);
    EXPECT_EQ (lib.findEntry (id)->category, "Bbb");
}

namespace
{
// FAT and exFAT mounted through FUSE: rename takes no flag and hard links are refused.
vortisane::NoReplaceMoveCalls fatThroughFuse()
{
    return { [] (const char*, const char*)
             {
                 errno = EINVAL;
                 return -1;
             },
             [] (const char*, const char*)
             {
                 errno = EPERM;
                 return -1;
             } };
}
} // namespace

// On a presets folder on such a stick (a documents folder kept on an exFAT disk) every move to the
// Trash failed with "Could not move the preset to the recoverable Trash folder." and damaged presets
// were never quarantined. They move there, and still never over a file that took the name first.
TEST_F (PresetFileOperations, TrashAndQuarantineMoveOnAFileSystemWithoutNoReplaceRenameOrHardLinks)
{
    struct Case
    {
        const char* what;
        const char* folder;
        const char* content;
        bool raced; // another process moves its own Bass into the folder first
        std::function<void (PresetLibrary&, const juce::File&)> move;
    };

    const auto trash = [] (PresetLibrary& l, const juce::File& file)
    {
        juce::String error;
        EXPECT_TRUE (l.moveUserPresetToTrash (vortisane::userPresetId (file), error)) << error;
    };
    const auto quarantine = [] (PresetLibrary& l, const juce::File&) { l.refresh (false); };
    const char* preset = "<VORTISANE_STATE><PARAM id=\"drive\" value=\"1\"/></VORTISANE_STATE>";

    const Case cases[] {
        { "trash", "Trash", preset, false, trash },
        { "trash, name taken first", "Trash", preset, true, trash },
        { "quarantine", "Quarantine", "not xml", false, quarantine },
        { "quarantine, name taken first", "Quarantine", "not xml", true, quarantine },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        presets.createDirectory();
        const auto bass = writePreset ("Bass.vortisane", presetText());
        const auto folder = presets.getChildFile (c.folder);
        folder.createDirectory();

        auto steps = PresetLibrary::FileSteps::real();
        steps.moveFile = [raced = c.raced, first = std::make_shared<bool> (true)] (const juce::File& from, const juce::File& to)
        {
            if (raced && std::exchange (*first, false))
                to.replaceWithText ("theirs");

            return vortisane::moveFileWithoutReplacing (from, to, fatThroughFuse());
        };

        auto& opened = open (steps);
        bass.replaceWithText (c.content);
        setModifiedMilliseconds (bass, vortisane::fileModifiedMilliseconds (bass) - 60000);
        c.move (opened, bass);

        EXPECT_FALSE (bass.exists());
        EXPECT_EQ (folder.getChildFile ("Bass.vortisane").loadFileAsString(), c.raced ? juce::String ("theirs") : juce::String (c.content));
        EXPECT_EQ (folder.getChildFile ("Bass2.vortisane").exists(), c.raced);

        if (c.raced)
        {
            EXPECT_EQ (folder.getChildFile ("Bass2.vortisane").loadFileAsString(), juce::String (c.content));
        }
    }
}

// Without either call, a move that meets an existing name, or whose rename then fails, leaves both
// files as they were and no claim of its own behind.
TEST_F (PresetFileOperations, AMoveWithoutEitherCallChangesNothingWhenItCannotFinish)
{
    const auto from = writePreset ("Lead.vortisane", presetText());
    const auto taken = writePreset ("Taken.vortisane", "theirs");
    EXPECT_FALSE (vortisane::moveFileWithoutReplacing (from, taken, fatThroughFuse()));
    EXPECT_EQ (taken.loadFileAsString(), "theirs");
    EXPECT_TRUE (from.existsAsFile());

    // A rename into a folder that is not there fails after nothing was claimed; one whose rename
    // fails after the claim (the source vanished) removes the claim again.
    EXPECT_FALSE (vortisane::moveFileWithoutReplacing (from, presets.getChildFile ("missing/Lead.vortisane"), fatThroughFuse()));
    EXPECT_TRUE (from.existsAsFile());

    const auto gone = presets.getChildFile ("Gone.vortisane");
    const auto target = presets.getChildFile ("Moved.vortisane");
    auto calls = fatThroughFuse();
    calls.hardLink = [] (const char* source, const char*)
    {
        // The source disappears between the checks and the rename.
        ::unlink (source);
        errno = EPERM;
        return -1;
    };
    ASSERT_TRUE (gone.replaceWithText ("x"));
    EXPECT_FALSE (vortisane::moveFileWithoutReplacing (gone, target, calls));
    EXPECT_FALSE (target.exists());
}
