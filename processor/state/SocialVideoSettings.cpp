/*
 * Stores the social video export choices in atomics and the artist text with its flag under a
 * mutex. Both setters normalise their input first and call changed only when a stored value really
 * differs.
 */
#include "processor/state/SocialVideoSettings.h"

#include "core/GuardedXml.h"

std::array<int, 3> SocialVideoSettings::getSocialExportSettings() const noexcept
{
    return { aspect.load(), duration.load(), background.load() };
}

void SocialVideoSettings::setSocialExportSettings (int newAspect, int newDuration, int newBackground)
{
    bool anyChanged = false;

    // Every slot is exchanged, since |= does not short-circuit. Values are clamped to 0..2, so 5
    // is stored as 2, and passing 5 again reports no change.
    for (auto [slot, value] :
         { std::pair { &aspect, newAspect }, std::pair { &duration, newDuration }, std::pair { &background, newBackground } })
        anyChanged |= slot->exchange (juce::jlimit (0, 2, value)) != juce::jlimit (0, 2, value);

    if (anyChanged && changed)
        changed();
}

std::pair<juce::String, bool> SocialVideoSettings::getVideoArtist() const
{
    const std::lock_guard<std::mutex> lock (videoMutex);
    return { artistText, effectedOnlyFlag };
}

juce::String SocialVideoSettings::cleanArtist (const juce::String& artist)
{
    return vortisane::replaceCharactersXmlCannotHold (artist).substring (0, maximumArtistCharacters);
}

void SocialVideoSettings::setVideoArtist (juce::String artist, bool effectedOnly)
{
    artist = cleanArtist (artist);
    bool anyChanged = false;
    {
        const std::lock_guard<std::mutex> lock (videoMutex);
        anyChanged = artist != artistText || effectedOnly != effectedOnlyFlag;
        artistText = std::move (artist);
        effectedOnlyFlag = effectedOnly;
    }

    // Called after the mutex is released, so the callback may call getVideoArtist without
    // deadlock.
    if (anyChanged && changed)
        changed();
}
