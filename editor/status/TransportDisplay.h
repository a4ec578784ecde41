#pragma once

#include <juce_graphics/juce_graphics.h>

// What the transport buttons and the status line show for one state of the processor. Pure: the
// editor's timer gathers the inputs and applies the result on the message thread.

struct StandaloneTransportInputs
{
    bool hasSample = false;
    bool playing = false;
    bool paused = false;
    bool capturing = false;
    bool captureReady = false;
    bool loading = false;
    bool exporting = false;
    float captureProgress = 0.0f; // captured / capture length, 0..1
    juce::String sampleName;
    double rangeStart = 0.0, rangeEnd = 1.0; // fractions of the source
    bool loop = true;
    bool audioDeviceRunning = true; // false: nothing plays or records, whatever the player says
};

// The status line while the standalone program has no running audio device.
inline constexpr const char* noAudioDeviceText = "NO AUDIO DEVICE IS RUNNING / CHOOSE ONE WITH OPTIONS";

struct ButtonDisplay
{
    bool enabled = false;
    juce::String caption;
};

struct TransportDisplay
{
    ButtonDisplay play, pause, stop;
    // The rest applies in the standalone program only; the plug-in leaves those controls as they are.
    ButtonDisplay clear, capture, exportWav, dragWav;
    bool captureLengthEnabled = false;
    bool rangeControlsEnabled = false;

    juce::Colour playColour, pauseColour, stopColour, captureColour; // palette colours, before theming
    juce::Colour statusTextColour;
    juce::String baseText;
};

TransportDisplay describeStandaloneTransport (const StandaloneTransportInputs& in);
TransportDisplay describePluginTransport (bool hostPlaying);
