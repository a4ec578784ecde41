#pragma once

#include "processor/source/SamplePublication.h"
#include "processor/source/SourcePlayer.h"
#include "processor/source/SourcePreparation.h"
#include "processor/source/SourceRange.h"

#include <functional>

// Everything the program holds of its source: the published sample, the range over it, the player
// that renders it and the background preparation that brings new ones. The range and the player
// read the published sample; a new sample or a new range is reported through the one callback given
// at construction.
//
// Threads: each part keeps the threads its class documents (the player renders on the audio thread,
// the preparation's jobs publish from their own threads, everything else runs on the message thread).
// The change callback runs wherever the change happens: the message thread or a preparation job's.
class SourceDeck
{
public:
    SourceDeck (SourcePreparation::Publishers publishers, std::function<void()> onNewSourceOrRange);

    SamplePublication& getPublication() noexcept { return publication; }
    const SamplePublication& getPublication() const noexcept { return publication; }
    SourceRange& getRange() noexcept { return range; }
    const SourceRange& getRange() const noexcept { return range; }
    SourcePlayer& getPlayer() noexcept { return player; }
    const SourcePlayer& getPlayer() const noexcept { return player; }
    SourcePreparation& getPreparation() noexcept { return preparation; }
    const SourcePreparation& getPreparation() const noexcept { return preparation; }

private:
    SamplePublication publication;
    SourceRange range { publication };
    SourcePlayer player { publication, range };
    SourcePreparation preparation;

    JUCE_DECLARE_NON_COPYABLE (SourceDeck)
};
