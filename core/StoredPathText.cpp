/*
 * Turns paths into text that XML can hold and back again. Storing passes well-formed UTF-8 through
 * and percent-encodes the bytes of anything else; reading decodes only text shaped like such a URI
 * and hands back the rest as it came. Both directions share isKeptInUri, so a byte the encoder
 * would have escaped marks the text as foreign when it turns up bare.
 */
#include "core/StoredPathText.h"

#include "core/GuardedXml.h"

#include <cstring>
#include <string>

namespace vortisane
{
namespace
{
constexpr const char* uriPrefix = "file://";

bool isKeptInUri (unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~'
           || c == '/';
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;

    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;

    return -1;
}
} // namespace

juce::String fileUri (const juce::String& path)
{
    std::string uri (uriPrefix);

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        // Unsigned, because a negative char would index outside the digits below: byte 0xE9 gives
        // 14 and 9, written "%E9".
        const auto c = (unsigned char) *p;

        if (isKeptInUri (c))
        {
            uri += (char) c;
        }
        else
        {
            static constexpr char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 0x0f];
        }
    }

    return juce::String (uri.c_str());
}

juce::String storedPathText (const juce::String& path)
{
    if (isWellFormedUtf8 (path.toRawUTF8(), std::strlen (path.toRawUTF8())))
        return path;

    return fileUri (path);
}

juce::String pathFromStoredText (const juce::String& text)
{
    // Only the URIs storedPathText writes: "file://" and an absolute path, all ASCII.
    if (! text.startsWith (juce::String (uriPrefix) + "/"))
        return text;

    const auto* p = text.toRawUTF8() + std::strlen (uriPrefix);
    std::string bytes;

    while (*p != 0)
    {
        const auto c = (unsigned char) *p;

        if (c == '%')
        {
            const auto high = hexValue (p[1]);
            // The second digit is read only after a valid first one, so a text ending in "%" is
            // never read past its terminating zero.
            const auto low = high < 0 ? -1 : hexValue (p[2]);

            // "%00" is refused as well, since a zero byte would end the path early.
            if (low < 0 || (high == 0 && low == 0))
                return text;

            bytes += (char) (high * 16 + low);
            p += 3;
        }
        else if (isKeptInUri (c))
        {
            bytes += (char) c;
            ++p;
        }
        else
        {
            return text;
        }
    }

    // The bytes as they are: a String made from UTF-8 text copies its bytes unchanged.
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

bool holdsPath (const juce::StringArray& paths, const juce::String& path)
{
    for (const auto& known : paths)
        if (std::strcmp (known.toRawUTF8(), path.toRawUTF8()) == 0)
            return true;

    return false;
}
} // namespace vortisane
