#include "creator/projects/RecentProjectList.h"

#include "core/StoredPathText.h"
#include "creator/projects/RecentProjectsFile.h"

RecentProjectList::RecentProjectList (juce::File storageFile) : file (std::move (storageFile))
{
    paths = readRecentProjects (file);
}

void RecentProjectList::add (const juce::String& path)
{
    // Other instances and processes write the same file: what it holds now comes first, so their
    // additions are kept, then whatever this list knows that the file lost.
    const auto stored = file == juce::File() ? juce::StringArray() : readRecentProjects (file);

    juce::StringArray copy;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        juce::StringArray merged;
        merged.add (path);

        // One entry per file: paths name the same file here only when their bytes are equal.
        for (const juce::StringArray* list : { &stored, static_cast<const juce::StringArray*> (&paths) })
            for (const auto& known : *list)
                if (merged.size() < vortisane::recentprojects::maximumEntries && ! vortisane::holdsPath (merged, known))
                    merged.add (known);

        paths = merged;
        currentPath = path;
        copy = paths;
    }

    if (file == juce::File())
        return;

    juce::String ignored;
    writeRecentProjectsFile (file, copy, ignored);
}

void RecentProjectList::setCurrentProjectPath (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (mutex);
    currentPath = path;
}

juce::StringArray RecentProjectList::getPaths() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return paths;
}

juce::String RecentProjectList::getCurrentProjectPath() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return currentPath;
}
