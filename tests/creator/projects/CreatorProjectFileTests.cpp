/*
 * Checks that a project record survives being saved as XML and read back, and that files or
 * destinations which break the rules are refused with an exact sentence. Tests start from
 * makeFullProject and go through saveCreatorProjectFile and readCreatorProjectFile, or write a
 * changed tree with writeEdited to reach states the saver would not produce. A content hash guards
 * the tree, so an edit has to be followed by rehash when a check behind the hash is the one
 * wanted. A separate fingerprint ties a project to its source audio. Each test works in its own
 * ScratchFolder, so no state passes between them.
 */
#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/SourceFingerprint.h"

#include "core/ContentHash.h"
#include "creator/quarn/QuarnSessionTree.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/projects/ProjectTestSupport.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using vortisane::testing::makeCompleteProjectSession;
using vortisane::testing::makeFullProject;
using vortisane::testing::makeProjectState;
using vortisane::testing::ScratchFolder;

namespace
{
// The tree must be valid, since createXml gives a null pointer for an invalid one and the result
// is used at once.
juce::String textOf (const juce::ValueTree& tree)
{
    return tree.createXml()->toString();
}

// Writes the tree's text as the writer would, after edit changed the tree (the hash is left as it is).
juce::File writeEdited (const ScratchFolder& scratch, const CreatorProject& project, const std::function<void (juce::ValueTree&)>& edit)
{
    // The fresh tree already carries a contentHash. An edit that does not call rehash therefore
    // leaves a hash that no longer fits the content, which the corruption cases depend on.
    auto tree = writeCreatorProjectTree (project);
    edit (tree);
    // The name is fixed, so each call replaces the file of the call before. Read the returned file
    // before calling writeEdited with the same scratch folder again.
    const auto file = scratch.child ("edited.vortisaneproject");
    // The two false arguments ask for UTF-8 without a byte order mark.
    file.replaceWithText (textOf (tree), false, false, "\r\n");
    return file;
}

// A tree re-hashed after an edit, as a hand-made file that is consistent would be.
void rehash (juce::ValueTree& tree)
{
    // The old hash has to go first because the hash is taken over the tree without it. Removing
    // and setting it again also puts the property last, where the writer keeps it; overwriting it
    // in place would mix the old hash into the new one.
    tree.removeProperty ("contentHash", nullptr);
    tree.setProperty ("contentHash", hashTreeXmlHex (tree), nullptr);
}
} // namespace

TEST (CreatorProjectFile, SavedFileIsCrLfUtf8WithTheTwentyFiveAttributesInOrderAndTheHashLast)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("a.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, makeFullProject (scratch.child ("src.wav")), error)) << error;
    EXPECT_TRUE (error.isEmpty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // 0xEF is the first byte of a UTF-8 byte order mark, so this shows that the file begins
    // directly with the XML declaration.
    EXPECT_NE ((unsigned char) bytes[0], 0xEF);
    // Taking out the CR LF pairs first means that a line feed found afterwards must have stood
    // without its carriage return.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line break is CR LF";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    const juce::StringArray expected { "schemaVersion",
                                       "sourcePath",
                                       "sourceFingerprint",
                                       "mutationSeed",
                                       "macroLockMask",
                                       "loopStart",
                                       "loopEnd",
                                       "loopEnabled",
                                       "snapRangeToZero",
                                       "tempo",
                                       "playbackPosition",
                                       "captureBars",
                                       "captureTail",
                                       "crossfadeMilliseconds",
                                       "exportFormat",
                                       "exportTargetLufs",
                                       "socialAspect",
                                       "socialDuration",
                                       "socialBackground",
                                       "videoArtist",
                                       "videoEffectedOnly",
                                       "autosave",
                                       "autosaveTimestampMilliseconds",
                                       "originProjectPath",
                                       "contentHash" };
    // The order is compared as well as the names: the hash is taken over the XML text, so moving
    // an attribute would change the hash of an otherwise equal project.
    juce::StringArray names;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    EXPECT_EQ (names, expected);
    EXPECT_EQ (xml->getStringAttribute ("schemaVersion"), "3");
    // The seed 0xFFFFFFFF must be written as the unsigned number 4294967295. A pass through a
    // signed 32-bit integer would give -1.
    EXPECT_EQ (xml->getStringAttribute ("mutationSeed"), "4294967295");
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "VORTISANE_STATE");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "VORTISANE_QUARN_SESSION");

    // The stored hash is the hash of the text without it.
    auto tree = juce::ValueTree::fromXml (*xml);
    // The tree comes from parsed XML, so its properties are now strings and not the numbers the
    // writer set. The hash still agrees because both forms give the same text.
    const auto stored = tree.getProperty ("contentHash").toString();
    tree.removeProperty ("contentHash", nullptr);
    EXPECT_EQ (stored, hashTreeXmlHex (tree));
    // Sixteen hex digits stand for 64 bits, so leading zeros must be kept.
    EXPECT_EQ (stored.length(), 16);
}

