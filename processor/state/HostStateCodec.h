#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// The host-state blob (JUCE's binary XML of the parameter-state tree) and the repair of parameter
// values that arrive in a tree from outside.
//
// Threads: stateless; every function works only on what it is handed. The processor calls read and
// write from the host's thread while it holds the message thread, and repairParameterValues and
// writeHeldValues from the message thread; none of them may run on the audio thread (they allocate).
class HostStateCodec
{
public:
    // The highest factory program index a blob may name; larger ones are clamped.
    static constexpr int highestProgramIndex = 36;

    static const juce::Identifier programProperty;
    static const juce::Identifier macroLocksProperty;
    static const juce::Identifier parameterNodeType;
    static const juce::Identifier idProperty;
    static const juce::Identifier valueProperty;

    // The tree in a blob when it is JUCE's binary XML with a root of expectedType; an invalid tree otherwise.
    static juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& expectedType);

    // Takes what the blob's format defines besides the "PARAM" children: returns its first session
    // child (invalid when there is none) and removes every other child from tree, so that no session
    // child, and nothing else, stays on a tree about to become the live state. The stored sounds of
    // the returned session keep only their "PARAM" children.
    static juce::ValueTree takeSessionTree (juce::ValueTree& tree);

    // The blob of tree, or an empty block when the tree cannot be written as XML.
    static juce::MemoryBlock write (const juce::ValueTree& tree);

    // A value that is a finite number, written as text or held as a number; false for anything else
    // (missing, empty, "nan", "inf", "1e999", "12abc", "0x10").
    static bool readFiniteNumber (const juce::var& value, double& number);

    // Drops every "value" of a parameter's node that is not a finite number, so the parameter takes its
    // default as it does for a node without a value. Nodes of unknown ids are left alone.
    static void repairParameterValues (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);

    // Makes tree say what the parameters hold: each parameter's last node gets the held plain value
    // (a node is added where one is missing), earlier duplicates and nodes of unknown ids are removed.
    static void writeHeldValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
};
