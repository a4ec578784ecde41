/*
 * Reads and writes the short list of recent project paths as XML. Reading gives an empty list for
 * a file it cannot use, while writing reports failure with a sentence. Both keep to the same entry
 * limit and the same path encoding, so a written list reads back in its order.
 */
#include "creator/projects/RecentProjectsFile.h"

#include "core/AtomicFile.h"
#include "core/GuardedXml.h"
#include "core/StoredPathText.h"
#include "core/UserFolders.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
const juce::Identifier rootType { "VORTISANE_RECENT_PROJECTS" };
const juce::Identifier entryType { "PROJECT" };
const juce::Identifier pathProperty { "path" };

// The list is a handful of paths; a file far larger than that is not ours.
constexpr int64_t maximumFileBytes = 1 << 20;
} // namespace

juce::File recentProjectsFile()
{
    // Without a usable folder the empty File is passed on: readRecentProjects then gives an empty
    // list and writeRecentProjectsFile fails.
    const auto folder = vortisane::UserFolders::productData();
    return vortisane::UserFolders::isUsable (folder) ? folder.getChildFile ("RecentProjects.xml") : juce::File();
}

juce::StringArray readRecentProjects (const juce::File& file)
{
    juce::StringArray paths;

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile() || file.getSize() > maximumFileBytes)
        return paths;

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || ! vortisane::isWellFormedUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return paths;

    const auto size = bytes.getSize();
    // Four zero bytes are added behind the text so the string conversion meets a terminator inside
    // the block. The size taken before is still the one passed on, and the file limit keeps it
    // within int.
    bytes.setSize (size + 4, true);
    const auto xml = vortisane::parseGuardedXml (juce::String::createStringFromData (bytes.getData(), (int) size));

    if (xml == nullptr)
        return paths;

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.hasType (rootType))
        return paths;

    for (const auto& child : tree)
    {
        // Counts accepted paths, not children: with twelve entries of which two are repeats, all
        // ten distinct ones are kept.
        if (paths.size() >= vortisane::recentprojects::maximumEntries)
            break;

        const auto path = vortisane::pathFromStoredText (child.getProperty (pathProperty).toString());

        if (path.isNotEmpty() && ! vortisane::holdsPath (paths, path))
            paths.add (path);
    }

    return paths;
}

bool writeRecentProjectsFile (const juce::File& file, const juce::StringArray& paths, juce::String& error)
{
    juce::ValueTree tree (rootType);

    for (int i = 0; i < juce::jmin (paths.size(), vortisane::recentprojects::maximumEntries); ++i)
    {
        juce::ValueTree entry (entryType);
        entry.setProperty (pathProperty, vortisane::storedPathText (paths[i]), nullptr);
        tree.appendChild (entry, nullptr);
    }

    error.clear();
    const auto folder = file.getParentDirectory();

    // An empty File is caught here, before anything is created or written.
    if (file.getFullPathName().isEmpty() || (! folder.isDirectory() && folder.createDirectory().failed()))
    {
        error = "Could not create the Recent Projects folder.";
        return false;
    }

    const auto xml = tree.createXml();

    if (xml == nullptr || ! vortisane::writeTextFileContentAtomically (file, xml->toString()))
    {
        error = "Could not persist Recent Projects.";
        return false;
    }

    return true;
}
