#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// How a presets folder, its "Quarantine" subfolder and the index file look, taken with a few
// file-system queries and no folder listing: a file added, removed or renamed, or an index rewritten,
// changes it. Changes inside an existing file do not. Any thread.
struct PresetFolderStamp
{
    // Nanoseconds from the file clock's epoch, or missing for a file or folder that is not there.
    static constexpr juce::int64 missing = std::numeric_limits<juce::int64>::min();

    juce::int64 folderTime = 0, quarantineTime = 0, indexTime = 0, indexSize = 0;

    static PresetFolderStamp of (const juce::File& presetsFolder, const juce::File& indexFile);

    bool operator== (const PresetFolderStamp& other) const noexcept
    {
        return folderTime == other.folderTime && quarantineTime == other.quarantineTime && indexTime == other.indexTime
               && indexSize == other.indexSize;
    }

    // Whether the folder and its quarantine look the same (the index aside).
    bool sameFolders (const PresetFolderStamp& other) const noexcept
    {
        return folderTime == other.folderTime && quarantineTime == other.quarantineTime;
    }
};
