#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

// The social package choices (aspect, duration, background, each 0..2) and the video's artist text
// with its effected-only flag, as the host state and project files keep them. A change that alters
// a stored value calls the change callback (the processor's dirty marking).
//
// Threads: the setters run on the message thread (editor, host-state restore, project publication);
// the getters on any non-audio thread. The choices are atomics; the artist text and flag change
// only together under the mutex.
class SocialVideoSettings
{
public:
    static constexpr int maximumArtistCharacters = 80;

    explicit SocialVideoSettings (std::function<void()> onChange) : changed (std::move (onChange)) {}

    std::array<int, 3> getSocialExportSettings() const noexcept;
    void setSocialExportSettings (int aspect, int duration, int background);

    // Stores the whole-length duration without calling the change callback. The editor falls back to
    // it by itself whenever the selected source is too short for the chosen duration; that follows
    // from the source and the saved choice alone, so it is no unsaved change of the user's.
    void fallBackToFullDuration() noexcept { duration.store (2); }

    std::pair<juce::String, bool> getVideoArtist() const;
    void setVideoArtist (juce::String artist, bool effectedOnly);

    // Control characters (CR, LF and TAB among them), surrogate code points and the non-characters
    // U+FFFE and U+FFFF as spaces, then the first 80 characters. The text goes into XML project
    // files and host states, and XML has no way to hold those characters: written out, they made a
    // file that no XML reader but JUCE's accepts.
    static juce::String cleanArtist (const juce::String& artist);

private:
    std::function<void()> changed;
    std::atomic<int> aspect { 0 }, duration { 0 }, background { 0 };

    mutable std::mutex videoMutex;
    juce::String artistText;       // guarded by videoMutex
    bool effectedOnlyFlag = false; // guarded by videoMutex
};
