#include "core/LiteralFileNames.h"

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
    auto candidate = childFileNamed (folder, prefix + suffix);
    const auto separator = juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? juce::String ("_") : juce::String();

    for (int number = 2; candidate.exists(); ++number)
        candidate = childFileNamed (folder, prefix + separator + juce::String (number) + suffix);

    return candidate;
}
} // namespace vortisane
