// The preset library's scan, index, cache and quarantine, on small files in a private folder.

#include "creator/presets/FactoryBank.h"
#include "creator/presets/PresetFileReader.h"

#include "tests/creator/presets/PresetLibraryFixture.h"
#include "tests/support/FileQueryCounter.h"

#include <functional>
#include <limits>
#include <memory>

using vortisane::testing::PresetLibraryFixture;

namespace
{
using PresetLibraryScan = PresetLibraryFixture;

// Joins the attribute names in document order, so that one string comparison checks both which
// attributes there are and how they are ordered.
juce::String attributeOrder (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names.joinIntoString (",");
}
} // namespace

// Four of the seven files count as presets: those directly in the folder whose extension matches
// in either case, hidden ones included. Files in Trash and Sub and the text file are neither
// listed nor indexed.
TEST_F (PresetLibraryScan, AFreshStartReadsEveryPresetAndWritesASortedIndex)
{
    const auto bass = writePreset ("bass.vortisane",
                                   presetText ("presetName=\"Deep Bass\" presetCategory=\"Low\" presetTags=\" Dark , ,Wide\" "
                                               "presetBestSource=\"drums\" presetIntensity=\"40\" presetBank=\"Mine\""));
    const auto plain = writePreset ("Alpha.vortisane", presetText());
    const auto upper = writePreset ("CHORD.VORTISANE", presetText ("presetName=\"Chord\""));
    const auto hidden = writePreset (".hidden.vortisane", presetText());
    writePreset ("Trash/Gone.vortisane", presetText());
    writePreset ("notes.txt", presetText());
    writePreset ("Sub/Nested.vortisane", presetText());

    auto& lib = open();

    EXPECT_EQ (lib.getEntries().size(), numFactoryPrograms + 4);
    EXPECT_EQ (userEntryCount(), 4);

    const auto* deep = entryFor (bass);
    ASSERT_NE (deep, nullptr);
    EXPECT_EQ (deep->id, "user:" + bass.getFullPathName().toLowerCase());
    EXPECT_EQ (deep->name, "Deep Bass");
    EXPECT_EQ (deep->category, "Low");
    // The tag text " Dark , ,Wide" is split at its commas, each part is trimmed and the blank one
    // in the middle is dropped, which leaves two tags.
    EXPECT_EQ (deep->tags, juce::StringArray ("Dark", "Wide"));
    EXPECT_EQ (deep->bestSource, "drums");
    EXPECT_EQ (deep->intensity, 40);
    EXPECT_EQ (deep->bank, "Mine");
    EXPECT_TRUE (deep->valid);
    EXPECT_EQ (deep->fileSize, bass.getSize());
    EXPECT_EQ (deep->contentHash, vortisane::hashPresetFileContent (bass));
    // A content hash is 16 characters, a colon and the file's size in bytes.
    EXPECT_TRUE (deep->contentHash.endsWith (":" + juce::String (bass.getSize())));
    EXPECT_EQ (deep->contentHash.upToFirstOccurrenceOf (":", false, false).length(), 16);

    // A preset without metadata takes its name from the file name without the extension, its
    // category and single tag become "User", and an intensity that was not given reads as -1.
    const auto* alpha = entryFor (plain);
    ASSERT_NE (alpha, nullptr);
    EXPECT_EQ (alpha->name, "Alpha");
    EXPECT_EQ (alpha->category, "User");
    EXPECT_EQ (alpha->tags, juce::StringArray ("User"));
    EXPECT_EQ (alpha->bank, "");
    EXPECT_EQ (alpha->intensity, -1);

    ASSERT_NE (entryFor (upper), nullptr);
    ASSERT_NE (entryFor (hidden), nullptr);

    const auto xml = juce::parseXML (indexFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VORTISANE_PRESET_INDEX");
    EXPECT_EQ (xml->getStringAttribute ("schemaVersion"), "2");

    juce::StringArray names;

    for (auto* child : xml->getChildIterator())
        names.add (juce::File (child->getStringAttribute ("path")).getFileName());

    // The order ignores case: compared by character codes, CHORD would come before bass.
    EXPECT_EQ (names.joinIntoString ("|"), ".hidden.vortisane|Alpha.vortisane|bass.vortisane|CHORD.VORTISANE");
    // Pins the order of the attributes as well as their names, so a change to how the index is
    // written shows here.
    EXPECT_EQ (attributeOrder (*xml->getFirstChildElement()),
               "id,path,name,category,tags,bestSource,intensity,bank,contentHash,valid,error,fileSize,lastModifiedMilliseconds");
    EXPECT_TRUE (indexFile.loadFileAsString().contains ("\r\n"));
}

// An entry is reused as long as the file's size and modification time match it. The test tells a
// reused entry from a fresh read by putting other metadata into the file while holding those two
// still.
TEST_F (PresetLibraryScan, TheCacheSkipsUnchangedFilesAndRereadsTouchedOnes)
{
    const auto file = writePreset ("Pad.vortisane", presetText ("presetName=\"AAAA\""));
    open();
    // Taken before the file is overwritten, since the write below gives it a new time.
    const auto modified = vortisane::fileModifiedMilliseconds (file);

    // Same size and time, other content: the indexed metadata stays, which proves the file was not
    // opened.
    writePreset ("Pad.vortisane", presetText ("presetName=\"BBBB\""));
    // The names are four characters each, so the size has not changed either. Without this line
    // the new time alone would cause a reread and the test would prove nothing.
    setModifiedMilliseconds (file, modified);
    ASSERT_EQ (vortisane::fileModifiedMilliseconds (file), modified);

    library->refresh (false);
    ASSERT_NE (entryFor (file), nullptr);
    EXPECT_EQ (entryFor (file)->name, "AAAA");

    // A fresh library reads the same index and reuses it as well.
    open();
    // The first library is gone by now, so this name can only have come from the index file; the
    // preset itself says BBBB.
    EXPECT_EQ (entryFor (file)->name, "AAAA");

    // The size is still the same, so the time alone has to trigger this reread.
    setModifiedMilliseconds (file, modified + 2000);
    library->refresh (false);
    EXPECT_EQ (entryFor (file)->name, "BBBB");

    // Ignoring the cache always reads.
    writePreset ("Pad.vortisane", presetText ("presetName=\"CCCC\""));
    // The same time the index now holds for BBBB, with the same size. An ordinary refresh would
    // keep the entry, so CCCC can only come from ignoring the cache.
    setModifiedMilliseconds (file, modified + 2000);
    library->refresh (true);
    EXPECT_EQ (entryFor (file)->name, "CCCC");
}

TEST_F (PresetLibraryScan, TimesFinerThanASecondAreSeen)
{
    const auto file = writePreset ("Pad.vortisane", presetText ("presetName=\"AAAA\""));
    open();

    writePreset ("Pad.vortisane", presetText ("presetName=\"BBBB\""));
    const auto modified = vortisane::fileModifiedMilliseconds (file);
    // Moves the time to the half second: 12345 ms becomes 12345 - 345 + 500 = 12500 ms. Both
    // writes usually fall into one second and have the same size, so a comparison in whole seconds
    // would keep AAAA.
    setModifiedMilliseconds (file, modified - modified % 1000 + 500);

    library->refresh (false);
    EXPECT_EQ (entryFor (file)->name, "BBBB");
    // Checks that the file system and the reader both kept the milliseconds; without them the
    // check above would show little.
    EXPECT_EQ (vortisane::fileModifiedMilliseconds (file) % 1000, 500);
}

namespace
{
// A library whose preset reads are listed by file name.
struct CountedReads
{
    // Shared, because the library keeps its own copy of the steps: the reads it makes there must
    // show up in the list the test holds. The pointer also lets a test clear the list of a const
    // CountedReads.
    std::shared_ptr<juce::StringArray> names = std::make_shared<juce::StringArray>();

    PresetLibrary::FileSteps steps() const
    {
        auto s = PresetLibrary::FileSteps::real();
        // The captures are made before the assignment, so real is the reading step that was there
        // before and the new one does not call itself.
        s.readFile = [names = names, real = s.readFile] (const juce::File& file, juce::int64 maximum, juce::MemoryBlock& bytes)
        {
            names->add (file.getFileName());
            return real (file, maximum, bytes);
        };
        return s;
    }
};
} // namespace

// A rescan takes what another instance wrote into the index since this library's last scan: the
// preset it indexed is not opened here, and its indexed metadata is listed.
TEST_F (PresetLibraryScan, ARescanTakesWhatAnotherInstanceWroteIntoTheIndex)
{
    writePreset ("One.vortisane", presetText ("presetName=\"One\""));
    const CountedReads reads;
    open (reads.steps());
    ASSERT_EQ (reads.names->joinIntoString ("|"), "One.vortisane");
    // Drops the read of the first scan, so that the list below holds the rescan's reads alone.
    reads.names->clear();

    const auto two = writePreset ("Two.vortisane", presetText ("presetName=\"BBBB\""));
    // Made only for its scan: it finds Two.vortisane, which the fixture's library has not seen
    // yet, and writes it into the index both of them use.
    const PresetLibrary other (presets, browserFile);
    const auto modified = vortisane::fileModifiedMilliseconds (two);

    // Same size and time, other content: only the index can say "BBBB" now.
    writePreset ("Two.vortisane", presetText ("presetName=\"CCCC\""));
    setModifiedMilliseconds (two, modified);

    library->refresh (false);
    // Neither file is opened: One is known from this library's own scan and Two comes from the
    // index with a matching size and time.
    EXPECT_EQ (reads.names->joinIntoString ("|"), juce::String());
    ASSERT_NE (entryFor (two), nullptr);
    EXPECT_EQ (entryFor (two)->name, "BBBB");
    EXPECT_EQ (userEntryCount(), 2);
}

// The index this library's own last scan left is not read back at a rescan: the library holds what
// it says. An index of thousands of presets took a rescan as long again to parse as to look at every
// file. Shown with an index made unreadable behind the library's back while keeping its size and
// time: the rescan neither notices it nor opens a preset.
TEST_F (PresetLibraryScan, ARescanDoesNotReadBackTheIndexItsOwnScanLeft)
{
    writePreset ("One.vortisane", presetText ("presetName=\"One\""));
    writePreset ("Two.vortisane", presetText ("presetName=\"Two\""));
    const CountedReads reads;
    open (reads.steps());
    ASSERT_EQ (reads.names->size(), 2);
    reads.names->clear();

    // Taken with stat rather than the fixture's helper, because the time has to be put back to the
    // nanosecond; a time cut to milliseconds could look like another writer's change.
    struct stat before {};
    ASSERT_EQ (::stat (indexFile.getFullPathName().toRawUTF8(), &before), 0);
    // One x is one byte, so the unreadable text has exactly the size of the index it replaces.
    ASSERT_TRUE (indexFile.replaceWithText (juce::String::repeatedString ("x", (int) before.st_size), false, false, nullptr));
    const timespec times[2] { { 0, UTIME_OMIT }, before.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, indexFile.getFullPathName().toRawUTF8(), times, 0), 0);

    library->refresh (false);
    EXPECT_EQ (reads.names->joinIntoString ("|"), juce::String());
    EXPECT_EQ (userEntryCount(), 2);
    ASSERT_NE (entryFor (presets.getChildFile ("Two.vortisane")), nullptr);
    EXPECT_EQ (entryFor (presets.getChildFile ("Two.vortisane"))->name, "Two");

    // Any other writer gives the file a new time: the rescan after it reads the file again.
    ASSERT_TRUE (indexFile.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));
    library->refresh (false);
    EXPECT_EQ (reads.names->size(), 2);
}

