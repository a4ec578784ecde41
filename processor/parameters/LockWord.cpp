/*
 * Packs and unpacks the lock word by masks and shifts, returning new words and keeping no state
 * but two name lists built on first use. Reading folds groups and focus into one individual-bit
 * mask. Writing replaces one part of the word at a time, and string ids reach their bits through
 * individualLockBit.
 */
#include "processor/parameters/LockWord.h"

#include "processor/parameters/Parameters.h"

const juce::StringArray& lockGroupNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray result;

        for (const auto& group : lockGroups)
            result.add (group.name);

        return result;
    }();
    return names;
}

const juce::StringArray& mutationFocusNames()
{
    static const juce::StringArray names { "Vary all unlocked controls", "Vary only Pitch Controls", "Vary only Rhythmic Controls",
                                           "Vary only Space" };
    return names;
}

uint64_t expandLockMask (uint64_t lockWord)
{
    auto effective = lockWord & lockableBitsMask;

    for (size_t group = 0; group < lockGroups.size(); ++group)
        if ((lockWord >> (firstLockGroupBit + (int) group)) & 1u)
            effective |= lockGroups[group].mask;

    const auto focus = static_cast<MutationFocus> ((lockWord >> mutationFocusShift) & mutationFocusBits);

    // Focus 1..3 picks group 0..2, so the two bits cannot index past the array. Focus 1 adds
    // 0xFFFE0F, all but pitch's 0x1F0; locks already set inside the focused group stay.
    if (focus != MutationFocus::allUnlocked)
        effective |= (~lockGroups[(size_t) focus - 1].mask) & lockableBitsMask;

    return effective;
}

juce::StringArray parameterIdsFromMask (uint64_t mask)
{
    juce::StringArray ids;

    for (int i = 0; i < numLockableParameters; ++i)
        if ((mask & lockBit (i)) != 0)
            ids.add (parameterIdTable[(size_t) i]);

    return ids;
}

uint64_t withIndividualLocks (uint64_t lockWord, const juce::StringArray& lockedParameterIds)
{
    // Cleared first, so an empty list removes every individual lock.
    auto updated = lockWord & ~lockableBitsMask;

    for (const auto& parameterId : lockedParameterIds)
        updated |= individualLockBit (parameterId);

    return updated;
}

uint64_t withLockGroups (uint64_t lockWord, unsigned groupBits, int focus)
{
    constexpr unsigned allGroups = (1u << numLockGroups) - 1u;
    // Clamped before the shift, as a negative focus would spill into the higher bits.
    const auto clampedFocus = static_cast<uint64_t> (juce::jlimit (0, static_cast<int> (mutationFocusBits), focus));
    // Groups 0b101 with focus 2 give 0x15, shifted to 0x15000000.
    const auto upper = (static_cast<uint64_t> (groupBits & allGroups) | (clampedFocus << numLockGroups)) << firstLockGroupBit;
    return (lockWord & lockableBitsMask) | upper;
}

uint64_t individualLockBit (const juce::String& parameterId)
{
    const auto index = lockableParameterIndex (parameterId);
    // An unknown id yields 0, which adds nothing when combined and tests as unlocked.
    return index >= 0 ? lockBit (index) : 0;
}

bool isLockedIndividually (uint64_t lockWord, const juce::String& parameterId)
{
    return (lockWord & individualLockBit (parameterId)) != 0;
}
