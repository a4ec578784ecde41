#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

// A rename that never replaces what already has the target's name: the settings guard sets damaged
// files aside with it, the preset library moves presets to its Trash and Quarantine folders.
//
// Pure functions of the file system; any thread but the audio thread.
namespace vortisane
{
// The calls the move is built from, each returning 0 or -1 with errno set. Tests play a file system
// that lacks them: FAT and exFAT mounted through FUSE take no flag to rename (EINVAL) and hold no
// hard links (EPERM); an SFTP server without OpenSSH's extensions, reached through sshfs, lacks both
// and refuses to rename onto any existing name as well (EPERM).
struct NoReplaceMoveCalls
{
    int (*renameNoReplace) (const char* from, const char* to); // rename that refuses an existing target
    int (*hardLink) (const char* from, const char* to);
    int (*plainRename) (const char* from, const char* to) = ::rename; // replaces an existing target where the file system lets it

    static NoReplaceMoveCalls real();
};

// Moves from to to only when nothing exists at to (JUCE's moveFileTo deletes the target first). One
// step that refuses an existing target where the file system has it; else a hard link, which refuses
// one too, and the old name removed after; where neither exists, the target's name claimed with an
// exclusive create and the file renamed over that claim; where the file system refuses even that
// rename, the claim is dropped and the file renamed onto the free name, which such a file system never
// lets replace anything that took the name meanwhile. False when to exists or the move fails;
// from then stays where it was and nothing of the move is left at to.
bool moveWithoutReplacing (const juce::File& from, const juce::File& to, const NoReplaceMoveCalls& calls = NoReplaceMoveCalls::real());
} // namespace vortisane
