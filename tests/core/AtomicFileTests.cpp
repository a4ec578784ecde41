#include "core/AtomicFile.h"
#include "core/LiteralFileNames.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_TRUE (vortisane::isTemporaryFileName (seen.getFileName())) << seen.getFileName();
    EXPECT_FALSE (vortisane::isTemporaryFileName (target.getFileName()));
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

namespace
{
// Written in place: JUCE's own replaceWithText goes through a temporary name that a long name has no
// room for.
bool writeInPlace (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.writeText (text, false, false, nullptr);
}
} // namespace

// Names up to the file system's limit are legal targets: the temporary sibling must fit beside
// them, whatever characters the name is made of.
TEST (AtomicFile, ReplacesTargetsWithNamesUpToTheLongestLegalOne)
{
    struct NameCase
    {
        const char* what;
        juce::String name;
    };

    const auto repeated = [] (const char* piece, int times)
    {
        juce::String text;

        for (int i = 0; i < times; ++i)
            text += juce::String::fromUTF8 (piece);

        return text;
    };

    const NameCase cases[] {
        { "245 bytes", repeated ("a", 241) + ".wav" },
        { "250 bytes", repeated ("b", 246) + ".wav" },
        { "255 bytes", repeated ("c", 251) + ".wav" },
        { "255 bytes of two-byte characters", repeated ("\xc3\xa9", 125) + "x.wav" },
        { "255 bytes without an extension", repeated ("d", 255) },
        { "a long extension", "take." + repeated ("e", 250) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.name.getNumBytesAsUTF8(), (size_t) vortisane::maximumFileNameBytes);

        ScratchFolder scratch;
        const auto target = scratch.child (c.name);
        ASSERT_TRUE (writeInPlace (target, "old"));

        juce::File seen;
        EXPECT_TRUE (vortisane::writeFileAtomically (target,
                                                     [&] (const juce::File& temporary)
                                                     {
                                                         seen = temporary;
                                                         return writeInPlace (temporary, "new");
                                                     }));

        EXPECT_EQ (target.loadFileAsString(), "new");
        EXPECT_LE (seen.getFileName().getNumBytesAsUTF8(), (size_t) vortisane::maximumFileNameBytes);
        EXPECT_EQ (seen.getParentDirectory(), target.getParentDirectory());
        EXPECT_EQ (scratch.listing(), c.name);

        // The text writer of presets, projects and settings files writes its temporary file under that
        // one name too, without a second, longer temporary name of its own.
        EXPECT_TRUE (vortisane::writeTextFileContentAtomically (target, "text\nline"));
        EXPECT_EQ (target.loadFileAsString(), "text\r\nline");
        EXPECT_EQ (scratch.listing(), c.name);
    }
}

TEST (AtomicFile, FittedNamesKeepTheSuffixAndWholeCharacters)
{
    const auto stem = juce::String::fromUTF8 ("\xc3\xa9") + juce::String::repeatedString ("x", 300);
    const auto fitted = vortisane::fitFileName (stem, ".partial");

    EXPECT_EQ (fitted.getNumBytesAsUTF8(), (size_t) vortisane::maximumFileNameBytes);
    EXPECT_TRUE (fitted.endsWith (".partial"));
    EXPECT_TRUE (fitted.startsWith (juce::String::fromUTF8 ("\xc3\xa9")));

    // A two-byte character that would straddle the limit is dropped whole.
    const auto accents = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 200);
    const auto fittedAccents = vortisane::fitFileName (accents, "_tempABCDEF0.wav");
    EXPECT_EQ (fittedAccents.getNumBytesAsUTF8(), (size_t) 254);
    EXPECT_EQ (juce::String::fromUTF8 (fittedAccents.toRawUTF8()), fittedAccents);

    EXPECT_EQ (vortisane::fitFileName ("short", ".partial"), "short.partial");
}

// Another instance scanning the folder for the target's kind of file while a write is under way must
// not find the half-written temporary file.
TEST (AtomicFile, TemporaryFileNeverCarriesTheTargetsExtension)
{
    const char* names[] { "Bass.vortisane", "KICK.VORTISANE", "PresetIndex.xml", "take.wav", "NoExtension", "archive.tar.gz" };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name);
        ScratchFolder scratch;
        const auto target = scratch.child (name);
        juce::StringArray seenDuringWrite;

        EXPECT_TRUE (vortisane::writeFileAtomically (target,
                                                     [&] (const juce::File& temporary)
                                                     {
                                                         const bool ok = temporary.replaceWithText ("new");

                                                         for (const auto& f :
                                                              scratch.root().findChildFiles (juce::File::findFiles, false, "*"))
                                                             seenDuringWrite.add (f.getFileName());

                                                         return ok;
                                                     }));

        ASSERT_EQ (seenDuringWrite.size(), 1);
        const auto temporaryName = seenDuringWrite[0];
        const auto extension = target.getFileExtension();

        if (extension.isNotEmpty())
        {
            EXPECT_FALSE (temporaryName.endsWithIgnoreCase (extension)) << temporaryName;
        }

        EXPECT_NE (temporaryName, target.getFileName());
        EXPECT_EQ (scratch.listing(), juce::String (name));
    }
}

