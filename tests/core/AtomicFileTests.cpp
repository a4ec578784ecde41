#include "core/AtomicFile.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

using vortisane::testing::ScratchFolder;

TEST (AtomicFile, ReplacesTheTargetOnlyAfterTheWriteSucceeded)
{
    ScratchFolder scratch;
    const auto target = scratch.child ("RecentProjects.xml");
    target.replaceWithText ("old");

    juce::File seen;
    const bool ok = vortisane::writeFileAtomically (target,
                                                    [&] (const juce::File& temporary)
                                                    {
                                                        seen = temporary;
                                                        EXPECT_EQ (target.loadFileAsString(),
                                                                   "old"); // the target is untouched while the new file is written
                                                        return temporary.replaceWithText ("new");
                                                    });

    EXPECT_TRUE (ok);
    EXPECT_EQ (seen.getParentDirectory(), target.getParentDirectory());
    EXPECT_NE (seen, target);
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (scratch.listing(), "RecentProjects.xml");
}

TEST (AtomicFile, FailedOrEmptyWriteLeavesTheTargetAndNoTemporaryFile)
{
    struct FailureCase
    {
        const char* name;
        std::function<bool (const juce::File&)> write;
    };

    const FailureCase cases[] {
        { "writer reports failure after writing",
          [] (const juce::File& t)
          {
              t.replaceWithText ("half");
              return false;
          } },
        { "writer claims success but wrote nothing", [] (const juce::File&) { return true; } },
        { "writer left a folder", [] (const juce::File& t) { return t.createDirectory().wasOk(); } },
        { "no writer", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto target = scratch.child ("PresetIndex.xml");
        target.replaceWithText ("old");

        EXPECT_FALSE (vortisane::writeFileAtomically (target, c.write));
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (scratch.listing(), "PresetIndex.xml");
    }

    EXPECT_FALSE (vortisane::writeFileAtomically (juce::File(), [] (const juce::File&) { return true; }));
}

TEST (AtomicFile, TextIsWrittenAsUtf8WithCrLfAndNoByteOrderMark)
{
    ScratchFolder scratch;
    const auto target = scratch.child ("sub/Session.xml");
    target.getParentDirectory().createDirectory();

    ASSERT_TRUE (vortisane::writeTextFileContentAtomically (target, juce::String::fromUTF8 ("<A n=\"\xc3\xa9\"/>\n<B/>")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("<A n=\"\xc3\xa9\"/>\r\n<B/>"));
    EXPECT_EQ (static_cast<unsigned char> (bytes[0]), '<');
    EXPECT_EQ (scratch.listing(), "sub/, sub/Session.xml");
}