TEST (CreatorProjectFile, RoundTripKeepsEveryFieldAndTheSession)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("b.vortisaneproject");
    const auto written = makeFullProject (scratch.child ("src.wav"));
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, written, error));

    // This record starts with default values while the written one was filled with others, so a
    // checked field that the reader skipped would show up as a difference.
    CreatorProject read;
    ASSERT_TRUE (readCreatorProjectFile (file, read, error)) << error;
    EXPECT_EQ (read.sourcePath, written.sourcePath);
    EXPECT_EQ (read.sourceFingerprint, written.sourceFingerprint);
    // isEquivalentTo compares type, properties and children in depth. Comparing the trees with ==
    // would ask whether both are the same shared object, which a tree read from disk cannot be.
    EXPECT_TRUE (read.parameterState.isEquivalentTo (written.parameterState));
    EXPECT_EQ (read.mutationSeed, 0xFFFFFFFFu);
    // Both the highest and the lowest bit are set. A double has 53 bits of precision and would
    // round this value to 0x8000000000000000, losing the lowest bit.
    EXPECT_EQ (read.macroLockMask, 0x8000000000000001ull);
    EXPECT_DOUBLE_EQ (read.loopStart, 0.25);
    EXPECT_DOUBLE_EQ (read.loopEnd, 0.75);
    EXPECT_FALSE (read.loopEnabled);
    EXPECT_TRUE (read.snapRangeToZero);
    EXPECT_DOUBLE_EQ (read.tempo, 97.5);
    EXPECT_DOUBLE_EQ (read.playbackPosition, 0.5);
    EXPECT_EQ (read.captureBars, 8);
    EXPECT_FALSE (read.captureTail);
    EXPECT_FLOAT_EQ (read.crossfadeMilliseconds, 20.0f);
    EXPECT_DOUBLE_EQ (read.exportTargetLufs, -9.0);
    EXPECT_EQ (read.socialAspect, 2);
    EXPECT_EQ (read.socialDuration, 1);
    EXPECT_EQ (read.socialBackground, 2);
    EXPECT_EQ (read.videoArtist, "Artist");
    EXPECT_TRUE (read.videoEffectedOnly);
    EXPECT_TRUE (read.autosave);
    // This value needs more than 32 bits, so a narrower integer anywhere between writer and reader
    // would cut it.
    EXPECT_EQ (read.autosaveTimestampMilliseconds, 1'700'000'000'123);
    EXPECT_EQ (read.originProjectPath, "/tmp/origin.vortisaneproject");
    // The hash is worked out again from the record that was saved. Writing has to be repeatable
    // for this to hold: equal records must give equal text.
    EXPECT_EQ (read.contentHash, writeCreatorProjectTree (written).getProperty ("contentHash").toString());
    ASSERT_TRUE (read.session.isComplete());
    EXPECT_EQ (read.session.seed, 0xCAFEF00Du);
    EXPECT_EQ (read.session.history.size(), 3u);
}

