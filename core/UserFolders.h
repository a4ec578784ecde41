#pragma once

#include <juce_core/juce_core.h>

// Where Vortisane keeps its files for the current user. On Linux the application-data folder is
// ~/.config and the documents folder is the XDG documents folder (~/Documents by default).
//
// A folder that cannot be determined (no HOME, or a lookup that lands on the filesystem root) is
// returned as an empty juce::File, and callers treat the files inside it as unavailable: the program
// never builds its paths on an empty base, which on Linux would mean writing under "/".
namespace vortisane::UserFolders
{
juce::File applicationData();
juce::File documents();

// applicationData()/Zemk/<fileName>: the company folder's settings files, or an empty File.
juce::File companySettingsFile (const juce::String& fileName);

// applicationData()/Zemk/Vortisane, or an empty File.
juce::File productData();

// documents()/Zemk/Vortisane/Presets, or an empty File.
juce::File presets();

// True when a folder (or a file inside one) came from a successful lookup.
bool isUsable (const juce::File& location);
} // namespace vortisane::UserFolders
