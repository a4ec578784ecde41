#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The file-system steps the preset library and its scans take. They are replaceable so that a test
// can make a step fail that no permission stops (the tests may run as root). Copied into each scan;
// the real steps hold no state and may run on any thread.
struct PresetFileSteps
{
    std::function<bool (const juce::File& target, const juce::ValueTree& tree)> writeTree;
    // Never replaces an existing file: false when something is at to.
    std::function<bool (const juce::File& from, const juce::File& to)> moveFile;
    std::function<bool (const juce::File& from, const juce::File& to)> copyFile;
    std::function<bool (const juce::File& file)> deleteFile;
    // At most maximumBytes + 1 bytes of a preset file; false when it cannot be opened.
    std::function<bool (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes)> readFile;
    // The wall clock in milliseconds since 1970, against which a file's times tell whether it changed lately.
    std::function<juce::int64()> currentTime;

    static PresetFileSteps real();
};