TEST (CreatorProjectFile, ReaderRefusesBadFilesWithItsSentenceAndLeavesTheRecordAlone)
{
    ScratchFolder scratch;
    const auto good = makeFullProject (scratch.child ("src.wav"));

    struct Case
    {
        const char* name;
        // The file is made by a function so that it is written just before it is read. Several
        // cases share one file name, so making the files ahead of the loop would leave the last
        // one's content for all of those.
        std::function<juce::File()> make;
        juce::String message;
    };

    const auto raw = [&] (const juce::String& text)
    {
        const auto file = scratch.child ("raw.vortisaneproject");
        file.replaceWithText (text, false, false, "\r\n");
        return file;
    };

    const auto deep = [&]
    {
        // The text holds 200 opening tags and no closing one, so the parser meets deep nesting
        // before it reaches the missing end.
        juce::String text;
        for (int i = 0; i < 200; ++i)
            text << "<a>";
        return raw (text);
    };

    const auto oversized = [&]
    {
        const auto file = scratch.child ("big.vortisaneproject");
        // 2 * 1024 * 1024 is 2097152, so this block is one byte over the limit. It is filled with
        // zeros, which are not XML either; the size message shows that the size is judged before
        // the content.
        juce::MemoryBlock block (2'097'153, true);
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    };

    // The messages also fix the order of the checks. The foreign root has schema 3 and no hash,
    // yet its name is what is reported. The schema 4 file keeps a stale hash, yet the schema is
    // reported. The stateless root uses schema 2, for which no hash is needed. Moving a check in
    // the reader can change which sentence one of these files gets.
    const std::vector<Case> cases {
        { "missing", [&] { return scratch.child ("none.vortisaneproject"); },
          "The project is missing, empty, or exceeds the 2 MB bounded-state limit." },
        { "folder", [&] { return scratch.root(); }, "The project is missing, empty, or exceeds the 2 MB bounded-state limit." },
        { "empty", [&] { return raw (""); }, "The project is missing, empty, or exceeds the 2 MB bounded-state limit." },
        { "oversized", oversized, "The project is missing, empty, or exceeds the 2 MB bounded-state limit." },
        { "not xml", [&] { return raw ("hello"); }, "The selected file is not a valid Vortisane project." },
        { "too deep", deep, "The selected file is not a valid Vortisane project." },
        { "foreign", [&] { return raw ("<OTHER_PROJECT schemaVersion=\"3\"><X/></OTHER_PROJECT>"); },
          "The project belongs to a different product or is damaged." },
        { "schema 4", [&] { return writeEdited (scratch, good, [] (juce::ValueTree& t) { t.setProperty ("schemaVersion", 4, nullptr); }); },
          "This project schema is not supported by this Vortisane version." },
        { "stateless", [&] { return raw ("<VORTISANE_PROJECT schemaVersion=\"2\"/>"); },
          "The project does not contain a parameter state." },
        { "hand-edited", [&] { return writeEdited (scratch, good, [] (juce::ValueTree& t) { t.setProperty ("tempo", 98.0, nullptr); }); },
          "The project content hash does not match; the file may be incomplete or corrupt." },
        { "hash removed",
          [&] { return writeEdited (scratch, good, [] (juce::ValueTree& t) { t.removeProperty ("contentHash", nullptr); }); },
          "The project content hash does not match; the file may be incomplete or corrupt." },
        { "inf tempo",
          [&]
          {
              return writeEdited (scratch, good,
                                  [] (juce::ValueTree& t)
                                  {
                                      // The value is set as text, since that is how it would stand
                                      // in a hand-made file.
                                      t.setProperty ("tempo", "inf", nullptr);
                                      // Without the new hash the file would be refused for a
                                      // mismatch, and the test for finite values would not be
                                      // reached.
                                      rehash (t);
                                  });
          },
          "The project contains a non-finite value for tempo." },
        { "nan loudness",
          [&]
          {
              return writeEdited (scratch, good,
                                  [] (juce::ValueTree& t)
                                  {
                                      t.setProperty ("exportTargetLufs", "nan", nullptr);
                                      // The hash is renewed here for the same reason as in the
                                      // tempo case, so that the loudness is what gets refused.
                                      rehash (t);
                                  });
          },
          "The project contains a non-finite value for exportTargetLufs." },
        { "broken range",
          [&]
          {
              return writeEdited (scratch, good,
                                  [] (juce::ValueTree& t)
                                  {
                                      // The stored loopStart is 0.25, so an end of 0.2 turns the
                                      // range round. Both numbers are finite and between 0 and 1,
                                      // which leaves their order as the fault to be found.
                                      t.setProperty ("loopEnd", 0.2, nullptr);
                                      rehash (t);
                                  });
          },
          "The source range must be ordered, finite, and contain at least one millionth of the source." },
        { "incomplete session",
          [&]
          {
              return writeEdited (scratch, good,
                                  [] (juce::ValueTree& t)
                                  {
                                      // A ValueTree is a handle to shared data, so removing a
                                      // child through this copy changes the session inside t.
                                      auto session = t.getChildWithName ("VORTISANE_QUARN_SESSION");
                                      // The last index is getNumChildren() - 1, and the further 3
                                      // steps back over as many children as makeFullProject stores
                                      // history entries. If the number given to
                                      // makeCompleteProjectSession there changes, this 3 has to
                                      // change with it, or a different child is removed.
                                      session.removeChild (session.getNumChildren() - 1 - 3, nullptr);
                                      rehash (t);
                                  });
          },
          "The QUARN session does not contain an exact baseline and four variants." },
    };

    for (const auto& c : cases)
    {
        CreatorProject project;
        // A marker that differs from the "Artist" in the edited files. If the reader filled the
        // caller's record before its last check had passed, the marker would be gone after a
        // refusal.
        project.videoArtist = "untouched";
        juce::String error;
        EXPECT_FALSE (readCreatorProjectFile (c.make(), project, error)) << c.name;
        EXPECT_EQ (error, c.message) << c.name;
        EXPECT_EQ (project.videoArtist, "untouched") << c.name;
    }
}

