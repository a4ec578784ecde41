#include "processor/state/SettledSound.h"

void SettledSound::remember (const RawValues& values, uint64_t lockWord) noexcept
{
    for (size_t i = 0; i < values.size(); ++i)
        settledValues[i] = values[i] != nullptr ? values[i]->load() : 0.0f;

    settledLocks = lockWord;
    remembered = true;
}

bool SettledSound::differs (const RawValues& values, uint64_t lockWord) const noexcept
{
    if (! remembered)
        return false;

    if (lockWord != settledLocks)
        return true;

    // Exact: the parameters hold what they took, so an untouched one reads back the same bits.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != nullptr && values[i]->load() != settledValues[i])
            return true;

    return false;
}
