#include "editor/project/ProjectFileNames.h"

#include "core/LiteralFileNames.h"

namespace projectfiles
{
juce::File withProjectExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (projectExtension))
        return chosen;

    // What follows the last dot gives way to the extension, unless that names a file that is already
    // there: "Take.2" would then be written over "Take.vortisaneproject", another project the user
    // never named, without a word, and the extension is added instead.
    const auto replaced = vortisane::withExtensionReplaced (chosen, projectExtension);

    if (chosen.getFileExtension().isNotEmpty() && replaced.exists())
        return vortisane::siblingFileNamed (chosen, chosen.getFileName() + projectExtension);

    return replaced;
}

juce::File withPresetExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().isNotEmpty())
        return chosen;

    return vortisane::withExtensionReplaced (chosen, presetExtension);
}

juce::File projectSaveProposal (const juce::String& currentProjectPath, const juce::File& startFolder)
{
    if (currentProjectPath.isNotEmpty() && juce::File::isAbsolutePath (currentProjectPath))
        return juce::File (currentProjectPath);

    return startFolder.getNonexistentChildFile ("Vortisane Project", projectExtension, false);
}

int recentProjectIndex (int itemId, int pathCount)
{
    const auto index = itemId - 1;
    return index >= 0 && index < pathCount ? index : -1;
}
} // namespace projectfiles
