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

// True when both paths lead to one existing file (the same device and inode once links are
// followed: another spelling, a link or a second hard link of it).
bool isSameExistingFile (const juce::File& a, const juce::File& b);
} // namespace vortisane
