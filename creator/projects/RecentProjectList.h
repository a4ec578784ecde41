#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

// The recent projects of one processor (newest first, at most ten, one entry per path) and the
// project the user last saved or opened. Read from its file at construction; every change is merged
// into what the file holds at that moment (other instances write it too) and written back at once,
// after the lock is released; a failed write is not reported.
//
// Threads: changed on the message thread; the getters may be called from any non-audio thread.
class RecentProjectList
{
public:
    // An empty file keeps the list in memory only.
    explicit RecentProjectList (juce::File storageFile);

    // Puts path first, makes it the current project and writes the file.
    void add (const juce::String& path);

    // Sets the current project without touching the list (an opened autosave names its origin).
    void setCurrentProjectPath (const juce::String& path);

    juce::StringArray getPaths() const;
    juce::String getCurrentProjectPath() const;

private:
    const juce::File file;
    mutable std::mutex mutex;
    juce::StringArray paths;  // guarded by mutex
    juce::String currentPath; // guarded by mutex
};
