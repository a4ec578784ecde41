#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class EditorFeedback;
class VortisaneAudioProcessor;

// What the transport and range controls of the standalone program do: CLEAR AUDIO / CANCEL LOAD,
// PLAY, PAUSE, STOP, the fade box, the shared source-range action and the seek. The processor owns
// source, range and transport; the editor's timer shows them on the controls, so nothing is kept
// here. Message thread only (control actions).
class TransportActions
{
public:
    // onRangeAccepted runs after the processor took a new range (the moments offered depend on it).
    TransportActions (VortisaneAudioProcessor& processor, EditorFeedback& feedback, std::function<void()> onRangeAccepted);

    // Cancels a preparation that is reading, decoding or publishing, keeping the current source;
    // otherwise unloads the source.
    void clearOrCancelLoad();

    void play();
    void pause();
    void stop();

    // The fade box's item id; ids outside 1..4 count as the nearest end.
    void fadeChosen (int itemId);
    static float fadeMillisecondsForId (int itemId);
    // The fade box's item for a crossfade time: the nearest of 5, 12, 20 and 30 ms.
    static int fadeIdForMilliseconds (float milliseconds);

    // The capture-length box's item id for a number of bars: the nearest power of two, 1 to 16.
    static int captureLengthIdForBars (int bars);

    // Paused means stopped away from the start of the range: STOP rewinds to the range start (and a
    // one-shot ends there), which is no pause even where the range starts later than the source.
    // pausedByPosition is the processor's flag (stopped with the position above 0); frames is the
    // loaded source's length.
    static bool isPausedAwayFromRangeStart (bool pausedByPosition, double positionFraction, double rangeStartFraction, int frames);

    // IN and OUT as fractions of the source. False (with the processor's sentence on the status line)
    // when the processor refused the range; the controls are not moved back here, the timer does that.
    bool rangeChanged (double start, double end, bool loop, bool snap);

    // The fraction a range slider stands for: heldFraction while the slider still shows it (rounded to
    // the slider's step), otherwise the slider's own value. Only the end the user moved takes the step.
    static double rangeEndFromSlider (const juce::Slider& slider, double heldFraction);

    // True while the user drags the slider or types into its text box: the timer leaves it alone then.
    // Holding the keyboard focus alone does not count.
    static bool isSliderInUserHands (const juce::Slider& slider);

    // The timeline's value, in percent of the source.
    void seek (double percent);

private:
    VortisaneAudioProcessor& processor;
    EditorFeedback& feedback;
    std::function<void()> onRangeAccepted;
};
