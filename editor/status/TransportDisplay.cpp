/*
 * Turns a snapshot of the player's state into button captions, enabled flags, colours and the
 * status text, without touching any component. The standalone version weighs capture, export,
 * loading and device against each other, while the plug-in version only mirrors the host's
 * transport and keeps its own buttons disabled. Both build a fresh TransportDisplay, so a field
 * that is not set keeps its default.
 */
#include "editor/status/TransportDisplay.h"

#include "editor/look/Palette.h"

namespace
{
juce::String percentOneDecimal (double fraction)
{
    return juce::String (fraction * 100.0, 1);
}
} // namespace

TransportDisplay describeStandaloneTransport (const StandaloneTransportInputs& in)
{
    TransportDisplay d;
    const auto idleCapture = ! in.capturing;
    // An export locks the range, clearing, a new capture and another export, while play, pause and
    // stop need only idleCapture besides the player's own state.
    const auto free = ! in.capturing && ! in.exporting;

    d.rangeControlsEnabled = in.hasSample && free;
    // Without a running device the playhead and a capture stand still: neither is reported as
    // running, and the status line says what is missing.
    d.play = { in.hasSample && idleCapture, in.playing && in.audioDeviceRunning ? "PLAYING" : "PLAY" };
    d.pause = { in.hasSample && in.playing && idleCapture, "PAUSE" };
    d.stop = { in.hasSample && (in.playing || in.paused) && idleCapture, "STOP" };
    // A first load has no sample yet, so loading alone enables the button as CANCEL LOAD.
    d.clear = { (in.hasSample || in.loading) && free, in.loading ? "CANCEL LOAD" : "CLEAR AUDIO" };
    // Stays enabled throughout a capture, since the same button cancels it.
    d.capture = { in.capturing || (in.hasSample && ! in.exporting), in.capturing ? "CANCEL" : "CAPTURE" };
    d.captureLengthEnabled = free;
    d.exportWav = { in.captureReady && free, in.exporting ? "EXPORTING..." : "EXPORT WAV" };
    d.dragWav = { in.captureReady && free, in.exporting ? "BUSY" : "DRAG WAV" };

    d.playColour = in.playing ? paletteTeal.brighter (0.08f) : paletteTeal;
    d.pauseColour = in.playing ? palettePurple : paletteDeepPurple;
    d.stopColour = in.paused ? palettePink.brighter (0.08f) : palettePink;
    d.captureColour = in.capturing ? palettePink : palettePurple;
    d.statusTextColour = in.playing ? paletteMagenta : (in.paused ? palettePurple : paletteTeal);

    const auto name = in.sampleName.toUpperCase();

    // The first match wins: a missing device hides even a capture's progress. An overshoot such as
    // 1.02 is limited to 100%.
    if (! in.audioDeviceRunning)
        d.baseText = noAudioDeviceText;
    else if (in.capturing)
        d.baseText = "CAPTURING  " + juce::String (juce::roundToInt (juce::jlimit (0.0f, 1.0f, in.captureProgress) * 100.0f)) + "%  /  "
                + name;
    else if (! in.hasSample)
        d.baseText = "NO SAMPLE LOADED / DROP OR LOAD AUDIO";
    else
        d.baseText = juce::String (in.playing ? "PLAYING  /  " : (in.paused ? "PAUSED  /  " : "READY  /  ")) + name + "  /  RANGE "
                + percentOneDecimal (in.rangeStart) + "-" + percentOneDecimal (in.rangeEnd) + "%  /  " + (in.loop ? "LOOP" : "ONE-SHOT");

    return d;
}

TransportDisplay describePluginTransport (bool hostPlaying)
{
    TransportDisplay d;
    d.play = { false, hostPlaying ? "HOST PLAYING" : "HOST STOPPED" };
    d.pause = { false, "PAUSE" };
    d.stop = { false, "STOP" };
    d.playColour = hostPlaying ? paletteTeal : palettePurple;
    d.statusTextColour = hostPlaying ? paletteTeal : paletteWhite.withAlpha (0.58f);
    d.baseText = "HOST TRANSPORT CONTROLS PLAYBACK";
    return d;
}
