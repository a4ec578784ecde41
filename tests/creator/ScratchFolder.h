#pragma once

#include <juce_core/juce_core.h>

namespace vortisane::testing
{
// A private, empty folder for one test, removed afterwards. listing() shows every file and folder
// below it (hidden ones included), so a test can prove that an operation created or left nothing.
class ScratchFolder
{
public:
    ScratchFolder() : folder (juce::File::createTempFile ("vortisane-scratch")) { folder.createDirectory(); }

    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& root() const noexcept { return folder; }
    juce::File child (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    // Relative paths in sorted order, folders with a trailing "/", joined by ", ".
    juce::String listing() const
    {
        juce::StringArray paths;

        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            paths.add (entry.getRelativePathFrom (folder) + (entry.isDirectory() ? "/" : ""));

        paths.sort (false);
        return paths.joinIntoString (", ");
    }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};
} // namespace vortisane::testing
