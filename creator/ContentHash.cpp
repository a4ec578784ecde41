/*
 * Folds bytes into the caller's running hash, so consecutive pieces hash like one block; also
 * formats sizes.
 */
#include "creator/ContentHash.h"

void hashBytesFnv64 (uint64_t& hash, const uint8_t* bytes, int count) noexcept
{
    constexpr uint64_t prime = 0x100000001B3ull;

    for (int i = 0; i < count; ++i)
    {
        hash ^= bytes[i];
        hash *= prime;
    }
}

juce::String formatMegabytes (int64_t bytes)
{
    // 1572864 bytes gives "1.5 MB".
    return juce::String ((double) bytes * (1.0 / 1048576.0), 1) + " MB";
}
