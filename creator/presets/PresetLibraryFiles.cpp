/*
 * File helpers of the preset library: paths and ids, content hashes, bounded XML reading, writing
 * through a tree's text, moves that replace nothing, number parsing and the listing of preset
 * files. Failures are reported by return values: an empty File, String or list, a null pointer, or
 * false. XML is read in two steps that share one size limit, readFileBytes fetching at most one
 * byte more than allowed and parseXmlBytes refusing what exceeds it. The functions keep no state
 * between calls.
 */
#include "creator/presets/PresetLibraryFiles.h"

#include "core/AtomicFile.h"
#include "core/ContentHash.h"
#include "core/FileTimes.h"
#include "core/GuardedXml.h"
#include "core/LiteralFileNames.h"
#include "core/RegularFile.h"
#include "core/UserFolders.h"
#include "creator/presets/PresetFileReader.h"

#include <limits>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vortisane
{
juce::File presetsFolder()
{
    return UserFolders::presets();
}

// An empty File means there is no usable folder for the data; callers must test for it before
// writing.
juce::File presetBrowserFile()
{
    const auto folder = UserFolders::productData();
    return UserFolders::isUsable (folder) ? folder.getChildFile ("PresetBrowser.xml") : juce::File {};
}

// The id is made from the whole path, so renaming or moving a file gives it another id, and a
// favourite stored under the old one has to be carried over. Paths that differ only in case give
// the same id.
juce::String userPresetId (const juce::File& file)
{
    return "user:" + file.getFullPathName().toLowerCase();
}

juce::String hashPresetFileContent (const juce::File& file)
{
    // Checked before opening, since opening a pipe for reading can block until something writes to
    // it.
    if (! isRegularFile (file))
        return {};

    juce::FileInputStream input (file);

    if (! input.openedOk())
        return {};

    uint64_t hash = contentHashOffsetBasis;
    juce::HeapBlock<char> block (16384);

    // Reading in blocks keeps the memory used constant whatever the file's size: 40000 bytes are
    // hashed as 16384, 16384 and 7232. The hash is carried from block to block, so the order of
    // the blocks matters.
    for (;;)
    {
        const auto got = input.read (block.get(), 16384);

        if (got <= 0)
            break;

        hashBytesFnv64 (hash, block.get(), got);
    }

    return hex16 (hash) + ":" + juce::String (file.getSize());
}

juce::String treeToFileText (const juce::ValueTree& tree)
{
    const auto xml = tree.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

// An invalid tree gives an empty text; nothing is written then and the target keeps its content.
bool writeTextFileAtomically (const juce::File& target, const juce::ValueTree& tree)
{
    const auto text = treeToFileText (tree);
    return text.isNotEmpty() && writeTextFileContentAtomically (target, text);
}

std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maximumBytes)
{
    if (! isRegularFile (file))
        return nullptr;

    juce::MemoryBlock bytes;

    if (! readFileBytes (file, maximumBytes, bytes))
        return nullptr;

    return parseXmlBytes (std::move (bytes), maximumBytes);
}

bool readFileBytes (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (file.getFullPathName().isEmpty())
        return false;

    juce::FileInputStream input (file);

    if (! input.openedOk())
        return false;

    // One byte beyond the limit is asked for so that a file that is too large can be recognised
    // without reading it all. With a limit of 1000, a file of 5000 bytes yields 1001 and still
    // returns true; the caller has to compare the size. An empty file returns true as well.
    input.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maximumBytes + 1));
    return true;
}

std::unique_ptr<juce::XmlElement> parseXmlBytes (juce::MemoryBlock bytes, juce::int64 maximumBytes)
{
    const auto size = bytes.getSize();

    // The counterpart of the extra byte in readFileBytes: a size above the limit means the content
    // was cut off, so it must not be parsed.
    if (size == 0 || (juce::int64) size > maximumBytes)
        return nullptr;

    return parseGuardedXmlFileBytes (bytes.getData(), size);
}

// Names are compared ignoring case, so on a case-sensitive file system several entries can be
// found, the target itself among them if it exists. Folders are included because they occupy a
// name too.
juce::Array<juce::File> filesNamedLike (const juce::File& target)
{
    juce::Array<juce::File> found;
    const auto folder = target.getParentDirectory();

    if (target.getFullPathName().isEmpty() || ! folder.isDirectory())
        return found;

    const auto name = target.getFileName();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().equalsIgnoreCase (name))
            found.add (entry.getFile());

    return found;
}

