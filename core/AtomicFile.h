#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vortisane
{
// The longest file or folder name, in UTF-8 bytes, that the file systems the program runs on accept.
inline constexpr int maximumFileNameBytes = 255;

// stem followed by suffix, with stem shortened (at a character boundary) just enough for the whole
// name to fit maximumFileNameBytes. The suffix is kept whole; it must itself fit.
juce::String fitFileName (const juce::String& stem, const juce::String& suffix);

// Commits a file's or a folder's data and metadata to the disk (fsync). A write error that the kernel
// held back (a full disk, a failing device) surfaces here rather than after a rename. Any thread.
bool syncToDisk (const juce::File& fileOrFolder, bool isFolder);

// Commits every regular file and folder below folder, then folder itself, so that a rename of the
// folder publishes only content that is already on the disk. Links and special files are passed
// over. False when anything could not be committed or folder is not a real folder.
bool syncFolderTreeToDisk (const juce::File& folder);

// Writes text to file under that one name (no temporary sibling of its own) as UTF-8 without a
// byte-order mark and with CR LF line ends; an existing file is overwritten from its start. False when
// the file cannot be opened or a write fails. Not atomic: meant for temporary and ".partial" files.
bool writeTextFileDirectly (const juce::File& file, const juce::String& text);

// Copies source's bytes to destination under that one name; an existing file is overwritten from its
// start. False when source cannot be read to its end or a write fails (JUCE's copyFileTo does not see
// a failed write: on a full disk it reports a cut-off copy as made). Not atomic: meant for temporary
// files.
bool copyFileDirectly (const juce::File& source, const juce::File& destination);

// True for the name of an AtomicFileReplacement's temporary file: any name followed by ".temp" and
// eight hexadecimal digits. One that survives a run is a write that never completed.
bool isTemporaryFileName (const juce::String& name);

// Sees every syncToDisk call before it runs; returning false makes that call fail. For tests that check
// what reaches the disk; nullptr (the default) removes it. Set it while no other thread syncs.
using DiskSyncObserver = bool (*) (const juce::File& fileOrFolder, bool isFolder);
void setDiskSyncObserver (DiskSyncObserver observer) noexcept;

// Sees every rename that publish() makes before it runs; returning false makes that rename fail with
// EPERM, as a file server does that refuses to give an existing name to another file (an SFTP server
// without the POSIX rename extension, reached through sshfs). For tests; nullptr (the default)
// removes it. Set it while no other thread publishes.
using FileRenameObserver = bool (*) (const juce::File& from, const juce::File& to);
void setFileRenameObserver (FileRenameObserver observer) noexcept;

// A file that is written under a unique name beside its target and then renamed over the target in
// one step, so that readers of the target see either the old content or the complete new one, never
// a half-written file. Because the temporary file lies in the target's folder, the final rename never
// crosses a filesystem. The temporary name fits however long the target's name is, and it never ends
// in the target's extension, so scans for that kind of file pass over it.
//
// The temporary file is removed when this object goes away, whether or not it was published, so a
// failed or abandoned write leaves nothing behind and the old target untouched.
//
// Used on any one thread at a time; nothing here is shared between objects.
class AtomicFileReplacement
{
public:
    explicit AtomicFileReplacement (const juce::File& target);
    ~AtomicFileReplacement();

    // Where the new content has to be written before publish() is called.
    const juce::File& getTemporaryFile() const noexcept { return temporary; }
    const juce::File& getTargetFile() const noexcept { return target; }

    // Gives the temporary file the permissions of the file it replaces (a new target keeps those
    // the umask gives), makes it durable (fsync), renames it over the target and makes the rename
    // durable (fsync of the folder). Where the file system refuses to rename onto an existing name
    // (some network shares), the old file is first renamed aside to a temporary name of its own and
    // removed only once the new one holds the target's name; it is put back when that fails. False
    // (and the target untouched) when nothing was written, when something other than a plain file
    // sits at the temporary path, when the data cannot be committed to the disk, or when the rename
    // fails.
    bool publish() const;

private:
    juce::File target, temporary;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileReplacement)
};

// Runs write on a temporary sibling of target and replaces target with it when write returns true.
// False when write fails or the replacement fails; target is then as it was.
bool writeFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

// Replaces target with text as 8-bit (UTF-8) text without a byte-order mark and with CR LF line ends,
// the form of every small XML file the program keeps.
bool writeTextFileContentAtomically (const juce::File& target, const juce::String& text);
} // namespace vortisane
