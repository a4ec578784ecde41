#include "core/AtomicFile.h"

#include "core/LiteralFileNames.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vortisane
{
namespace
{
std::atomic<DiskSyncObserver> diskSyncObserver { nullptr };
std::atomic<FileRenameObserver> fileRenameObserver { nullptr };

bool renameEntry (const juce::File& from, const juce::File& to)
{
    if (const auto observer = fileRenameObserver.load(); observer != nullptr && ! observer (from, to))
    {
        errno = EPERM;
        return false;
    }

    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// True when something that is not a folder has this name (a link counts, whatever it leads to).
bool existsAsNonFolderEntry (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISDIR (info.st_mode);
}

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// Gives replacement the read, write and execute bits of the regular file that original names (through
// a link too, as the rename takes the link's place with a file holding what the link led to). Nothing
// is changed when there is no such file; set-user-ID and the like are never copied.
void keepPermissionsOf (const juce::File& original, const juce::File& replacement)
{
    struct stat info;

    if (::stat (original.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    // A failure leaves the permissions a new file gets, which is no reason to refuse the save.
    ::chmod (replacement.getFullPathName().toRawUTF8(), info.st_mode & 0777);
}
} // namespace

void setDiskSyncObserver (DiskSyncObserver observer) noexcept
{
    diskSyncObserver.store (observer);
}

void setFileRenameObserver (FileRenameObserver observer) noexcept
{
    fileRenameObserver.store (observer);
}

bool syncToDisk (const juce::File& file, bool isFolder)
{
    if (const auto observer = diskSyncObserver.load(); observer != nullptr && ! observer (file, isFolder))
        return false;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));

    if (fd < 0)
        return false;

    int result = 0;

    do
        result = ::fsync (fd);
    while (result != 0 && errno == EINTR);

    return (::close (fd) == 0) && result == 0;
}

bool syncFolderTreeToDisk (const juce::File& folder)
{
    if (! folder.isDirectory() || folder.isSymbolicLink())
        return false;

    // Children first, so the folder's own entry list is committed last and names only durable content.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& child = entry.getFile();

        // Links and special files hold no data of this folder; opening a pipe would block.
        if (child.isSymbolicLink())
            continue;

        if (entry.isDirectory() ? ! syncFolderTreeToDisk (child) : (isRegularFile (child) && ! syncToDisk (child, false)))
            return false;
    }

    return syncToDisk (folder, true);
}

bool writeTextFileDirectly (const juce::File& file, const juce::String& text)
{
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    // An existing file is written from its start, not appended to.
    if (! stream.setPosition (0) || stream.truncate().failed())
        return false;

    const bool written = stream.writeText (text, false, false, "\r\n");
    stream.flush();
    return written && stream.getStatus().wasOk();
}

bool copyFileDirectly (const juce::File& source, const juce::File& destination)
{
    juce::FileInputStream in (source);
    juce::FileOutputStream out (destination);

    if (! in.openedOk() || ! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
        return false;

    juce::HeapBlock<char> buffer (65'536);

    for (;;)
    {
        const auto got = in.read (buffer, 65'536);

        if (got < 0)
            return false;

        if (got == 0)
            break;

        if (! out.write (buffer, (size_t) got))
            return false;
    }

    out.flush();
    return in.getStatus().wasOk() && out.getStatus().wasOk() && out.getPosition() == source.getSize();
}

bool isTemporaryFileName (const juce::String& name)
{
    constexpr int tagLength = 8;
    const auto marker = name.length() - tagLength - 5;

    return marker > 0 && name.substring (marker, marker + 5) == ".temp"
           && name.substring (marker + 5).containsOnly ("0123456789abcdef");
}

namespace
{
juce::File temporarySiblingOf (const juce::File& target)
{
    // The marker goes after the whole name, so the temporary file never carries the target's
    // extension: a folder scan for that extension (in this process or in another instance) must not
    // take a half-written file for a finished one.
    const auto name = target.getFileName();
    const auto folder = target.getParentDirectory();

    // Saves run on the message thread and on job threads at once (an explicit save beside an
    // autosave), so tags come from an atomic counter mixed with a per-process seed rather than from a
    // shared generator. No thread-local state: the plug-in is a dlopen'ed library built with the
    // initial-exec TLS model, where every thread-local byte comes from a small static reserve.
    static const uint64_t seed = (static_cast<uint64_t> (std::random_device {}()) << 32) ^ static_cast<uint64_t> (::getpid());
    static std::atomic<uint64_t> counter { 0 };

    for (;;)
    {
        auto mixed = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add (1, std::memory_order_relaxed) + 1);
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        mixed ^= mixed >> 31;
        const auto tag = juce::String::toHexString (static_cast<int> (static_cast<uint32_t> (mixed))).paddedLeft ('0', 8);
        const auto candidate = childFileNamed (folder, fitFileName (name, ".temp" + tag));

        if (! candidate.exists())
            return candidate;
    }
}
} // namespace

juce::String fitFileName (const juce::String& stem, const juce::String& suffix)
{
    const auto budget = (size_t) maximumFileNameBytes - juce::jmin ((size_t) maximumFileNameBytes, suffix.getNumBytesAsUTF8());
    auto fitted = stem;

    while (fitted.getNumBytesAsUTF8() > budget)
        fitted = fitted.dropLastCharacters (1);

    return fitted + suffix;
}

AtomicFileReplacement::AtomicFileReplacement (const juce::File& targetFile) : target (targetFile)
{
    if (target.getFullPathName().isNotEmpty())
        temporary = temporarySiblingOf (target);
}

AtomicFileReplacement::~AtomicFileReplacement()
{
    if (temporary.exists())
        temporary.deleteRecursively();
}

bool AtomicFileReplacement::publish() const
{
    if (temporary.getFullPathName().isEmpty() || ! temporary.existsAsFile())
        return false;

    // The new content takes the place of the old file, and with it the access the user gave that
    // file: a project or preset made private (0600) stays private after the next save. A file made
    // anew keeps the permissions the process's umask gives it.
    keepPermissionsOf (target, temporary);

    // Without the data on the disk first, a crash shortly after the rename could leave the target
    // empty or short: the rename itself may reach the disk before the data does.
    if (! syncToDisk (temporary, false))
        return false;

    if (renameEntry (temporary, target))
    {
        // The new name is only durable once the folder is. A failure here cannot undo the
        // replacement, which readers already see, so it is not reported as one.
        syncToDisk (target.getParentDirectory(), true);
        return true;
    }

    // Some network shares refuse to rename onto an existing name (an SFTP server without the POSIX
    // rename extension answers EPERM). There the old file steps aside under a temporary name of its
    // own first, so that at every moment one whole version is on the share; it is dropped only once
    // the new file holds the target's name, and takes that name back when the new file cannot.
    const bool refusedReplacing = errno == EPERM || errno == EEXIST || errno == EACCES;

    if (! refusedReplacing || ! existsAsNonFolderEntry (target))
        return false;

    const auto previous = temporarySiblingOf (target);

    if (! renameEntry (target, previous))
        return false;

    if (! renameEntry (temporary, target))
    {
        // Should even this fail (the share gone), the old content stays whole under the aside name.
        renameEntry (previous, target);
        return false;
    }

    ::unlink (previous.getFullPathName().toRawUTF8());
    syncToDisk (target.getParentDirectory(), true);
    return true;
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write)
{
    if (target.getFullPathName().isEmpty() || write == nullptr)
        return false;

    const AtomicFileReplacement replacement (target);
    return write (replacement.getTemporaryFile()) && replacement.publish();
}

bool writeTextFileContentAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target,
                                [&text] (const juce::File& temporary) { return writeTextFileDirectly (temporary, text); });
}
} // namespace vortisane
