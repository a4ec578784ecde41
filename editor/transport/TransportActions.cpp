#include "editor/transport/TransportActions.h"

#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

TransportActions::TransportActions (VortisaneAudioProcessor& p, EditorFeedback& f, std::function<void()> rangeAccepted)
    : processor (p), feedback (f), onRangeAccepted (std::move (rangeAccepted))
{
}

void TransportActions::clearOrCancelLoad()
{
    const auto state = processor.getSourcePreparationStatus().state;

    if (state >= (int) SourcePreparationState::reading && state <= (int) SourcePreparationState::publishing)
    {
        processor.cancelSourcePreparation();
        feedback.setStatusMessage ("SOURCE LOAD CANCELLED / CURRENT AUDIO PRESERVED", 105);
        return;
    }

    processor.clearSource();
    feedback.setStatusMessage ("AUDIO CLEARED / DROP OR LOAD A NEW SAMPLE", 105);
}

void TransportActions::play()
{
    // The status line already says that no device runs and where to choose one.
    if (! processor.isAudioDeviceRunning())
    {
        feedback.setStatusMessage ("PLAY NEEDS A RUNNING AUDIO DEVICE", 105);
        return;
    }

    processor.play();
}

void TransportActions::pause()
{
    processor.pause();
}

void TransportActions::stop()
{
    processor.stop();
}

float TransportActions::fadeMillisecondsForId (int itemId)
{
    static constexpr float fades[] = { 5.0f, 12.0f, 20.0f, 30.0f };
    return fades[juce::jlimit (1, 4, itemId) - 1];
}

void TransportActions::fadeChosen (int itemId)
{
    processor.setPlaybackFadeMs (fadeMillisecondsForId (itemId));
}

bool TransportActions::rangeChanged (double inPercent, double outPercent, bool loop, bool snap)
{
    juce::String error;

    if (! processor.setSourceRange (inPercent * 0.01, outPercent * 0.01, loop, snap, error))
    {
        feedback.setStatusMessage (error, 105);
        return false;
    }

    if (onRangeAccepted != nullptr)
        onRangeAccepted();

    return true;
}

void TransportActions::seek (double percent)
{
    processor.seekSource (percent / 100.0);
}