TEST (CreatorProjectFile, ReaderClampsAndAppliesTheSchemaRules)
{
    ScratchFolder scratch;
    auto project = makeFullProject (scratch.child ("src.wav"));
    // These values lie outside the ranges the reader allows. None of them makes the file
    // unreadable: they are brought to the nearest limit, unlike the non-finite numbers and the
    // reversed range, which are refused.
    project.videoArtist = juce::String::repeatedString ("x", 100);
    project.tempo = 500.0;
    project.captureBars = 0;
    project.crossfadeMilliseconds = 100.0f;
    project.exportTargetLufs = -40.0;
    project.socialAspect = 9;
    project.socialDuration = -1;

    struct Case
    {
        // The schema written into the file, followed by what the reader should give for it.
        int schema;
        bool loopEnabled, snap, autosave, sessionKept;
    };

    // The file content is the same in the three rounds apart from the schema number and hash.
    // Schema 3 gives the stored values back. Schema 2 gives loopEnabled true, snap false and
    // autosave false although the file says otherwise, so those attributes are ignored there.
    // Schema 1 drops the session as well.
    for (const auto& c :
         { Case { 3, false, true, true, true }, Case { 2, true, false, false, true }, Case { 1, true, false, false, false } })
    {
        const auto file = writeEdited (scratch, project,
                                       [&] (juce::ValueTree& t)
                                       {
                                           t.setProperty ("schemaVersion", c.schema, nullptr);
                                           // Schema 3 needs this to be accepted at all, because
                                           // the schema number is itself part of the hashed text.
                                           rehash (t);
                                       });
        CreatorProject read;
        juce::String error;
        ASSERT_TRUE (readCreatorProjectFile (file, read, error)) << c.schema << error;
        EXPECT_EQ (read.loopEnabled, c.loopEnabled) << c.schema;
        EXPECT_EQ (read.snapRangeToZero, c.snap) << c.schema;
        EXPECT_EQ (read.autosave, c.autosave) << c.schema;
        EXPECT_EQ (read.session.isComplete(), c.sessionKept) << c.schema;
        // The limits hold for the older schemas too. The name is cut from 100 characters to 80,
        // tempo goes from 500 to 300, capture bars from 0 to 1, crossfade from 100 to 30, loudness
        // from -40 to -24, aspect from 9 to 2 and duration from -1 to 0.
        EXPECT_EQ (read.videoArtist.length(), 80);
        EXPECT_DOUBLE_EQ (read.tempo, 300.0);
        EXPECT_EQ (read.captureBars, 1);
        EXPECT_FLOAT_EQ (read.crossfadeMilliseconds, 30.0f);
        EXPECT_DOUBLE_EQ (read.exportTargetLufs, -24.0);
        EXPECT_EQ (read.socialAspect, 2);
        EXPECT_EQ (read.socialDuration, 0);
    }

    // An older schema is read without its hash being checked.
    const auto edited = writeEdited (scratch, project,
                                     [] (juce::ValueTree& t)
                                     {
                                         t.setProperty ("schemaVersion", 2, nullptr);
                                         // The stored hash now belongs to other content. The same
                                         // kind of edit under schema 3 is refused as a mismatch;
                                         // here the new tempo simply comes through.
                                         t.setProperty ("tempo", 90.0, nullptr);
                                     });
    CreatorProject read;
    juce::String error;
    EXPECT_TRUE (readCreatorProjectFile (edited, read, error)) << error;
    EXPECT_DOUBLE_EQ (read.tempo, 90.0);
}

