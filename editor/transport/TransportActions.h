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

    // IN and OUT in percent of the source. False (with the processor's sentence on the status line)
    // when the processor refused the range; the controls are not moved back here, the timer does that.
    bool rangeChanged (double inPercent, double outPercent, bool loop, bool snap);

    // The timeline's value, in percent of the source.
    void seek (double percent);

private:
    VortisaneAudioProcessor& processor;
    EditorFeedback& feedback;
    std::function<void()> onRangeAccepted;
};