bool moveFileWithoutReplacing (const juce::File& from, const juce::File& to, const NoReplaceMoveCalls& calls)
{
    return moveWithoutReplacing (from, to, calls);
}

juce::File moveToFreeName (const juce::File& file, const juce::File& folder,
                           const std::function<bool (const juce::File&, const juce::File&)>& move)
{
    // A name taken by another process between the choice and the move is skipped; the loop ends
    // when the move fails for any other reason.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto target = vortisane::nonexistentChildFileNamed (folder, file.getFileNameWithoutExtension(), presetFileExtension);

        if (move (file, target))
            return target;

        // A failed move is worth another try only if the target now exists, meaning the name was
        // taken, and the source is still there. Otherwise a new name would not help.
        if (! target.exists() || ! file.exists())
            return {};
    }

    return {};
}

// Skips leading white space, takes an optional minus sign and stops at the first character that is
// not a digit: " -12abc" gives -12, and a text without leading digits gives 0. Too large a number
// stays at the limit instead of overflowing.
juce::int64 readIntegerText (const juce::String& text)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    juce::int64 value = 0;

    for (; juce::CharacterFunctions::isDigit (*p); ++p)
    {
        const auto digit = (juce::int64) (*p - '0');
        // The test is made before multiplying, since signed overflow is undefined. With
        // 922337203685477580 read so far, a 7 still fits and gives exactly the largest value,
        // while an 8 does not and gives the same limit. Once there, further digits change nothing.
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }

    return negative ? -value : value;
}

// Values outside the int range are clamped before the cast: "3000000000" gives 2147483647 instead
// of wrapping to a negative number.
int readInt32Text (const juce::String& text)
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(),
                               readIntegerText (text));
}

// Strings of white space alone are dropped too; the others keep their order and are not trimmed.
juce::StringArray withoutEmptyStrings (const juce::StringArray& strings)
{
    juce::StringArray kept;
    kept.ensureStorageAllocated (strings.size());

    for (const auto& string : strings)
        if (string.containsNonWhitespaceChars())
            kept.add (string);

    return kept;
}

bool hasPresetFileExtension (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (presetFileExtension);
}

juce::Array<juce::File> listPresetFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;

    for (auto& listed : listPresetFilesWithFacts (folder))
        found.add (std::move (listed.file));

    return found;
}

// Lists this folder only, not its subfolders, in the order the system returns the entries; callers
// that need a sorted list must sort it.
std::vector<ListedPresetFile> listPresetFilesWithFacts (const juce::File& folder)
{
    std::vector<ListedPresetFile> found;

    if (folder.getFullPathName().isEmpty())
        return found;

    // The folder is read as JUCE's directory iterator reads it (same order, same names, same paths),
    // but each entry is looked at once: the iterator's own look, its access check and the separate
    // looks for the kind, size and time of every file cost a large library five system calls a file.
    auto* const folderStream = ::opendir (folder.getFullPathName().toRawUTF8());

    if (folderStream == nullptr)
        return found;

    // The descriptor belongs to the stream and is closed with it by closedir, so it must not be
    // closed separately.
    const auto folderDescriptor = ::dirfd (folderStream);
    const auto parentPath = juce::File::addTrailingSeparator (folder.getFullPathName());

    while (const auto* child = ::readdir (folderStream))
    {
        const juce::String name (juce::CharPointer_UTF8 (child->d_name));

        // JUCE's wildcard match is case-sensitive on Linux, so the extension is matched here. Hidden
        // files are listed too. Only regular files (after links) are presets: a pipe or a link to a
        // device such as /dev/zero would block or never end when read, so it is not listed at all.
        if (name.containsOnly (".") || ! name.endsWithIgnoreCase (presetFileExtension))
            continue;

        struct stat info
        {
        };

        // The flag 0 makes fstatat follow links, so a link to a regular file is listed with the
        // size and time of the file it leads to. A dangling link, or a file deleted since readdir
        // returned it, fails here and is skipped.
        if (::fstatat (folderDescriptor, name.toRawUTF8(), &info, 0) != 0 || ! S_ISREG (info.st_mode))
            continue;

        ListedPresetFile listed;
        listed.file = juce::File::createFileWithoutCheckingPath (parentPath + name);
        listed.size = (juce::int64) info.st_size;
        listed.modifiedMilliseconds = millisecondsSince1970 (info.st_mtim);
        found.push_back (std::move (listed));
    }

    ::closedir (folderStream);
    return found;
}
} // namespace vortisane
