#include "core/SettingsFileGuard.h"

#include "core/GuardedXml.h"

#include <cstring>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
#endif

namespace vortisane
{
namespace
{
enum class Presence
{
    absent,
    regularFile,
    other
};

Presence presenceOf (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Following links: a link to a settings file is that file; a dangling one is no file at all.
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Presence::absent;

    return S_ISREG (info.st_mode) ? Presence::regularFile : Presence::other;
#else
    if (! file.exists())
        return Presence::absent;

    return file.existsAsFile() ? Presence::regularFile : Presence::other;
#endif
}

// The file's text when it is a settings file's size and well-formed UTF-8 (a byte-order mark
// allowed); false otherwise. Only called for regular files, so the read always ends.
bool readSettingsText (const juce::File& file, juce::String& text)
{
    juce::FileInputStream input (file);

    if (! input.openedOk())
        return false;

    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maximumSettingsFileBytes + 1));
    const auto size = bytes.getSize();

    if ((juce::int64) size > maximumSettingsFileBytes)
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    const size_t bom = size >= 3 && (unsigned char) data[0] == 0xEF && (unsigned char) data[1] == 0xBB && (unsigned char) data[2] == 0xBF
            ? 3
            : 0;

    if (! isWellFormedUtf8 (data + bom, size - bom) || (size > 0 && std::memchr (data, 0, size) != nullptr))
        return false;

    // JUCE's conversion reads on to a zero byte.
    bytes.setSize (size + 4, true);
    text = juce::String::createStringFromData (bytes.getData(), (int) size);
    return true;
}

juce::File setAside (const juce::File& file, const NoReplaceMoveCalls& calls)
{
    const auto folder = file.getParentDirectory();
    const auto name = file.getFileName() + ".damaged";

    for (int attempt = 1; attempt <= 100; ++attempt)
    {
        const auto target = folder.getChildFile (attempt == 1 ? name : name + "-" + juce::String (attempt));

        if (presenceOf (target) != Presence::absent || target.isSymbolicLink())
            continue;

        if (moveWithoutReplacing (file, target, calls))
            return target;

        if (target.exists() || target.isSymbolicLink())
            continue; // taken in the meantime

        return {};
    }

    return {};
}
} // namespace

bool isSoundSettingsText (const juce::String& text)
{
    const auto xml = parseGuardedXml (text);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES") || xml->getNumChildElements() > maximumSettingsValues)
        return false;

    // JUCE parses a value again as XML when it saves the file and when a caller asks for the value
    // as XML; a value kept as an element passed the guard above with the document, one kept as text
    // has to pass it on its own. JUCE's parser reads nothing from text that does not start with '<'
    // (after white space), so paths and names are left alone.
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto stored = value->getStringAttribute ("val");

        if (! stored.trimStart().startsWithChar ('<'))
            continue;

        if (! passesXmlGuard (stored))
            return false;
    }

    return true;
}

SettingsFileCheck checkSettingsFile (const juce::File& file, const NoReplaceMoveCalls& calls)
{
    SettingsFileCheck result;

    if (file == juce::File())
        return result;

    const auto presence = presenceOf (file);

    if (presence == Presence::absent)
        return result;

    juce::String text;

    if (presence == Presence::regularFile && readSettingsText (file, text) && isSoundSettingsText (text))
        return result;

    const auto quotedName = "\"" + file.getFileName() + "\"";
    result.setAside = setAside (file, calls);

    if (result.setAside != juce::File())
    {
        result.message = "The settings file " + quotedName + " was damaged; it was set aside as \"" + result.setAside.getFileName()
                + "\" and default settings are used.";
        return result;
    }

    result.usable = false;
    result.message = "The settings file " + quotedName + " is damaged and could not be set aside; default settings are used and not saved.";
    return result;
}
} // namespace vortisane