TEST (CreatorProjectFile, SizeLimitIsInclusive)
{
    ScratchFolder scratch;
    auto text = writeCreatorProjectTree (makeFullProject (scratch.child ("src.wav"))).createXml()->toString();
    // The first replacement gives bare line feeds their carriage return but turns an existing CR
    // LF into CR CR LF, and the second one repairs that. The text ends up with CR LF whichever
    // kind of line break toString produced.
    text = text.replace ("\n", "\r\n").replace ("\r\r\n", "\r\n");
    // The size is counted in UTF-8 bytes, not characters, and a space is one byte, so the number
    // of missing bytes is also the number of spaces to add.
    const auto padding = 2'097'152 - (int) text.getNumBytesAsUTF8();
    ASSERT_GT (padding, 0);

    const auto file = scratch.child ("limit.vortisaneproject");
    // The null line ending writes the text unchanged, which keeps the byte count exact. The spaces
    // follow the root element, so they are not part of the tree and the hash still fits.
    file.replaceWithText (text + juce::String::repeatedString (" ", padding), false, false, nullptr);
    ASSERT_EQ (file.getSize(), 2'097'152);

    CreatorProject read;
    juce::String error;
    EXPECT_TRUE (readCreatorProjectFile (file, read, error)) << error;

    // One more space makes 2097153 bytes. Nothing else about the file has changed, so the refusal
    // can come from its size alone.
    file.appendText (" ", false, false, nullptr);
    EXPECT_FALSE (readCreatorProjectFile (file, read, error));
    EXPECT_EQ (error, "The project is missing, empty, or exceeds the 2 MB bounded-state limit.");
}

