#include "app/reports/JsonReport.h"

#include "core/AtomicFile.h"
#include "core/GuardedJson.h"

namespace vortisane
{
juce::String toJsonLine (const juce::DynamicObject& report)
{
    // DynamicObject is reference counted, so the var needs an owned copy rather than the caller's object.
    juce::DynamicObject::Ptr copy (new juce::DynamicObject (report));
    return toStrictJson (juce::var (copy.get()), true);
}

bool writeJsonReport (const juce::DynamicObject& report, const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return false;

    const auto folder = target.getParentDirectory();

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
            return false;

    return writeTextFileContentAtomically (target, toJsonLine (report));
}
} // namespace vortisane
