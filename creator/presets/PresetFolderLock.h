#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

// Held by every scan of a presets folder while it lists, reads, quarantines and writes the index,
// so that two scans of one folder never run at once in the process (both would move the same
// damaged file). Never held while waiting for anything but another scan. A wait that cancel (when
// given) stops returns a lock that is not held. Any thread but the audio thread.
std::unique_lock<std::mutex> holdPresetFolder (const juce::File& presetsFolder, const std::atomic<bool>* cancel = nullptr);
