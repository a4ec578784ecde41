#include "core/StoredPathText.h"

#include <cstring>
#include <string>

namespace vortisane
{
namespace
{
constexpr const char* uriPrefix = "file://";

bool isContinuation (unsigned char byte)
{
    return (byte & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes (which ends at end), or 0.
size_t sequenceLength (const unsigned char* bytes, const unsigned char* end)
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    if ((size_t) (end - bytes) < length || bytes[1] < low || bytes[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if (! isContinuation (bytes[i]))
            return 0;

    return length;
}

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

bool holdsUtf8 (const juce::String& text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto* end = bytes + std::strlen (text.toRawUTF8());

    while (bytes < end)
    {
        const auto length = sequenceLength (bytes, end);

        if (length == 0)
            return false;

        bytes += length;
    }

    return true;
}

juce::String storedPathText (const juce::String& path)
{
    if (holdsUtf8 (path))
        return path;

    std::string uri (uriPrefix);

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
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
            const auto low = high < 0 ? -1 : hexValue (p[2]);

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
} // namespace vortisane
