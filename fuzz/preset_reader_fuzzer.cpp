/*
 * Gives arbitrary bytes to the preset reader and traps unless success leaves a VORTISANE_STATE
 * tree without a message and failure leaves a message.
 */
#include "creator/presets/PresetFileReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::ValueTree tree;
    juce::String message;

    if (readPresetData (data, size, "VORTISANE_STATE", tree, message))
    {
        if (! tree.hasType ("VORTISANE_STATE") || ! message.isEmpty())
            __builtin_trap();
    }
    else if (message.isEmpty())
        __builtin_trap();

    return 0;
}
