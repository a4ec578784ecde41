/*
 * Feeds 1500 rounds of damaged bytes to the readers of project files, processor state, recent
 * lists and session markers. The valid originals are made once with the real writers, apart from
 * the marker, which is spelled out as text. Every round mutates fresh copies of those originals,
 * so damage does not pile up in the inputs, while a single target processor takes the damaged
 * states one after another and must still hold a usable source range at the end.
 */
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/RecentProjectsFile.h"
#include "creator/recovery/AutosaveGeneration.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// A seeded mutation of bytes: flips, cuts, duplicated runs and inserted markup characters.
juce::MemoryBlock mutate (const juce::MemoryBlock& original, juce::Random& random)
{
    juce::MemoryBlock bytes (original);
    const auto edits = 1 + random.nextInt (6);

    // Stops early once a cut or a removal has emptied the block, because nextInt needs a limit
    // above zero.
    for (int e = 0; e < edits && bytes.getSize() > 0; ++e)
    {
        const auto at = (size_t) random.nextInt ((int) bytes.getSize());

        switch (random.nextInt (5))
        {
            case 0: bytes[at] = (char) random.nextInt (256); break;
            case 1: bytes.setSize (at); break;
            case 2: bytes.insert ("<\"&=/>", 1 + (size_t) random.nextInt (5), at); break;
            case 3:
            {
                // The run is limited to the bytes left after the position, and copied out first
                // because insert can move the memory it would otherwise be reading from.
                const auto length = juce::jmin ((size_t) random.nextInt (64), bytes.getSize() - at);
                juce::MemoryBlock run (static_cast<const char*> (bytes.getData()) + at, length);
                bytes.insert (run.getData(), run.getSize(), at);
                break;
            }
            default: bytes.removeSection (at, (size_t) random.nextInt (16)); break;
        }
    }

    return bytes;
}
} // namespace

// Every reader of these files and blobs takes damaged input without crashing, and a refusal leaves
// its output alone. Run under AddressSanitizer too.
TEST (ProjectReadersMutation, DamagedProjectsRecentListsMarkersAndBlobsAreRefusedSafely)
{
    ScratchFolder scratch;
    auto processor = makeStandaloneProcessor();
    setPlainValue (*processor, "drive", 40.0f);
    processor->generateQuarn (5u, vortisane::QuarnPersonality::Auto, 35.0f, {}, false, false);
    processor->auditionQuarnVariant (0);

    const auto projectFile = scratch.child ("p.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (projectFile, processor->snapshotCreatorProject (false), error));
    juce::MemoryBlock project;
    projectFile.loadFileAsData (project);

    juce::MemoryBlock blob;
    processor->getStateInformation (blob);

    const auto recentFile = scratch.child ("RecentProjects.xml");
    ASSERT_TRUE (writeRecentProjectsFile (recentFile, { "/a/one.vortisaneproject", "/b/two.vortisaneproject" }, error));
    juce::MemoryBlock recent;
    recentFile.loadFileAsData (recent);

    const juce::String markerText (
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORTISANE_SESSION clean=\"0\" startedMilliseconds=\"5\"/>\r\n");
    const juce::MemoryBlock marker (markerText.toRawUTF8(), markerText.getNumBytesAsUTF8());

    auto target = makePluginProcessor();
    // The seed is fixed, so a failing round comes back with the same bytes on the next run.
    juce::Random random (20261214);
    int accepted = 0;

    for (int i = 0; i < 1500; ++i)
    {
        const auto damaged = mutate (project, random);
        CreatorProject read;
        // A value the reader must leave alone when it refuses; a project that was half filled
        // before the refusal would show here.
        read.videoArtist = "kept";

        if (readCreatorProjectData (damaged.getData(), damaged.getSize(), read, error))
        {
            ++accepted;
            EXPECT_TRUE (read.parameterState.isValid());
            EXPECT_LT (read.loopStart, read.loopEnd);
        }
        else
        {
            EXPECT_FALSE (error.isEmpty());
            EXPECT_EQ (read.videoArtist, "kept");
        }

        const auto damagedBlob = mutate (blob, random);
        target->setStateInformation (damagedBlob.getData(), (int) damagedBlob.getSize());

        const auto damagedRecent = mutate (recent, random);
        recentFile.replaceWithData (damagedRecent.getData(), damagedRecent.getSize());
        // Duplicated markup can add entries to the list, so the limit of ten has to hold on
        // reading as well.
        EXPECT_LE (readRecentProjects (recentFile).size(), 10);

        const auto damagedMarker = mutate (marker, random);
        const auto markerFile = scratch.child ("Session.xml");
        markerFile.replaceWithData (damagedMarker.getData(), damagedMarker.getSize());
        // The result is ignored: a damaged marker may read either way, and only coming back from
        // the call counts.
        vortisane::recovery::readSessionMarker (markerFile);
    }

    // Nearly every damage to a hashed project is caught.
    EXPECT_LT (accepted, 150);
    EXPECT_FALSE (target->getSourceRange().end <= target->getSourceRange().start);
}
