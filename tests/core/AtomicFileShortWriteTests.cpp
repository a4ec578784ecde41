#include "core/AtomicFile.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <functional>

using vortisane::testing::SmallDisk;

// On a nearly full disk the kernel takes the part of a write that fits and reports that count without
// an error. The file stream's buffer holds the end of every file and goes out when it is flushed: a
// writer must see the short count there, or it publishes a cut-off file as complete. These cases leave
// less free than the content needs in its last flush.

namespace
{
// Text of about bytes bytes in lines, each line naming what it belongs to.
juce::String linesOf (const juce::String& word, int bytes)
{
    juce::String text;

    for (int line = 0; text.getNumBytesAsUTF8() < (size_t) bytes; ++line)
        text << "<line n=\"" << line << "\" value=\"" << word << "\"/>\n";

    return text;
}
} // namespace

TEST (AtomicFileShortWrite, AWriteThatDoesNotReachTheDiskIsAFailureAndKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        // Sets up the files the write needs (before the disk is filled).
        std::function<void (const juce::File& root)> prepare;
        std::function<bool (const juce::File& root)> write;
        // Pages left free for the write: all of it but part of its last flush fits.
        int pagesLeft;
        // The file that must be as prepare left it, with its content; empty for a write to a new name.
        const char* kept;
        // What may be in the disk's top folder after the failed write.
        juce::StringArray listing;
    };

    // 10 KB: more than the page left free, less than one buffer of JUCE's stream, so all of it goes
    // out in the final flush.
    const auto oldText = linesOf ("old", 10 * 1024);
    const auto newText = linesOf ("new", 10 * 1024);

    // 64 KB goes out in one direct write that fits; the 10 KB after it waits in the buffer.
    const juce::String sourceText = linesOf ("source", 64 * 1024 + 10 * 1024);

    const Case cases[] = {
        { "an atomic replacement",
          [&] (const juce::File& root) { ASSERT_TRUE (vortisane::writeTextFileContentAtomically (root.getChildFile ("Song.xml"), oldText)); },
          [&] (const juce::File& root) { return vortisane::writeTextFileContentAtomically (root.getChildFile ("Song.xml"), newText); },
          1,
          "Song.xml",
          { "Song.xml", "filler" } },
        { "a direct text write",
          [] (const juce::File&) {},
          [&] (const juce::File& root) { return vortisane::writeTextFileDirectly (root.getChildFile ("preview.html"), newText); },
          1,
          "",
          { "filler", "preview.html" } },
        { "a direct copy",
          [&] (const juce::File& root) { ASSERT_TRUE (root.getChildFile ("source.xml").replaceWithText (sourceText)); },
          [] (const juce::File& root) { return vortisane::copyFileDirectly (root.getChildFile ("source.xml"), root.getChildFile ("copy.xml")); },
          // 16 pages for the first 64 KB, one for part of the tail.
          17,
          "source.xml",
          { "copy.xml", "filler", "source.xml" } },
    };

    for (const auto& c : cases)
    {
        // 24 pages for the copy's 74 KB source, the 64 KB that fits of its copy, and the filler.
        SmallDisk disk (48);

        if (! disk.isMounted())
            GTEST_SKIP() << disk.reason();

        c.prepare (disk.root());
        const auto keptFile = disk.root().getChildFile (c.kept);
        const auto keptBefore = juce::String (c.kept).isEmpty() ? juce::String() : keptFile.loadFileAsString();

        ASSERT_TRUE (disk.fillLeaving (c.pagesLeft)) << c.name;

        EXPECT_FALSE (c.write (disk.root())) << c.name;

        if (juce::String (c.kept).isNotEmpty())
        {
            EXPECT_TRUE (keptFile.loadFileAsString() == keptBefore) << c.name << ": " << keptFile.getSize() << " bytes on the disk";
        }

        // The direct writers leave their cut-off file for the caller's folder or temporary file to
        // take away; no temporary file of an atomic write may stay.
        EXPECT_EQ (disk.listing(), c.listing) << c.name;
    }
}
