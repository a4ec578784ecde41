/*
 * Passes the transport and range controls on to the processor, translating box ids and percent
 * values into milliseconds and fractions on the way. Cancelling, clearing, a play request without
 * a device and a refused range also write to the status line. Several static helpers work in the
 * other direction and find the box item or pause state that fits the processor's values.
 */
#include "editor/transport/TransportActions.h"

#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

#include <cmath>

TransportActions::TransportActions (VortisaneAudioProcessor& p, EditorFeedback& f, std::function<void()> rangeAccepted)
    : processor (p), feedback (f), onRangeAccepted (std::move (rangeAccepted))
{
}

void TransportActions::clearOrCancelLoad()
{
    const auto state = processor.getSourcePreparationStatus().state;

    // This relies on the enum declaring the cancellable states in one run from reading to
    // publishing; a state inserted between them becomes cancellable too.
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

int TransportActions::fadeIdForMilliseconds (float milliseconds)
{
    int nearest = 1;

    // The strict comparison keeps the lower id on a tie: 16 ms is 4 ms away from both 12 and 20,
    // so id 2 stays.
    for (int id = 2; id <= 4; ++id)
        if (std::abs (fadeMillisecondsForId (id) - milliseconds) < std::abs (fadeMillisecondsForId (nearest) - milliseconds))
            nearest = id;

    return nearest;
}

int TransportActions::captureLengthIdForBars (int bars)
{
    int nearest = 1;

    // Id n stands for 1 << (n - 1) bars. 3 bars lies midway between 2 and 4 and stays at id 2.
    for (int id = 2; id <= 5; ++id)
        if (std::abs ((1 << (id - 1)) - bars) < std::abs ((1 << (nearest - 1)) - bars))
            nearest = id;

    return nearest;
}

bool TransportActions::isPausedAwayFromRangeStart (bool pausedByPosition, double positionFraction, double rangeStartFraction, int frames)
{
    if (! pausedByPosition || frames <= 0)
        return pausedByPosition;

    // The player puts a rewind at start x (frames - 1) and the end of a one-shot at the range's first
    // frame; within that rounding the position is the range start.
    const auto positionFrame = positionFraction * (double) frames;
    // With 1000 frames and a start of 0.5 this is 499.5: position 0.5 (frame 500) counts as
    // rewound, 0.502 (frame 502) as paused.
    const auto rangeStartFrame = rangeStartFraction * (double) (frames - 1);
    return std::abs (positionFrame - rangeStartFrame) >= 1.5;
}

void TransportActions::fadeChosen (int itemId)
{
    processor.setPlaybackFadeMs (fadeMillisecondsForId (itemId));
}

double TransportActions::rangeEndFromSlider (const juce::Slider& slider, double heldFraction)
{
    // The slider rounds what the timer gives it exactly as this does.
    const juce::NormalisableRange<double> steps (slider.getMinimum(), slider.getMaximum(), slider.getInterval());

    // With a step of 0.1, a held 0.33337 shows as 33.3 and comes back unrounded; once the slider
    // stands at 33.4 the result is 0.334.
    if (std::isfinite (heldFraction) && steps.snapToLegalValue (heldFraction * 100.0) == slider.getValue())
        return heldFraction;

    return slider.getValue() * 0.01;
}

bool TransportActions::isSliderInUserHands (const juce::Slider& slider)
{
    // Focus within the slider but not on the slider itself means that its text box has it.
    return slider.isMouseButtonDown (true) || (slider.hasKeyboardFocus (true) && ! slider.hasKeyboardFocus (false));
}

bool TransportActions::rangeChanged (double start, double end, bool loop, bool snap)
{
    juce::String error;

    if (! processor.setSourceRange (start, end, loop, snap, error))
    {
        feedback.setStatusMessage (error, 105);
        return false;
    }

    // Calling an empty std::function throws, so a missing callback is skipped.
    if (onRangeAccepted != nullptr)
        onRangeAccepted();

    return true;
}

void TransportActions::seek (double percent)
{
    processor.seekSource (percent / 100.0);
}
