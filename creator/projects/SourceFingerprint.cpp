/*
 * Builds a fingerprint from the file's size and the bytes at its two ends, so a long recording
 * need not be read whole. An unreadable file gives an empty text.
 */
#include "creator/projects/SourceFingerprint.h"

#include "core/ContentHash.h"
#include "core/RegularFile.h"

#include <array>

namespace
{
constexpr int64_t edgeBytes = 65'536;

void absorb (uint64_t& hash, juce::FileInputStream& in, int64_t bytesWanted)
{
    std::array<uint8_t, 4096> piece {};

    // A read may return less than asked, so this repeats until enough bytes came or the file
    // ended.
    while (bytesWanted > 0)
    {
        const auto got = in.read (piece.data(), (int) juce::jmin<int64_t> (bytesWanted, (int64_t) piece.size()));

        if (got <= 0)
            return;

        hashBytesFnv64 (hash, piece.data(), got);
        bytesWanted -= got;
    }
}
} // namespace

juce::String fingerprintSourceFile (const juce::File& file)
{
    // A pipe or a device named as a source is never opened: one blocks, the other never ends.
    if (! vortisane::isRegularFile (file))
        return {};

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return {};

    const auto size = (int64_t) file.getSize();
    auto hash = contentHashOffsetBasis;

    std::array<uint8_t, 8> sizeBytes {};

    // Lowest byte first on every machine: size 258 gives 2, 1 and six zeros.
    for (size_t i = 0; i < sizeBytes.size(); ++i)
        sizeBytes[i] = (uint8_t) (((uint64_t) size >> (8 * i)) & 0xFF);

    hashBytesFnv64 (hash, sizeBytes.data(), (int) sizeBytes.size());
    absorb (hash, in, juce::jmin (size, edgeBytes));

    // For 100,000 bytes the second read starts at 34,464, so the overlap is hashed twice.
    if (size > edgeBytes && in.setPosition (size - edgeBytes))
        absorb (hash, in, edgeBytes);

    return hex16 (hash) + ":" + juce::String (size);
}