TEST (CreatorProjectFile, SaveRefusesBadDestinationsAndLeavesNothingBehind)
{
    ScratchFolder scratch;
    const auto source = scratch.child ("src.wav");
    // The source must exist with known content, so that a save which wrote over it would be
    // noticed below.
    source.replaceWithText ("RIFF");
    const auto project = makeFullProject (source);
    juce::String error;

    EXPECT_FALSE (saveCreatorProjectFile (juce::File(), project, error));
    EXPECT_EQ (error, "Choose a writable .vortisaneproject file.");
    EXPECT_FALSE (saveCreatorProjectFile (scratch.root(), project, error));
    EXPECT_EQ (error, "Choose a writable .vortisaneproject file.");
    // makeFullProject stored this path as the project's sourcePath, which is how the saver can
    // tell that the destination is the audio itself.
    EXPECT_FALSE (saveCreatorProjectFile (source, project, error));
    EXPECT_EQ (error, "Choose a different project destination; the source audio must be preserved.");
    EXPECT_EQ (source.loadFileAsString(), "RIFF");

    // A plain file stands where a folder would be needed, so the folder "blocker/sub" cannot be
    // created.
    const auto blocker = scratch.child ("blocker");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (saveCreatorProjectFile (blocker.getChildFile ("sub/p.vortisaneproject"), project, error));
    EXPECT_EQ (error, "Could not create the project folder.");
    // After four refused saves the folder holds just the two files made by the test, so no
    // temporary file or half-made folder stays behind.
    EXPECT_EQ (scratch.listing(), "blocker, src.wav");

    // Missing folders are made.
    EXPECT_TRUE (saveCreatorProjectFile (scratch.child ("new/deeper/p.vortisaneproject"), project, error)) << error;
    // A successful save must not leave a temporary file beside the project either.
    EXPECT_EQ (scratch.listing(), "blocker, new/, new/deeper/, new/deeper/p.vortisaneproject, src.wav");
}

TEST (CreatorProjectFile, SourceMatchesOnlyTheFileWithTheStoredFingerprint)
{
    ScratchFolder scratch;
    const auto source = scratch.child ("src.wav");
    source.replaceWithText ("abc");
    CreatorProject project;
    // The file exists and can be read, so a project without a fingerprint has to count as no
    // match, not as a match with anything.
    EXPECT_FALSE (project.sourceMatches (source)) << "no stored fingerprint";

    project.sourceFingerprint = "8df02f9b612b3e60:3";
    EXPECT_TRUE (project.sourceMatches (source));
    // A path that cannot be read, or no path at all, is an ordinary "no" and not an error.
    EXPECT_FALSE (project.sourceMatches (scratch.child ("gone.wav")));
    EXPECT_FALSE (project.sourceMatches (juce::File()));

    // The new text is also three bytes long, so comparing sizes would not notice the change; the
    // content has to be compared.
    source.replaceWithText ("abd");
    EXPECT_FALSE (project.sourceMatches (source));
}

// A project passed on and re-saved by an editor as UTF-16 ("Unicode" in Windows editors, the
// default of Windows PowerShell's redirection) holds the same document: it opens as the project it
// was, its content hash included.
TEST (CreatorProjectFile, AProjectAnEditorSavedAsUtf16ReadsAsTheSameProject)
{
    ScratchFolder scratch;
    auto written = makeFullProject (scratch.child ("src.wav"));
    // The name holds a two-byte character and a four-byte one. The second lies beyond 16 bits and
    // becomes a surrogate pair in UTF-16, which the reader has to join again.
    written.videoArtist = juce::String (juce::CharPointer_UTF8 ("Zo\xC3\xAB \xF0\x9F\x8E\xB5"));
    const auto file = scratch.child ("u.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, written, error)) << error;
    // The flags ask for UTF-16 with a byte order mark. The text itself is unchanged, so its
    // declaration still says UTF-8 and the reader must go by the mark.
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString(), true, true, "\r\n"));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Were the file still UTF-8, the rest of the test would pass without showing anything, so the
    // first two bytes are checked before reading.
    ASSERT_EQ ((unsigned char) bytes[0], 0xFF) << "the file is UTF-16 after its mark";
    ASSERT_EQ ((unsigned char) bytes[1], 0xFE);

    CreatorProject read;
    ASSERT_TRUE (readCreatorProjectFile (file, read, error)) << error;
    // The bytes on disk differ from those first saved, yet the hash agrees because it covers the
    // text of the tree and not the encoding of the file.
    EXPECT_EQ (read.contentHash, writeCreatorProjectTree (written).getProperty ("contentHash").toString());
    EXPECT_EQ (read.sourcePath, written.sourcePath);
    EXPECT_EQ (read.sourceFingerprint, written.sourceFingerprint);
    EXPECT_EQ (read.videoArtist, written.videoArtist);
    EXPECT_TRUE (read.parameterState.isEquivalentTo (written.parameterState));
    EXPECT_TRUE (read.session.isComplete());
}

