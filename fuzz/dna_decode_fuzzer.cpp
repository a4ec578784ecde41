#include "creator/dna/QuarnDna.h"

#include <cstdint>

// The input is either pasted text as it is, or (first byte odd) an XML document that is wrapped as
// DNA first, so that the fuzzer reaches the session reader past the Base64 layer.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    juce::String text;

    if ((data[0] & 1) != 0)
        text = juce::String (vortisane::dnaPrefix) + juce::Base64::toBase64 (data + 1, size - 1);
    else
    {
        // An aligned copy, as the clipboard hands over its own buffer.
        const juce::MemoryBlock copy (data + 1, size - 1);
        text = juce::String::createStringFromData (copy.getData(), (int) copy.getSize());
    }

    QuarnSession session;
    juce::ValueTree state;
    juce::String error;

    if (decodeQuarnDna (text, session, state, error))
    {
        if (! session.isComplete() || ! state.isValid() || ! error.isEmpty())
            __builtin_trap();
    }
    else if (error.isEmpty())
        __builtin_trap();

    return 0;
}
