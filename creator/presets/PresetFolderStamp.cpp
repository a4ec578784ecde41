#include "creator/presets/PresetFolderStamp.h"

#include <chrono>
#include <filesystem>

namespace
{
// Nanoseconds from the file clock's epoch (which may lie ahead: the count can be negative), or
// missing: a second change within the same millisecond still shows.
juce::int64 modifiedTime (const juce::File& file)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time (std::filesystem::path (file.getFullPathName().toStdString()), error);

    if (error)
        return PresetFolderStamp::missing;

    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (time.time_since_epoch()).count();
}
} // namespace

PresetFolderStamp PresetFolderStamp::of (const juce::File& presetsFolder, const juce::File& indexFile)
{
    PresetFolderStamp s;
    s.folderTime = modifiedTime (presetsFolder);
    s.quarantineTime = modifiedTime (presetsFolder.getChildFile ("Quarantine"));
    s.indexTime = modifiedTime (indexFile);
    s.indexSize = indexFile.existsAsFile() ? indexFile.getSize() : -1;
    return s;
}
