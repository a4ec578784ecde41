#include "app/workflow/PartialOutputScan.h"

#include "core/AtomicFile.h"

namespace vortisane
{
bool isPartialOutputName (const juce::String& name)
{
    return name.containsIgnoreCase (".partial") || name.endsWithIgnoreCase (".tmp") || isTemporaryFileName (name);
}

bool holdsNoPartialOutput (const juce::File& folder)
{
    // Without ignoreHiddenFiles the iterator lists dot-files too; temporary names often start with a dot.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        if (isPartialOutputName (entry.getFile().getFileName()))
            return false;

    return true;
}
} // namespace vortisane
