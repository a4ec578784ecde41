#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

// File times at the precision the file system keeps. JUCE's own getLastModificationTime drops
// everything below a second on Linux, so two writes within one second that keep a file's size look
// like no change to anything that compares times; readers that decide "changed or not" use this.
//
// Pure functions; any thread but the audio thread (they call the file system).
namespace vortisane
{
// The file's last-write time in milliseconds since 1970-01-01 00:00 UTC, or 0 when its attributes
// cannot be read (a missing file, an empty path).
juce::int64 fileModifiedMilliseconds (const juce::File& file);

// When the file last changed in any way (written, renamed, its times set), by the clock of the system
// that keeps it, in milliseconds since 1970; 0 when its attributes cannot be read. Unlike the
// modification time, no tool can set it: a copy or an archive that keeps the times it came with still
// shows here when it arrived.
juce::int64 fileChangedMilliseconds (const juce::File& file);

// A time from the file system's own attributes (stat's st_mtim, st_ctim), in milliseconds since 1970.
juce::int64 millisecondsSince1970 (const timespec& time);
} // namespace vortisane
