#include "editor/settings/EditorSettings.h"

#include "core/SettingsFileGuard.h"
#include "core/UserFolders.h"

namespace
{
bool isExistingFolder (const juce::File& f)
{
    return f != juce::File() && f.isDirectory();
}

// juce::File needs an absolute path; a value copied from another system (a Windows path here) or
// edited by hand is treated as if the key were absent.
juce::File folderFromStoredText (const juce::String& text)
{
    if (text.isEmpty() || ! juce::File::isAbsolutePath (text))
        return {};

    return juce::File (text);
}
} // namespace

juce::PropertiesFile::Options EditorSettings::editorSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "settings";
    options.folderName = "Zemk";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 250;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File EditorSettings::defaultSettingsFile (const juce::String& applicationName)
{
    // JUCE's own Linux location would be ~/Zemk; the editor's file lives beside the program's other
    // files in the application-data folder instead.
    return vortisane::UserFolders::companySettingsFile (applicationName + ".settings");
}

EditorSettings::EditorSettings (const juce::String& applicationName, const juce::File& fallback)
    : EditorSettings (defaultSettingsFile (applicationName), applicationName, fallback)
{
}

EditorSettings::EditorSettings (const juce::File& file, const juce::String& applicationName, const juce::File& fallback)
    : fallbackFolder (fallback)
{
    if (file == juce::File())
        return;

    // JUCE's reader is not guarded: a damaged file is moved aside before it gets to see it.
    const auto check = vortisane::checkSettingsFile (file);
    loadMessage = check.message;

    if (loadMessage.isNotEmpty())
        juce::Logger::writeToLog ("Vortisane: " + loadMessage);

    if (check.usable)
        settingsFile = std::make_unique<juce::PropertiesFile> (file, editorSettingsOptions (applicationName));
}

juce::String EditorSettings::getLoadMessage() const
{
    return loadMessage;
}

juce::File EditorSettings::getFile() const
{
    return settingsFile != nullptr ? settingsFile->getFile() : juce::File();
}

void EditorSettings::takeStoredValues() const
{
    // A folder this store could not write yet (a profile that cannot be written, a full disk) is
    // kept in its memory: reading the file again would put the older value back over it.
    if (settingsFile == nullptr || settingsFile->needsToBeSaved() || ! settingsFile->getFile().existsAsFile())
        return;

    const auto check = vortisane::checkSettingsFile (settingsFile->getFile());

    if (check.usable && check.setAside == juce::File())
        settingsFile->reload();
}

juce::File EditorSettings::rememberedFolder (const juce::String& key, const juce::File& preferredFolder) const
{
    takeStoredValues();
    const auto stored = settingsFile != nullptr ? folderFromStoredText (settingsFile->getValue (key)) : juce::File();
    const auto fallback = isExistingFolder (preferredFolder) ? preferredFolder : fallbackFolder;
    return isExistingFolder (stored) ? stored : fallback;
}

void EditorSettings::rememberFolder (const juce::String& key, const juce::File& chosen)
{
    if (settingsFile == nullptr || chosen == juce::File())
        return;

    const auto folder = isExistingFolder (chosen) ? chosen : chosen.getParentDirectory();
    if (! isExistingFolder (folder))
        return;

    takeStoredValues();
    const auto path = folder.getFullPathName();
    if (settingsFile->getValue (key) == path)
        return;

    settingsFile->setValue (key, path);
    settingsFile->saveIfNeeded();
}
