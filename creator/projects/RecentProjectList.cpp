#include "creator/projects/RecentProjectList.h"

#include "creator/projects/RecentProjectsFile.h"

RecentProjectList::RecentProjectList (juce::File storageFile) : file (std::move (storageFile))
{
    paths = readRecentProjects (file);
}

void RecentProjectList::add (const juce::String& path)
{
    juce::StringArray copy;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // One entry per file: paths name the same file here only when they are equal, letter case included.
        paths.removeString (path, false);
        paths.insert (0, path);

        while (paths.size() > vortisane::recentprojects::maximumEntries)
            paths.remove (paths.size() - 1);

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