// A target whose name starts with "~" (a preset or project the user named so): the temporary file
// lies beside it all the same. JUCE's paths read such a name from the working folder, so the write
// landed wherever the program had been started, and failed where that was another file system.
TEST (AtomicFile, ATargetWhoseNameStartsWithATildeIsWrittenBesideItself)
{
    ScratchFolder scratch;
    const auto target = vortisane::childFileNamed (scratch.root(), "~notes.xml");

    juce::File seen;
    EXPECT_TRUE (vortisane::writeFileAtomically (target,
                                                 [&] (const juce::File& temporary)
                                                 {
                                                     seen = temporary;
                                                     return temporary.replaceWithText ("new");
                                                 }));

    EXPECT_EQ (seen.getParentDirectory(), scratch.root());
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (scratch.listing(), "~notes.xml");
}

// A user who made a project or preset private (or read-only for the group) keeps that access after
// the next save: the new content replaces the file, not the permissions the user gave it.
TEST (AtomicFile, AReplacedFileKeepsThePermissionsItHad)
{
    const auto modeOf = [] (const juce::File& file)
    {
        struct stat info
        {
        };
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 07777u;
    };

    for (const mode_t mode : { 0600u, 0640u, 0400u, 0664u, 0755u })
    {
        SCOPED_TRACE (mode);
        ScratchFolder scratch;
        const auto target = scratch.child ("Take.vortisaneproject");
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), mode), 0);

        ASSERT_TRUE (vortisane::writeTextFileContentAtomically (target, "new"));
        EXPECT_EQ (target.loadFileAsString(), "new");
        EXPECT_EQ (modeOf (target), mode);
    }

    // Special bits are never handed on, and a file reached through a link gives its own permissions
    // to the file that takes the link's place.
    {
        ScratchFolder scratch;
        const auto real = scratch.child ("real.vortisane");
        ASSERT_TRUE (real.replaceWithText ("old"));
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 02750), 0);
        const auto link = scratch.child ("link.vortisane");
        ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

        ASSERT_TRUE (vortisane::writeTextFileContentAtomically (link, "new"));
        EXPECT_EQ (modeOf (link), 0750u);
        ASSERT_TRUE (vortisane::writeTextFileContentAtomically (real, "newer"));
        EXPECT_EQ (modeOf (real), 0750u);
    }

    // A new file gets what the umask leaves.
    {
        ScratchFolder scratch;
        const auto previous = ::umask (027);
        const auto target = scratch.child ("new.vortisane");
        const auto written = vortisane::writeTextFileContentAtomically (target, "new");
        ::umask (previous);

        ASSERT_TRUE (written);
        EXPECT_EQ (modeOf (target), 0640u);
    }
}

namespace
{
// Plays a file server that refuses some renames, as an SFTP server without the POSIX rename extension
// (reached through sshfs) refuses every rename onto an existing name.
struct RefusedRenames
{
    enum Rule
    {
        ontoExistingNames, // what such a server does
        ontoExistingNamesAndTheNewFile, // the share goes away right after the old file stepped aside
        all
    };

    static inline Rule rule = ontoExistingNames;
    static inline int refused = 0;

    static bool observe (const juce::File& from, const juce::File& to)
    {
        const bool refuse = rule == all || to.exists()
                            || (rule == ontoExistingNamesAndTheNewFile && ! vortisane::isTemporaryFileName (to.getFileName())
                                && vortisane::isTemporaryFileName (from.getFileName()) && from.loadFileAsString() == "new");
        refused += refuse ? 1 : 0;
        return ! refuse;
    }

    explicit RefusedRenames (Rule r)
    {
        rule = r;
        refused = 0;
        vortisane::setFileRenameObserver (&observe);
    }

    ~RefusedRenames() { vortisane::setFileRenameObserver (nullptr); }
};
} // namespace

// On a share that refuses to rename onto an existing name a second save of the same project still
// replaces it; when the new file cannot take the name after all, the old one keeps it, whole.
TEST (AtomicFile, ReplacesTheTargetWhereTheFileSystemRefusesToRenameOntoAnExistingName)
{
    struct Case
    {
        RefusedRenames::Rule rule;
        bool published;
        const char* content;
    };

    for (const auto& c : { Case { RefusedRenames::ontoExistingNames, true, "new" },
                           Case { RefusedRenames::ontoExistingNamesAndTheNewFile, false, "old" },
                           Case { RefusedRenames::all, false, "old" } })
    {
        SCOPED_TRACE (static_cast<int> (c.rule));
        ScratchFolder scratch;
        const auto target = scratch.child ("Take.vortisaneproject");
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

        const RefusedRenames refusing (c.rule);
        EXPECT_EQ (vortisane::writeTextFileContentAtomically (target, "new"), c.published);
        EXPECT_GT (RefusedRenames::refused, 0);
        EXPECT_EQ (target.loadFileAsString(), c.content);
        EXPECT_EQ (scratch.listing(), "Take.vortisaneproject"); // neither the new file nor the old one left aside

        struct stat info
        {
        };
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, 0640u);
    }

    // A new target needs no rename onto an existing name.
    {
        ScratchFolder scratch;
        const auto target = scratch.child ("New.vortisaneproject");
        const RefusedRenames refusing (RefusedRenames::ontoExistingNames);
        EXPECT_TRUE (vortisane::writeTextFileContentAtomically (target, "new"));
        EXPECT_EQ (RefusedRenames::refused, 0);
        EXPECT_EQ (target.loadFileAsString(), "new");
    }
}