// A rescan of a library nothing changed looks at each preset file's attributes once, in the folder
// and in its quarantine, and opens none; a file changed since is still read again. Counted at the C
// library, so that the looks JUCE and the C++ library make count too: a library of 10,000 presets
// took five looks a file at every rescan, a third of a second of the editor's time every ten seconds.
TEST_F (PresetLibraryScan, ARescanOfAnUnchangedLibraryLooksAtEachPresetOnceAndOpensNone)
{
    if (! vortisane::testing::fileQueryCountingAvailable())
        GTEST_SKIP() << "sanitizer builds count no file queries";

    for (int i = 0; i < 6; ++i)
        writePreset ("Preset " + juce::String (i) + ".vortisane", presetText ("presetName=\"Preset " + juce::String (i) + "\""));

    writePreset (".hidden.vortisane", presetText ("presetName=\"Hidden\""));
    // Moved to the quarantine by the first scan. The rescan therefore has files in two folders to
    // look at: seven in the presets folder and this one.
    writePreset ("Damaged.vortisane", "not a preset");
    open();
    const auto quarantined = presets.getChildFile ("Quarantine/Damaged.vortisane");
    ASSERT_TRUE (quarantined.existsAsFile());
    ASSERT_EQ (userEntryCount(), 8);

    {
        // Counting starts here, after the setup, and the counts are checked before any other call
        // that would query a file, since such a query would be counted too.
        const vortisane::testing::ScopedFileQueryCount count;
        library->refresh (false);
        EXPECT_EQ (count.counts().opens, 0u);
        // Six numbered presets, the hidden one and the quarantined one, one look each.
        EXPECT_EQ (count.counts().attributeLooks, 8u);
    }

    ASSERT_EQ (userEntryCount(), 8);
    ASSERT_NE (entryFor (quarantined), nullptr);
    // The entry keeps its state without being read again, so a damaged file in the quarantine
    // costs no more at a rescan than a good preset.
    EXPECT_FALSE (entryFor (quarantined)->valid);
    ASSERT_NE (entryFor (presets.getChildFile (".hidden.vortisane")), nullptr);
    EXPECT_EQ (entryFor (presets.getChildFile (".hidden.vortisane"))->name, "Hidden");

    const auto changed = presets.getChildFile ("Preset 3.vortisane");
    const auto modified = vortisane::fileModifiedMilliseconds (changed);
    writePreset ("Preset 3.vortisane", presetText ("presetName=\"Changed\""));
    setModifiedMilliseconds (changed, modified + 2000);

    {
        const vortisane::testing::ScopedFileQueryCount count;
        library->refresh (false);
        // Only a lower bound, because the changed preset must be read but other opens, such as
        // those for writing the index, may come on top.
        EXPECT_GE (count.counts().opens, 1u);
    }

    ASSERT_NE (entryFor (changed), nullptr);
    EXPECT_EQ (entryFor (changed)->name, "Changed");
    EXPECT_EQ (entryFor (changed)->lastModifiedMilliseconds, modified + 2000);
    EXPECT_EQ (userEntryCount(), 8);
}

