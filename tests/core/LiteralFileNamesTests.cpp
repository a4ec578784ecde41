#include "core/LiteralFileNames.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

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
