#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The folders the editor's file dialogs last used, one full path per key, kept in a small properties
// file of the editor's own (~/.config/Zemk/Vortisane.settings on Linux) that the standalone program
// and every plug-in instance share. When the user folders cannot be determined there is no file and
// every key reads as absent. Message thread only: constructor, both operations and destructor.
class EditorSettings
{
public:
    // Opens the file in the user's application-data folder.
    EditorSettings (const juce::String& applicationName, const juce::File& fallbackFolder);
    // Opens the given file (tests, or a caller that knows better).
    EditorSettings (const juce::File& file, const juce::String& applicationName, const juce::File& fallbackFolder);

    // The stored folder of the key when it still exists; else preferredFolder when it exists; else the
    // fallback folder, existing or not. Reads the file and the disk each time; creates nothing.
    juce::File rememberedFolder (const juce::String& key, const juce::File& preferredFolder = {}) const;

    // Stores chosen (or, for a file, its parent folder) under key into what the file holds now and
    // saves at once. A folder that does not exist, or the value already stored, writes nothing.
    void rememberFolder (const juce::String& key, const juce::File& chosen);

    // Where the values are kept; an empty File when there is no file.
    juce::File getFile() const;

    // The sentence said when the file was damaged and set aside (or could not be, in which case there
    // is no file and nothing is saved); empty when it opened normally.
    juce::String getLoadMessage() const;

    static juce::PropertiesFile::Options editorSettingsOptions (const juce::String& applicationName);
    // applicationData/Zemk/<name>.settings, or an empty File when the user folders are unknown.
    static juce::File defaultSettingsFile (const juce::String& applicationName);

private:
    // Takes over what the file holds now: the program and the plug-in windows store into it too, and
    // a save writes every value this store holds. A file damaged meanwhile is set aside first, as at
    // opening; its values are not taken.
    void takeStoredValues() const;

    juce::File fallbackFolder;
    juce::String loadMessage;
    std::unique_ptr<juce::PropertiesFile> settingsFile;

    JUCE_DECLARE_NON_COPYABLE (EditorSettings)
};