// A project unpacked from an archive without read permission is neither missing, empty nor too
// large; the reader says it cannot be opened.
TEST (CreatorProjectFile, AProjectThatMayNotBeReadIsRefusedAsOneThatCannotBeOpened)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("locked.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, makeFullProject (scratch.child ("src.wav")), error)) << error;
    // Mode 0 takes away read permission from the owner too. The superuser can read such a file
    // regardless, so the reading below is done without privileges.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);

    const auto outcome = vortisane::testing::runUnprivilegedInChildWithin (
            20000,
            [&]
            {
                CreatorProject read;
                read.videoArtist = "untouched";
                juce::String message;
                const auto ok = readCreatorProjectFile (file, read, message);
                // A failed gtest check inside a child process would not reach the parent. The
                // lambda therefore sums everything up in one result and prints the message to help
                // when it is false.
                std::fprintf (stderr, "message: %s\n", message.toRawUTF8());
                return ! ok && message == "The project file cannot be opened." && read.videoArtist == "untouched";
            });

    // This is an EXPECT so that the test goes on and gives the file its permissions back; an
    // ASSERT would return before that.
    EXPECT_EQ (outcome, vortisane::testing::ChildOutcome::passed) << vortisane::testing::describe (outcome);
    ::chmod (file.getFullPathName().toRawUTF8(), 0600);
}

