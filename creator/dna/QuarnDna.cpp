#include "creator/dna/QuarnDna.h"

#include "core/ContentHash.h"
#include "core/GuardedXml.h"
#include "creator/presets/PresetFileReader.h"
#include "creator/presets/RecentPresets.h"
#include "creator/quarn/QuarnSessionTree.h"

#include <cstring>

namespace
{
const juce::Identifier exactParameterStateType { "EXACT_PARAMETER_STATE" };
const juce::Identifier productId { "product" };
const juce::Identifier dnaSchemaVersionId { "dnaSchemaVersion" };
const juce::Identifier dnaIdId { "dnaId" };

constexpr const char* productName = "Vortisane";
constexpr int dnaSchemaVersion = 1;

// A sound as DNA carries it: the parameters and their metadata, no children the format does not
// define, no path of the user's source and none of the user's recently loaded preset files (the
// text is made to be shared; those are paths of the sender's machine and the sender's browsing).
juce::ValueTree sharedSound (const juce::ValueTree& state)
{
    auto copy = state.createCopy();
    removeUndefinedStateChildren (copy);
    removeSourceReference (copy);
    vortisane::setRecentPresetHistory (copy, {});
    return copy;
}

// White space as Unicode defines it. juce::String::trim asks the C library, whose answer follows the
// process's locale: the standalone program runs in the "C" locale, where only ASCII white space
// counts, while a host that set the user's locale has the plug-in strip some typographic spaces too.
// A pasted text must read the same in every instance, and the spaces and line separators that chat,
// mail and word-processing programs put around a text are white space in any of them.
bool isWhiteSpace (juce::juce_wchar c) noexcept
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x3000;
}

juce::String trimWhiteSpace (const juce::String& text)
{
    auto start = text.getCharPointer();

    while (isWhiteSpace (*start))
        ++start;

    auto end = start.findTerminatingNull();

    while (end.getAddress() > start.getAddress())
    {
        auto last = end;

        if (! isWhiteSpace (*--last))
            break;

        end = last;
    }

    return { start, end };
}

// The bytes at the start of raw text that are white space, read without decoding past them: the text
// as a whole may not be UTF-8.
size_t leadingWhiteSpaceBytes (const char* raw, size_t size)
{
    size_t offset = 0;

    while (offset < size)
    {
        const auto lead = static_cast<unsigned char> (raw[offset]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;

        if (offset + length > size || ! vortisane::isWellFormedUtf8 (raw + offset, length))
            break;

        if (! isWhiteSpace (juce::CharPointer_UTF8 (raw + offset).getAndAdvance()))
            break;

        offset += length;
    }

    return offset;
}

QuarnSession withSharedSounds (QuarnSession session)
{
    session.baseline = sharedSound (session.baseline);

    for (auto& variant : session.variants)
        variant = sharedSound (variant);

    for (auto& entry : session.history)
        entry = sharedSound (entry);

    return session;
}
} // namespace

juce::String encodeQuarnDna (const QuarnSession& session, const juce::ValueTree& exactState, juce::String& error)
{
    error.clear();

    if (! session.isComplete() || ! exactState.isValid())
    {
        error = "Create and select a complete QUARN before copying DNA.";
        return {};
    }

    const auto sound = sharedSound (exactState);
    auto root = writeQuarnSessionTree (withSharedSounds (session));
    root.setProperty (productId, productName, nullptr);
    root.setProperty (dnaSchemaVersionId, dnaSchemaVersion, nullptr);

    // The session's own id never travels: the DNA is identified by the sound it carries.
    root.setProperty (dnaIdId, hashTreeXmlHex (sound), nullptr);

    juce::ValueTree exact (exactParameterStateType);
    exact.appendChild (sound, nullptr);
    root.appendChild (exact, nullptr);

    const auto xml = root.createXml();

    if (xml == nullptr)
    {
        error = "Could not serialize Vortisane DNA.";
        return {};
    }

    const auto text = xml->toString();
    const auto utf8 = text.toUTF8();
    const auto dna = vortisane::dnaPrefix + juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);

    if (dna.length() > vortisane::maximumDnaLength)
    {
        error = "The exact Vortisane DNA exceeds the 256 KB offline safety limit.";
        return {};
    }

    return dna;
}

bool decodeQuarnDna (const juce::String& text, QuarnSession& sessionOut, juce::ValueTree& exactStateOut, juce::String& error)
{
    error.clear();

    // Pasted text comes from another program's clipboard as its bytes were: JUCE keeps bytes that are
    // not UTF-8 in the string as they are, and its string operations read and write past the end of
    // such text. Its bytes are looked at before anything else is done with it. Such bytes are never
    // white space nor Base64, so text of the right prefix fails as its decoding would.
    const auto* raw = text.toRawUTF8();

    if (! vortisane::isWellFormedUtf8 (raw, std::strlen (raw)))
    {
        const auto* start = raw + leadingWhiteSpaceBytes (raw, std::strlen (raw));
        error = std::strncmp (start, vortisane::dnaPrefix, std::strlen (vortisane::dnaPrefix)) == 0
                ? "The Vortisane DNA encoding is corrupt."
                : "Paste a supported Vortisane DNA payload no larger than 256 KB.";
        return false;
    }

    const auto trimmed = trimWhiteSpace (text);

    if (! trimmed.startsWith (vortisane::dnaPrefix) || trimmed.length() > vortisane::maximumDnaLength)
    {
        error = "Paste a supported Vortisane DNA payload no larger than 256 KB.";
        return false;
    }

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, trimmed.substring (4)))
    {
        error = "The Vortisane DNA encoding is corrupt.";
        return false;
    }

    // Bytes that are not UTF-8 cannot be the text an encoder wrote; they are refused here rather
    // than handed to the string conversion.
    const auto* bytes = static_cast<const char*> (decoded.getData());
    const auto numBytes = static_cast<int> (decoded.getDataSize());
    std::unique_ptr<juce::XmlElement> xml;

    if (numBytes > 0 && vortisane::isWellFormedUtf8 (bytes, (size_t) numBytes))
        xml = vortisane::parseGuardedXml (juce::String::fromUTF8 (bytes, numBytes));

    if (xml == nullptr)
    {
        error = "The Vortisane DNA payload is not valid XML.";
        return false;
    }

    const auto root = juce::ValueTree::fromXml (*xml);

    if (root.getProperty (productId).toString() != productName
        || static_cast<int> (root.getProperty (dnaSchemaVersionId, 0)) != dnaSchemaVersion)
    {
        error = "The DNA belongs to another product or unsupported schema.";
        return false;
    }

    QuarnSession session;

    if (! readQuarnSessionTree (root, session, error))
        return false;

    const auto exact = root.getChildWithName (exactParameterStateType);

    if (! exact.isValid() || exact.getNumChildren() != 1)
    {
        error = "The DNA does not contain an exact parameter state.";
        return false;
    }

    session.parentDnaId = root.getProperty (dnaIdId).toString();
    session.dnaId.clear();

    exactStateOut = sharedSound (exact.getChild (0));
    sessionOut = withSharedSounds (std::move (session));
    return true;
}
