#include "core/LiteralFileNames.h"

#include "core/AtomicFile.h"

namespace vortisane
{
juce::File childFileNamed (const juce::File& folder, const juce::String& name)
{
    return juce::File (juce::File::addTrailingSeparator (folder.getFullPathName()) + name);
}

juce::File siblingFileNamed (const juce::File& file, const juce::String& name)
{
    return childFileNamed (file.getParentDirectory(), name);
}

juce::File withExtensionReplaced (const juce::File& file, const juce::String& extension)
{
    return siblingFileNamed (file, file.getFileNameWithoutExtension() + extension);
}

juce::File nonexistentChildFileNamed (const juce::File& folder, const juce::String& prefix, const juce::String& suffix)
{
    // A name that already takes all the bytes a file name may have leaves no room for a number: the
    // prefix gives way (at a character boundary) so that every candidate is a name the file system
    // accepts. Otherwise each one would be refused, and the file could never be moved aside.
    const auto numbered = [&prefix, &suffix] (int number)
    {
        const auto tail = juce::String (number) + suffix;
        const auto name = fitFileName (prefix, tail);
        const auto stem = name.dropLastCharacters (tail.length());

        return juce::CharacterFunctions::isDigit (stem.getLastCharacter()) ? fitFileName (stem, "_" + tail) : name;
    };

    auto candidate = childFileNamed (folder, fitFileName (prefix, suffix));

    for (int number = 2; candidate.exists(); ++number)
        candidate = childFileNamed (folder, numbered (number));

    return candidate;
}
} // namespace vortisane