TEST (CreatorProjectFile, ForeignPathsAreKeptAsTextAndNameNoFile)
{
    ScratchFolder scratch;
    auto project = makeFullProject (scratch.child ("src.wav"));
    // A Windows path has no leading slash, so on this platform it must not be taken as a name
    // relative to the current folder.
    project.sourcePath = "C:\\Audio\\loop.wav";
    const auto file = scratch.child ("w.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, project, error)) << error;

    CreatorProject read;
    ASSERT_TRUE (readCreatorProjectFile (file, read, error)) << error;
    EXPECT_EQ (read.sourcePath, "C:\\Audio\\loop.wav");
    // An empty File is the answer for a path that has no meaning here, and sourceMatches takes it
    // as no match, so the two calls can be chained without a check between them.
    EXPECT_EQ (fileFromStoredPath (read.sourcePath), juce::File());
    EXPECT_FALSE (read.sourceMatches (fileFromStoredPath (read.sourcePath)));
}

// A source, and the project an autosave came from, named by bytes that are not UTF-8 (a Latin-1 name
// from an old archive) beside files whose names those bytes were read as: the project read back names
// the very same files, and its source is found.
TEST (CreatorProjectFile, PathsOfBytesThatAreNotUtf8AreKeptExactly)
{
    ScratchFolder scratch;
    // Paths are put together as std::string so that the odd bytes stay as they are until fileAt
    // hands them to JUCE.
    const auto folder = scratch.root().getFullPathName().toStdString() + "/";
    const auto fileAt = [] (const std::string& path)
    { return juce::File (juce::String (juce::CharPointer_UTF8 (path.data()), juce::CharPointer_UTF8 (path.data() + path.size()))); };
    const auto write = [] (const std::string& path, const char* text)
    {
        // Opening by the raw bytes puts exactly this name on disk, without a path conversion in
        // between.
        auto* out = std::fopen (path.c_str(), "wb");
        return out != nullptr && std::fputs (text, out) >= 0 && std::fclose (out) == 0;
    };

    // Keeping just the low bits of the odd byte gives the character in the other name: 0xE9 & 0x1F
    // is 0x09, a tab; 0xA0 & 0x7F is 0x20, a space; 0xB0 & 0x7F is 0x30, the digit 0. The second
    // literal is split because "\xa01" would be read as one longer escape.
    const std::pair<const char*, const char*> names[] {
        { "caf\xe9.wav", "caf\t.wav" },
        { "Track\xa0" "1.wav", "Track 1.wav" },
        { "Take\xb0.wav", "Take0.wav" },
    };

    for (const auto& [name, lookalike] : names)
    {
        SCOPED_TRACE (lookalike);
        const auto sourcePath = folder + name;
        ASSERT_TRUE (write (sourcePath, "the source"));
        // The lookalike exists with different text, so a path decoded wrongly would open a real
        // file and fail on the fingerprint, not merely find nothing.
        ASSERT_TRUE (write (folder + lookalike, "another file"));
        const auto source = fileAt (sourcePath);
        const auto origin = fileAt (folder + name + ".vortisaneproject");

        auto project = makeFullProject (source);
        // makeFullProject stores a fixed text here, so the real fingerprint is needed before
        // sourceMatches can succeed.
        project.sourceFingerprint = fingerprintSourceFile (source);
        project.originProjectPath = origin.getFullPathName();
        const auto file = scratch.child ("p.vortisaneproject");
        juce::String error;
        ASSERT_TRUE (saveCreatorProjectFile (file, project, error)) << error;

        CreatorProject read;
        ASSERT_TRUE (readCreatorProjectFile (file, read, error)) << error;
        // The raw bytes are compared as std::string, since a comparison of decoded characters
        // could take a name and its lookalike for equal.
        EXPECT_EQ (std::string (read.sourcePath.toRawUTF8()), sourcePath);
        EXPECT_EQ (std::string (fileFromStoredPath (read.sourcePath).getFullPathName().toRawUTF8()), sourcePath);
        EXPECT_TRUE (read.sourceMatches (fileFromStoredPath (read.sourcePath)));
        EXPECT_EQ (std::string (read.originProjectPath.toRawUTF8()), std::string (origin.getFullPathName().toRawUTF8()));
        // Each round starts without a project file, so it cannot read what an earlier round saved.
        EXPECT_TRUE (file.deleteFile());
    }
}

// The hash and the fingerprint as an independent implementation (a python3 script) computes them
// from the saved bytes.
TEST (CreatorProjectFile, HashAndFingerprintMatchAnIndependentComputation)
{
    const auto script = juce::File (VORTISANE_TEST_SOURCE_FOLDER).getChildFile ("creator/projects/project_hash_check.py");
    ASSERT_TRUE (script.existsAsFile());

    ScratchFolder scratch;
    const auto source = scratch.child ("src.wav");
    juce::MemoryBlock audio (100'000);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (audio.getData(), audio.getSize());
    source.replaceWithData (audio.getData(), audio.getSize());

    auto project = makeFullProject (source);
    project.sourceFingerprint = fingerprintSourceFile (source);
    // The name mixes characters of two and three bytes with the signs XML has to escape, so both
    // sides must agree on encoding and escaping to reach the same hash.
    project.videoArtist = juce::CharPointer_UTF8 ("Ren\xc3\xa9 \xe2\x99\xab <&> \"q\"");
    const auto file = scratch.child ("hash.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, project, error)) << error;

    juce::ChildProcess python;
    ASSERT_TRUE (
            python.start (juce::StringArray { "python3", script.getFullPathName(), file.getFullPathName(), source.getFullPathName() }));
    // This waits for the script to end. It should print the stored hash, the hash it computed and
    // the fingerprint; an error text from Python would normally change the word count and is then
    // shown by the check below.
    const auto words = juce::StringArray::fromTokens (python.readAllProcessOutput().trim(), " ", "");
    ASSERT_EQ (words.size(), 3) << words.joinIntoString (" ");
    EXPECT_EQ (words[0], words[1]) << "the stored hash is the hash of the text without it";
    EXPECT_EQ (words[2], project.sourceFingerprint);
}
