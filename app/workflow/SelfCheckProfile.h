#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

namespace vortisane
{
// A private, empty user profile for the release self-check, so that the run leaves the profile of
// the user who starts it as it found it: its settings, saved state, recent projects, presets,
// favourites and recovery generations are neither read nor written. The self-check's report and
// artifacts lie beside the report file, outside the profile.
//
// enter() makes a folder of its own (mode 0700) in the temporary folder and points HOME and the XDG
// configuration and data folders at it, so that every later lookup of the program's folders lands
// there. Only what the run needs to reach the user's audio device is copied in: the user's ALSA
// configuration, and (seedAudioSetup) the saved audio setup without anything else of the settings
// file. The destructor puts the variables back exactly (unset ones become unset again) and removes
// the folder.
//
// The variables are process-wide: enter() runs before anything looks up a folder or starts a thread
// of the program (the application's constructor), and the object lives until the application ends.
// Message thread only.
class SelfCheckProfile
{
public:
    // nullptr when no private folder could be made; the caller then refuses to run the self-check.
    static std::unique_ptr<SelfCheckProfile> enter();

    ~SelfCheckProfile();

    // The private home folder.
    const juce::File& getHome() const noexcept { return home; }

    // Writes the audio setup of userSettingsFile (the real profile's standalone settings, only read) as
    // privateSettingsFile, which must lie in the private folder. False when there is nothing to copy
    // or the copy cannot be written; the run then uses the default device.
    bool seedAudioSetup (const juce::File& userSettingsFile, const juce::File& privateSettingsFile) const;

    SelfCheckProfile (const SelfCheckProfile&) = delete;
    SelfCheckProfile& operator= (const SelfCheckProfile&) = delete;

private:
    struct SavedVariable
    {
        std::string name;
        bool wasSet = false;
        std::string value;
    };

    explicit SelfCheckProfile (juce::File privateHome);
    void point (const char* name, const juce::File& folder);
    void copyAlsaConfiguration (const juce::File& userHome, const juce::File& userConfig) const;

    const juce::File home;
    std::vector<SavedVariable> saved;
};

// The "audioSetup" value of a standalone settings file, as a settings file holding only that value
// (empty when the file is missing, not a regular file, larger than a settings file gets, damaged or
// has none).
juce::String extractAudioSetupSettings (const juce::File& settingsFile);
} // namespace vortisane
