/*
 * Decides which delay divisions can be offered at a tempo and words the readout, both from the
 * engine's computeSyncedDelay, so that list and text agree with each other.
 */
#include "editor/workflow/DelayTiming.h"

#include "processor/engine/EffectEngine.h"

namespace vortisane::workflow
{
bool isDelayDivisionAvailable (int delaySync, double tempo, bool tempoKnown)
{
    if (delaySync == 0)
        return true;

    // The engine's own rule, so that the list never offers a division the echo would mute.
    return tempoKnown && delaySync >= 1 && delaySync <= numDelayDivisions && computeSyncedDelay (delaySync, tempo, 0.0).valid;
}

juce::String delayTimingReadout (int delaySync, double tempo, bool tempoKnown, double delayTimeMs)
{
    const auto delay = computeSyncedDelay (delaySync, tempo, delayTimeMs);

    // Manual delay is answered before the tempo is looked at, so an unknown tempo does not produce
    // the muted sentence here.
    if (delaySync == 0)
        return "Manual delay: " + juce::String (delay.milliseconds, 1) + " ms";

    // 0x2014 is the em dash, given by code point so that the source file's encoding does not
    // matter.
    if (tempoKnown && delay.valid)
        return juce::String (tempo, 1) + " BPM " + juce::String::charToString (0x2014) + " " + juce::String (delay.milliseconds, 1) + " ms";

    return "Unsupported clock / division: delay wet is muted. Choose a shorter division or Milliseconds.";
}
} // namespace vortisane::workflow
