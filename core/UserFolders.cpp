/*
 * Builds the per-user paths by appending fixed names to a JUCE special location; a lookup that
 * fails isUsable becomes an empty File, which each later step passes on.
 */
#include "core/UserFolders.h"

namespace vortisane::UserFolders
{
namespace
{
juce::File lookUp (juce::File::SpecialLocationType type)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // On Linux JUCE derives the other locations from the home folder, so without a usable home
    // their answers are not used.
    if (! isUsable (home))
        return {};

    const auto location = juce::File::getSpecialLocation (type);
    return isUsable (location) ? location : juce::File {};
}

juce::File productFolderIn (const juce::File& base)
{
    return isUsable (base) ? base.getChildFile ("Zemk").getChildFile ("Vortisane") : juce::File {};
}
} // namespace

bool isUsable (const juce::File& location)
{
    const auto path = location.getFullPathName();
    // The parent comparison rejects a filesystem root: the parent of "/" is "/" again, while
    // "/home/a" gives "/home" and passes.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && location.getParentDirectory() != location;
}

juce::File applicationData()
{
    return lookUp (juce::File::userApplicationDataDirectory);
}

juce::File documents()
{
    return lookUp (juce::File::userDocumentsDirectory);
}

juce::File companySettingsFile (const juce::String& fileName)
{
    const auto base = applicationData();
    return isUsable (base) ? base.getChildFile ("Zemk").getChildFile (fileName) : juce::File {};
}

juce::File productData()
{
    return productFolderIn (applicationData());
}

juce::File presets()
{
    const auto folder = productFolderIn (documents());
    return isUsable (folder) ? folder.getChildFile ("Presets") : juce::File {};
}
} // namespace vortisane::UserFolders
