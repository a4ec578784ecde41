#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What the start-up check decided about an autosave left by an unclean shutdown, as the editor
// shows it.
struct RecoveryOffer
{
    bool checked = false;
    bool available = false;
    juce::File autosaveFile;
    juce::String originProjectPath;
    int64_t autosaveTimestampMilliseconds = 0;
    juce::String message;
};
