#include "core/LiteralFileNames.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using vortisane::testing::ScratchFolder;

// Every helper gives a file of the folder itself, whatever the name starts with, and the names JUCE
// would give for ordinary names.
TEST (LiteralFileNames, NamesAreTheFoldersOwnChildren)
{
    ScratchFolder scratch;
    const auto& folder = scratch.root();
    const auto path = [&folder] (const char* name) { return folder.getFullPathName() + "/" + name; };

    for (const auto* name : { "~Bass.vortisane", "~", "~root", "Bass.vortisane", "..x", ".hidden" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (vortisane::childFileNamed (folder, name).getFullPathName(), path (name));
        EXPECT_EQ (vortisane::siblingFileNamed (folder.getChildFile ("a"), name).getFullPathName(), path (name));
    }

    const std::pair<const char*, const char*> extensions[] {
        { "~take", "~take.vortisaneproject" }, { "Mix.txt", "Mix.vortisaneproject" }, { "a.b.c", "a.b.vortisaneproject" }
    };

    for (const auto& [chosen, expected] : extensions)
    {
        const auto file = vortisane::withExtensionReplaced (vortisane::childFileNamed (folder, chosen), ".vortisaneproject");
        EXPECT_EQ (file.getFullPathName(), path (expected)) << chosen;

        if (chosen[0] != '~')
        {
            EXPECT_EQ (file, folder.getChildFile (chosen).withFileExtension (".vortisaneproject")) << chosen;
        }
    }
}

TEST (LiteralFileNames, AFreeNameIsNumberedAsJuceNumbersIt)
{
    ScratchFolder scratch;
    const auto& folder = scratch.root();

    for (const auto* taken : { "~Old.vortisane", "~Old2.vortisane", "Take1.vortisane", "Take1_2.vortisane" })
        ASSERT_TRUE (vortisane::childFileNamed (folder, taken).replaceWithText ("x"));

    const std::pair<const char*, const char*> rows[] { { "~Old", "~Old3.vortisane" }, { "~New", "~New.vortisane" }, { "Take1", "Take1_3.vortisane" } };

    for (const auto& [prefix, expected] : rows)
    {
        EXPECT_EQ (vortisane::nonexistentChildFileNamed (folder, prefix, ".vortisane"), vortisane::childFileNamed (folder, expected)) << prefix;

        if (prefix[0] != '~')
        {
            EXPECT_EQ (vortisane::nonexistentChildFileNamed (folder, prefix, ".vortisane"),
                       folder.getNonexistentChildFile (prefix, ".vortisane", false));
        }
    }
}

namespace
{
// Makes an empty file under a name JUCE's own writers could not use (their temporary sibling adds to
// the name); false when the file system refuses the name.
bool createEmptyFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close (fd) == 0;
}
} // namespace

// A name that already fills the 255 bytes a file name may have still gets a free numbered name: the
// prefix gives way at a character boundary, by whole characters of a multibyte script too, and
// keeps JUCE's underscore before the number when it ends in a digit.
TEST (LiteralFileNames, AFreeNameForALongPrefixFitsTheFileSystem)
{
    const auto ideograph = juce::String::fromUTF8 ("\xE9\x9F\xB3"); // three bytes in UTF-8

    struct Row
    {
        const char* what;
        juce::String prefix, expectedFirst, expectedSecond;
    };

    const Row rows[] {
        { "ASCII", juce::String::repeatedString ("b", 245), juce::String::repeatedString ("b", 244) + "2.vortisane",
          juce::String::repeatedString ("b", 244) + "3.vortisane" },
        { "three-byte characters", "xx" + juce::String::repeatedString (ideograph, 81),
          "xx" + juce::String::repeatedString (ideograph, 80) + "2.vortisane",
          "xx" + juce::String::repeatedString (ideograph, 80) + "3.vortisane" },
        { "shortened to a digit", juce::String::repeatedString ("b", 243) + "12", juce::String::repeatedString ("b", 243) + "_2.vortisane",
          juce::String::repeatedString ("b", 243) + "_3.vortisane" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ScratchFolder scratch;
        const auto& folder = scratch.root();
        ASSERT_EQ (row.prefix.getNumBytesAsUTF8(), 245u);
        ASSERT_TRUE (createEmptyFile (vortisane::childFileNamed (folder, row.prefix + ".vortisane")));

        const auto first = vortisane::nonexistentChildFileNamed (folder, row.prefix, ".vortisane");
        EXPECT_EQ (first.getParentDirectory(), folder);
        EXPECT_EQ (first.getFileName(), row.expectedFirst);
        ASSERT_TRUE (createEmptyFile (first));

        const auto second = vortisane::nonexistentChildFileNamed (folder, row.prefix, ".vortisane");
        EXPECT_EQ (second.getFileName(), row.expectedSecond);
        EXPECT_TRUE (createEmptyFile (second));
    }
}
