#pragma once

#include <juce_core/juce_core.h>

// Files that come from outside (a preset, a project, a source, anything named in one) are read only
// when they are regular files once every link is followed. A named pipe blocks whoever opens it until
// a writer comes; a device such as /dev/zero or /dev/urandom never ends; a socket cannot be read at
// all. Each is refused by this check before anything opens it.
//
// Pure functions; any thread but the audio thread (they ask the file system).
namespace vortisane
{
enum class FileKind
{
    missing, // nothing there, a dangling link or an empty path
    regular,
    folder,
    other // a pipe, a device, a socket
};

// What the path names after resolving links (stat, not lstat).
FileKind kindOfFile (const juce::File& file);

// True when the path names a regular file after resolving links.
bool isRegularFile (const juce::File& file);

// What the file system tells of a file once links are followed (stat): enough to decide whether two
// paths lead to one file.
struct FileIdentity
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modifiedNanoseconds = 0, changedNanoseconds = 0;
};

// Whether the file at pathA (identity a) and the one at pathB (identity b) are one file: the same
// device and inode, or, on one device, paths that differ in letter case only and a file of the same
// size whose modification and change times agree to the nanosecond. The second form is how one file
// looks through two spellings on a case-insensitive file system mounted through FUSE (exFAT, FAT,
// NTFS with ignore_case): such a driver hands each spelling an inode number of its own.
bool isOneFile (const juce::String& pathA, const FileIdentity& a, const juce::String& pathB, const FileIdentity& b);

// True when both paths lead to one existing file (isOneFile once links are followed: another
// spelling, a link or a second hard link of it).
bool isSameExistingFile (const juce::File& a, const juce::File& b);
} // namespace vortisane
