#include "editor/project/ProjectFileNames.h"

#include "core/LiteralFileNames.h"

namespace projectfiles
{
juce::File withProjectExtension (const juce::File& chosen)
{
    if (chosen.getFileExtension().equalsIgnoreCase (projectExtension))
        return chosen;

    return vortisane::withExtensionReplaced (chosen, projectExtension);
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