// The file's time shows whether it was written at all, even with the same text. Both a rescan and
// a new library must leave it alone.
TEST_F (PresetLibraryScan, AnUnchangedFolderLeavesTheIndexFileAlone)
{
    writePreset ("One.vortisane", presetText());
    writePreset ("two.vortisane", presetText());
    open();

    ASSERT_TRUE (indexFile.existsAsFile());
    const auto text = indexFile.loadFileAsString();
    const juce::Time old (2001, 0, 1, 0, 0);
    // A changed time makes the rescan read the index again, as after another writer. Finding it in
    // agreement with the folder must still not lead to a write.
    ASSERT_TRUE (indexFile.setLastModificationTime (old));

    library->refresh (false);
    open();

    EXPECT_EQ (indexFile.getLastModificationTime(), old);
    EXPECT_EQ (indexFile.loadFileAsString(), text);
}

// A rescan that finds the folder as the index describes it leaves the file alone; any difference,
// including an entry the index holds for a file that is gone, is written.
TEST_F (PresetLibraryScan, AnIndexThatNoLongerMatchesTheFolderIsRewritten)
{
    struct Case
    {
        // The change is made between two scans of the same library. Afterwards the index text must
        // contain present, and must not contain absent where a case names one.
        const char* what;
        std::function<void()> change;
        const char* present;
        const char* absent;
    };

    // "Renamed17" appears in no file name, so finding it in the index shows that the new metadata
    // was written. With the index gone the presets are unchanged, so the missing file alone must
    // cause the write.
    const std::vector<Case> cases {
        { "a preset removed", [this] { EXPECT_TRUE (presets.getChildFile ("Two.vortisane").deleteFile()); }, "One.vortisane", "Two.vortisane" },
        { "a preset added", [this] { writePreset ("Three.vortisane", presetText()); }, "Three.vortisane", "" },
        { "a preset changed", [this] { writePreset ("Two.vortisane", presetText ("presetName=\"Renamed17\"")); }, "Renamed17", "" },
        { "the index gone", [this] { EXPECT_TRUE (indexFile.deleteFile()); }, "Two.vortisane", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts without the library, folder and index of the one before, as entries
        // left over from it could hide a missing write.
        library.reset();
        presets.deleteRecursively();
        presets.createDirectory();
        indexFile.deleteFile();
        writePreset ("One.vortisane", presetText());
        writePreset ("Two.vortisane", presetText());
        open();
        ASSERT_TRUE (indexFile.existsAsFile());

        c.change();
        library->refresh (false);

        const auto text = indexFile.loadFileAsString();
        EXPECT_TRUE (text.contains (c.present));

        if (juce::String (c.absent).isNotEmpty())
        {
            EXPECT_FALSE (text.contains (c.absent));
        }
    }
}

TEST_F (PresetLibraryScan, AnEmptyFolderStillWritesAnEmptyIndexAndNothingElse)
{
    open();

    const auto xml = juce::parseXML (indexFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 0);
    // The scan makes the config folder and the index, but neither a quarantine folder, as there is
    // nothing to move, nor a browser file.
    EXPECT_EQ (scratch.listing(), "Presets/, config/, config/PresetIndex.xml");
}

// Every kind of bad content ends the same way: the file is moved with its size unchanged and stays
// listed from its new place, not valid and with one general reason.
TEST_F (PresetLibraryScan, BadFilesAreQuarantinedNeverDeleted)
{
    struct BadCase
    {
        const char* what;
        juce::String content;
    };

    // Elements opened 50000 deep and left unclosed, which would exhaust the stack of a parser that
    // recurses without a limit.
    const auto nested = juce::String::repeatedString ("<a>", 50000);
    // The attribute value alone is as long as the largest preset allowed, so the markup around it
    // takes the file over the limit.
    const auto oversized = "<VORTISANE_STATE note=\"" + juce::String::repeatedString ("x", (int) vortisane::maximumPresetFileBytes)
            + "\"/>";

    // The last two are well-formed and have the right root element, but no PARAM child: a root
    // name alone does not make a preset.
    const BadCase cases[] {
        { "not XML", "this is not xml at all" },
        { "truncated", presetText().substring (0, 60) },
        { "empty", "" },
        { "another root", "<OTHER_PRODUCT><PARAM id=\"drive\" value=\"1\"/></OTHER_PRODUCT>" },
        { "deeply nested", nested },
        { "larger than any preset", oversized },
        { "binary", juce::String::fromUTF8 ("<VORTISANE_STATE a=\"\xff\xfe\"/>") },
        { "no parameters", "<VORTISANE_STATE program=\"0\" presetName=\"Empty\"/>" },
        { "no parameters, other children", "<VORTISANE_STATE><VORTISANE_QUARN_SESSION/></VORTISANE_STATE>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The index stays from the case before and still describes a Quarantine/Bad.vortisane.
        // That entry must not be taken for the new file of the same name.
        presets.deleteRecursively();
        presets.createDirectory();

        const auto bad = writePreset ("Bad.vortisane", c.content);
        const auto size = bad.getSize();
        // Size and hash are taken now because the file is no longer at this path after the scan.
        // They are compared with the moved file and its entry below.
        const auto hash = vortisane::hashPresetFileContent (bad);
        open();

        const auto moved = presets.getChildFile ("Quarantine/Bad.vortisane");
        EXPECT_FALSE (bad.exists());
        ASSERT_TRUE (moved.existsAsFile());
        EXPECT_EQ (moved.getSize(), size);

        const auto* entry = entryFor (moved);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (userEntryCount(), 1);
        EXPECT_FALSE (entry->valid);
        EXPECT_EQ (entry->error, "Quarantined malformed or incompatible preset");
        EXPECT_EQ (entry->name, "Bad");
        EXPECT_EQ (entry->category, "Broken");
        EXPECT_EQ (entry->tags, juce::StringArray ("Broken"));
        // The id follows the file to its new place, so it differs from the one the preset had
        // before the move.
        EXPECT_EQ (entry->id, vortisane::userPresetId (moved));
        EXPECT_EQ (entry->contentHash, hash);
    }

    // Pins the exact text of one hash. The comparisons above cannot notice a changed hash
    // function, because both of their sides would change with it.
    EXPECT_EQ (vortisane::hashPresetFileContent (writePreset ("Empty.vortisane", "")), "14650fb0739d0383:0");
}

TEST_F (PresetLibraryScan, QuarantineTakesTheFirstFreeName)
{
    writePreset ("Quarantine/Bass.vortisane", "old");
    writePreset ("Quarantine/Kick808.vortisane", "old");
    writePreset ("Bass.vortisane", "broken");
    writePreset ("Kick808.vortisane", "broken");

    open();

    // Bass is taken, so the new file becomes Bass2. A name that ends in a digit gets an underscore
    // first, since Kick8082 would read as another number; the files already there keep their
    // names.
    EXPECT_EQ (scratch.listing().upToFirstOccurrenceOf (", config/", false, false),
               "Presets/, Presets/Quarantine/, Presets/Quarantine/Bass.vortisane, Presets/Quarantine/Bass2.vortisane, "
               "Presets/Quarantine/Kick808.vortisane, Presets/Quarantine/Kick808_2.vortisane");
    EXPECT_EQ (userEntryCount(), 4);

    // Entries listed from the quarantine are reused from the index like any other.
    const auto text = indexFile.loadFileAsString();
    open();
    EXPECT_EQ (userEntryCount(), 4);
    // The second scan lists the same four files in the same way, so the index it arrives at is the
    // same to the letter.
    EXPECT_EQ (indexFile.loadFileAsString(), text);
}

// When the move fails, the entry stays listed at its old place and names both the specific fault
// of the content and the failed move.
TEST_F (PresetLibraryScan, AnUnmovableFileStaysAndIsRetriedAtEveryRefresh)
{
    // A file where the quarantine folder should be stops the move whoever runs the test.
    writePreset ("Quarantine", "in the way");
    const auto malformed = writePreset ("Bad.vortisane", "not xml");
    const auto foreign = writePreset ("Foreign.vortisane", "<OTHER/>");

    open();

    ASSERT_NE (entryFor (malformed), nullptr);
    EXPECT_EQ (entryFor (malformed)->error, "Malformed XML; quarantine move failed");
    EXPECT_FALSE (entryFor (malformed)->valid);
    ASSERT_NE (entryFor (foreign), nullptr);
    EXPECT_EQ (entryFor (foreign)->error, "Incompatible product; quarantine move failed");
    EXPECT_TRUE (malformed.existsAsFile());

    presets.getChildFile ("Quarantine").deleteFile();
    // Both files have the same size and time as at the first scan, and the cache is not ignored. A
    // failed move must therefore not be reused like other entries, or the files would stay here
    // for good.
    library->refresh (false);

    EXPECT_FALSE (malformed.exists());
    EXPECT_FALSE (foreign.exists());
    EXPECT_TRUE (presets.getChildFile ("Quarantine/Bad.vortisane").existsAsFile());
    EXPECT_TRUE (presets.getChildFile ("Quarantine/Foreign.vortisane").existsAsFile());
}

TEST_F (PresetLibraryScan, OnlyAnIndexOfSchemaTwoIsUsedAndTheFirstChildForAPathWins)
{
    const auto file = writePreset ("Pad.vortisane", presetText ("presetName=\"FromFile\""));
    // The hand-written index has to carry the file's real size and time, or its entry would be
    // passed over as out of date whatever its schema.
    const auto size = file.getSize();
    const auto modified = vortisane::fileModifiedMilliseconds (file);

    const auto indexText = [&] (const juce::String& schemaAttribute)
    {
        const auto child = [&] (const juce::String& path, const juce::String& name)
        {
            // The id "x" is wrong on purpose: the check at the end expects the one made from the
            // path, not the one the index gives.
            return "<PRESET id=\"x\" path=\"" + path + "\" name=\"" + name + "\" category=\"C\" tags=\"t\" valid=\"1\" fileSize=\""
                    + juce::String (size) + "\" lastModifiedMilliseconds=\"" + juce::String (modified) + "\"/>";
        };

        // The first child has the path in capitals and the second has it as it is on disk. Paths
        // are compared without regard to case, so both mean the same file and the first one
        // counts.
        return "<VORTISANE_PRESET_INDEX " + schemaAttribute + ">" + child (file.getFullPathName().toUpperCase(), "FromIndex")
                + child (file.getFullPathName(), "Second") + "</VORTISANE_PRESET_INDEX>";
    };

    const std::pair<const char*, const char*> cases[] {
        { "schemaVersion=\"2\"", "FromIndex" },
        { "schemaVersion=\"1\"", "FromFile" },
        { "", "FromFile" },
        { "schemaVersion=\"3\"", "FromFile" },
    };

    for (const auto& [schema, expected] : cases)
    {
        SCOPED_TRACE (schema);
        indexFile.getParentDirectory().createDirectory();
        // Written anew for each case, because opening the library replaces an index it could not
        // use.
        ASSERT_TRUE (indexFile.replaceWithText (indexText (schema)));
        open();
        ASSERT_NE (entryFor (file), nullptr);
        EXPECT_EQ (entryFor (file)->name, expected);
        EXPECT_EQ (entryFor (file)->id, vortisane::userPresetId (file));
    }
}

TEST_F (PresetLibraryScan, DamagedIndexReadsAsAbsent)
{
    const auto file = writePreset ("Pad.vortisane", presetText ("presetName=\"FromFile\""));
    // An empty text, one cut off inside a tag, one nested 40000 deep, and a well-formed index
    // whose entry has a relative path. The last is dropped because entries need absolute paths.
    const juce::String damaged[] {
        "", "<VORTISANE_PRESET_INDEX schemaVersion=\"2\"><PRESET", juce::String::repeatedString ("<a>", 40000),
        "<VORTISANE_PRESET_INDEX schemaVersion=\"2\"><PRESET path=\"relative.vortisane\" name=\"X\"/></VORTISANE_PRESET_INDEX>"
    };

    for (const auto& text : damaged)
    {
        indexFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (indexFile.replaceWithText (text));
        open();
        ASSERT_NE (entryFor (file), nullptr);
        EXPECT_EQ (entryFor (file)->name, "FromFile");
        EXPECT_NE (juce::parseXML (indexFile), nullptr); // replaced by a good one
    }
}

TEST_F (PresetLibraryScan, FactoryEntriesComeFirstWithTheirBankAndFavourite)
{
    browserFile.getParentDirectory().createDirectory();
    // Has to be written before open, so that the library finds the favourite when it is made.
    ASSERT_TRUE (browserFile.replaceWithText ("<VORTISANE_PRESET_BROWSER favourites=\"factory:3\"/>"));
    writePreset ("Mine.vortisane", presetText());

    auto& lib = open();
    const auto& entries = lib.getEntries();
    ASSERT_EQ (entries.size(), numFactoryPrograms + 1);

    // The position in the list is the program number: entry i has the id "factory:i" and the data
    // of row i, and user presets follow after the last row.
    for (size_t i = 0; i < numFactoryPrograms; ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = entries[i];
        const auto& row = getFactoryProgram (i);
        EXPECT_EQ (e.id, "factory:" + juce::String ((int) i));
        EXPECT_EQ (e.factoryIndex, (int) i);
        EXPECT_EQ (e.source, PresetSource::factory);
        // A factory row with an intensity but no bank of its own is shown under "Showcase"; a row
        // with neither keeps its empty bank.
        EXPECT_EQ (e.bank, juce::String (row.intensity >= 0 && juce::String (row.bank).isEmpty() ? "Showcase" : row.bank));
        EXPECT_EQ (e.favourite, i == 3);
        EXPECT_EQ (e.variationNames.size(), (int) row.variations.size());
    }

    // Fixed examples of the three outcomes, independent of the rule repeated in the loop: row 18
    // has an intensity and becomes Showcase, row 0 stays without a bank, row 30 names its own.
    EXPECT_EQ (entries[18].intensity, 55);
    EXPECT_EQ (entries[18].bank, "Showcase");
    EXPECT_EQ (entries[0].bank, "");
    EXPECT_EQ (entries[30].bank, "Everyday");
    EXPECT_EQ (entries.back().source, PresetSource::user);
    // The pointer leads to the element in the library's own list, not to a copy. Ids are compared
    // exactly, so the capitals below find nothing.
    EXPECT_EQ (lib.findEntry ("factory:3"), &entries[3]);
    EXPECT_EQ (lib.findEntry ("FACTORY:3"), nullptr);
}

TEST_F (PresetLibraryScan, NamesDifferingOnlyInCaseShareOneEntry)
{
    writePreset ("Bass.vortisane", presetText());
    // Where the file system ignores case this overwrites the first file, elsewhere there are two.
    // The result is one entry either way, because entries are keyed by the lower-case path.
    writePreset ("bass.vortisane", presetText());

    open();

    EXPECT_EQ (userEntryCount(), 1);
    EXPECT_EQ (juce::parseXML (indexFile)->getNumChildElements(), 1);
}

TEST (PresetLibraryNumbers, IntegerTextsSaturateInsteadOfOverflowing)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit. The
    // size of a number is limited before its sign is applied, so the lowest 64-bit value comes out
    // one higher, as -9223372036854775807.
    const std::pair<const char*, juce::int64> cases[] {
        { "42", 42 },
        { "  -7xyz", -7 },
        { "", 0 },
        { "abc", 0 },
        { "9223372036854775807", std::numeric_limits<juce::int64>::max() },
        { "9223372036854775808", std::numeric_limits<juce::int64>::max() },
        { "-9223372036854775808", -std::numeric_limits<juce::int64>::max() },
        { "123456789012345678901234567890", std::numeric_limits<juce::int64>::max() },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (vortisane::readIntegerText (text), expected) << text;

    // The 32-bit reader does reach its lowest value, since -2147483648 fits easily in 64 bits
    // before it is narrowed.
    EXPECT_EQ (vortisane::readInt32Text ("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ (vortisane::readInt32Text ("99999999999"), std::numeric_limits<int>::max());
}

TEST_F (PresetLibraryScan, OnlySettledDamagedFilesAreQuarantined)
{
    struct Case
    {
        const char* what;
        bool fresh;
        bool opens;
        const char* error; // of the entry listed where the file stands
    };

    // A file that cannot be opened stays however old it is, because nothing is known of its
    // content. When it is fresh as well, the failed opening is the reason given.
    const Case cases[] {
        { "being copied in", true, true, "The preset file is still being written; it is checked again shortly." },
        { "cannot be opened", false, false, "The preset file cannot be opened." },
        { "cannot be opened, fresh", true, false, "The preset file cannot be opened." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        presets.createDirectory();

        const auto half = presetText().substring (0, 60);
        const auto file = c.fresh ? writeFreshPreset ("Half.vortisane", half) : writePreset ("Half.vortisane", half);

        // Shared with the step below, so that setting it later reaches the copy of the step the
        // library holds.
        auto opens = std::make_shared<bool> (c.opens);
        auto steps = PresetLibrary::FileSteps::real();
        // Answers false without touching the file, as a failed read does, so the case does not
        // depend on permissions or on who runs the test.
        steps.readFile = [opens, real = steps.readFile] (const juce::File& f, juce::int64 limit, juce::MemoryBlock& bytes)
        { return *opens && real (f, limit, bytes); };

        auto& lib = open (steps);

        // Listed, with the reason, where it stands; the browser never offers it.
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_FALSE (presets.getChildFile ("Quarantine").exists());
        ASSERT_NE (entryFor (file), nullptr);
        EXPECT_FALSE (entryFor (file)->valid);
        EXPECT_EQ (entryFor (file)->error, c.error);

        // Still so at the next refresh; once it opens and has settled, damaged content goes.
        lib.refresh (false);
        ASSERT_TRUE (file.existsAsFile());

        *opens = true;
        // Backdated by a minute from the present, so the library takes the half file for settled
        // without the test having to wait.
        setModifiedMilliseconds (file, juce::Time::currentTimeMillis() - 60000);
        lib.refresh (false);
        EXPECT_FALSE (file.exists());
        EXPECT_TRUE (presets.getChildFile ("Quarantine/Half.vortisane").existsAsFile());
    }
}

// A modification time is whatever the tool that brought the file set: an archive made on a machine
// whose clock ran ahead, a copy from a stick whose time zone was read wrongly, or an archive that
// dates everything to 1970. A damaged file that has not changed since it came is not being written,
// whatever its modification time says; one that came just now still is.
TEST_F (PresetLibraryScan, DamagedFilesWithTimesFarFromNowSettleOnceTheyStopChanging)
{
    struct Case
    {
        const char* what;
        juce::int64 modified; // milliseconds since 1970
        bool settled;         // the clock has gone on a minute since the file came
    };

    const auto now = juce::Time::currentTimeMillis();
    // The 2038 time is 2147483640 seconds, seven short of the largest signed 32-bit count. The one
    // before 1970 is exactly a day, and being whole seconds it leaves no negative remainder, which
    // utimensat would refuse as nanoseconds.
    const Case cases[] {
        { "dated 2038", 2'147'483'640'000, true },
        { "dated an hour ahead", now + 3'600'000, true },
        { "dated 1970-01-01 00:00", 0, true },
        { "dated before 1970", -86'400'000, true },
        { "dated 2038, just come", 2'147'483'640'000, false },
        { "dated 1970-01-01 00:00, just come", 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presets.deleteRecursively();
        presets.createDirectory();

        const auto file = writeFreshPreset ("Half.vortisane", presetText().substring (0, 60));
        // Setting the modification time is itself a change that the system dates to the present.
        // So the file has just come, whatever time it now shows.
        setModifiedMilliseconds (file, c.modified);

        auto steps = PresetLibrary::FileSteps::real();
        // Moves the library's clock instead of waiting: a minute on for the settled cases, not at
        // all for those that have just come.
        steps.currentTime = [at = now + (c.settled ? 60'000 : 0)] { return at; };
        open (steps);

        const auto listedAt = c.settled ? presets.getChildFile ("Quarantine/Half.vortisane") : file;
        EXPECT_TRUE (listedAt.existsAsFile());
        EXPECT_EQ (file.exists(), ! c.settled);

        // An ASSERT would leave the whole test at the first missing entry; this way the remaining
        // cases still run.
        if (const auto* entry = entryFor (listedAt); entry != nullptr)
        {
            EXPECT_EQ (entry->error, c.settled ? "Quarantined malformed or incompatible preset"
                                               : "The preset file is still being written; it is checked again shortly.");
        }
        else
        {
            ADD_FAILURE() << "not listed where it stands";
        }
    }
}

TEST_F (PresetLibraryScan, AFinishedCopyIsListedAsAPreset)
{
    const auto file = writeFreshPreset ("Pad.vortisane", presetText().substring (0, 60));
    auto& lib = open();
    ASSERT_NE (entryFor (file), nullptr);
    EXPECT_FALSE (entryFor (file)->valid);

    // The finished text has another size and time than the half one, so the entry for the half
    // file is not reused and the preset is read again.
    ASSERT_TRUE (file.replaceWithText (presetText ("presetName=\"Pad\""), false, false, nullptr));
    lib.refresh (false);

    ASSERT_NE (entryFor (file), nullptr);
    EXPECT_TRUE (entryFor (file)->valid);
    EXPECT_EQ (entryFor (file)->name, "Pad");
    // The half copy was not moved aside in between, which would have left the finished file beside
    // a damaged twin.
    EXPECT_FALSE (presets.getChildFile ("Quarantine").exists());
}
