/*
 * Turns text and value trees into repeatable 64-bit hashes, and formats hashes and byte counts as
 * text. hashStringCodePoints starts from the offset basis and passes each character through
 * hashBytesFnv64, which keeps its running state in the caller's variable. hashTreeXmlHex and
 * dailySeed both build on it, so a change to the byte order or the hashing step changes their
 * results too.
 */
#include "core/ContentHash.h"

void hashBytesFnv64 (uint64_t& hash, const void* bytes, int32_t count) noexcept
{
    if (bytes == nullptr || count <= 0)
        return;

    const auto* data = static_cast<const uint8_t*> (bytes);

    for (int32_t i = 0; i < count; ++i)
    {
        hash ^= data[i];
        hash *= contentHashPrime;
    }
}

uint64_t hashStringCodePoints (const juce::String& text)
{
    auto hash = contentHashOffsetBasis;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto codePoint = static_cast<uint32_t> (p.getAndAdvance());
        // Splitting by shifts gives the same bytes on any processor: U+20AC becomes AC 20 00 00.
        const uint8_t littleEndian[4] { static_cast<uint8_t> (codePoint & 0xFFu), static_cast<uint8_t> ((codePoint >> 8) & 0xFFu),
                                        static_cast<uint8_t> ((codePoint >> 16) & 0xFFu), static_cast<uint8_t> (codePoint >> 24) };
        hashBytesFnv64 (hash, littleEndian, 4);
    }

    return hash;
}

juce::String hex16 (uint64_t hash)
{
    static constexpr char digits[] = "0123456789abcdef";
    char text[17] {};

    for (int i = 15; i >= 0; --i)
    {
        // The lowest four bits fill the rightmost place first, so 0xAB gives fourteen zeros and
        // then "ab".
        text[i] = digits[hash & 0xFu];
        hash >>= 4;
    }

    return juce::String (text, 16);
}

juce::String hashTreeXmlHex (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return {};

    // The default format is part of the hash: header line, CR LF line breaks, wrapping at 60 columns.
    return hex16 (hashStringCodePoints (xml->toString (juce::XmlElement::TextFormat())));
}

uint32_t dailySeed (const juce::String& dateText)
{
    return static_cast<uint32_t> (hashStringCodePoints ("VORTISANE-DAILY-V1:" + dateText) & 0xFFFFFFFFull);
}

juce::String formatMegabytes (int64_t bytes)
{
    return juce::String (static_cast<double> (bytes) * (1.0 / 1048576.0), 1) + " MB";
}
