#pragma once

#include "processor/parameters/ParameterTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

// The 64-bit lock word. Bits 0..23 lock the lockable parameters individually (bit = table index),
// 24..26 lock a whole group, 27..28 hold the mutation focus; 29..63 carry nothing but are kept with
// the rest of the word. Stored in host state and presets, so the bit positions never move.
//
// Pure functions: any thread may call them (the processor's audio thread calls expandLockMask).
using MacroLockMask = uint64_t;

inline constexpr int firstLockGroupBit = numLockableParameters;
inline constexpr int mutationFocusShift = firstLockGroupBit + numLockGroups;
inline constexpr uint64_t mutationFocusBits = 0x3u;
inline constexpr uint64_t lockableBitsMask = (uint64_t { 1 } << numLockableParameters) - 1u;

// The value of bits 27..28: which group a mutation may change, every other lockable control being
// locked; allUnlocked leaves the choice to the individual and group locks.
enum class MutationFocus : int
{
    allUnlocked = 0,
    pitch = 1,
    rhythm = 2,
    space = 3
};

constexpr uint64_t lockBit (int lockableIndex) noexcept
{
    return uint64_t { 1 } << lockableIndex;
}

// The individual lock bits of every parameter the table puts into group.
constexpr uint64_t lockGroupMask (LockGroupId group) noexcept
{
    uint64_t mask = 0;

    for (int i = 0; i < numLockableParameters; ++i)
        if (parameterTable[(std::size_t) i].lockGroup == group)
            mask |= lockBit (i);

    return mask;
}

struct LockGroup
{
    const char* name;
    uint64_t mask;
};

inline constexpr std::array<LockGroup, numLockGroups> lockGroups { {
        { "Pitch Controls", lockGroupMask (LockGroupId::pitch) },
        { "Rhythmic Controls", lockGroupMask (LockGroupId::rhythm) },
        { "Space", lockGroupMask (LockGroupId::space) },
} };

static_assert (lockGroups[0].mask == 0x1F0u && lockGroups[1].mask == 0x230E00u && lockGroups[2].mask == 0x47000u,
               "saved lock words name their groups by these bits");
static_assert (mutationFocusShift == 27 && lockableBitsMask == 0xFFFFFFu, "saved lock words keep their layout");

// The names of the three lock groups, in group-bit order (the workflow panel lists them).
const juce::StringArray& lockGroupNames();

// The four mutation focus settings, by focus value 0..3.
const juce::StringArray& mutationFocusNames();

// The effective 24-bit lock set: individual locks, whole groups and everything outside a focused group.
uint64_t expandLockMask (uint64_t lockWord);

// The lockable ids whose bit is set in mask (bits 0..23), in table order.
juce::StringArray parameterIdsFromMask (uint64_t mask);

// lockWord with its individual lock bits replaced by those of the lockable ids given; unknown or
// unlockable ids are ignored, group bits, focus and the unused bits are kept.
uint64_t withIndividualLocks (uint64_t lockWord, const juce::StringArray& lockedParameterIds);

// lockWord with bits 24..28 replaced: groupBits bits 0..2 become the group bits, focus (clamped to
// 0..3) the mutation focus. The individual locks are kept and bits 29..63 end up cleared.
uint64_t withLockGroups (uint64_t lockWord, unsigned groupBits, int focus);

// The individual lock bit of a lockable id, or 0.
uint64_t individualLockBit (const juce::String& parameterId);

// True when the id's own bit is set (group locks and focus are not considered).
bool isLockedIndividually (uint64_t lockWord, const juce::String& parameterId);
