#include "core/GuardedXml.h"
#include "editor/controls/NoteEntry.h"

#include <cmath>
#include <cstdint>

// Whatever a user types or pastes into a frequency knob's value label: the parser must answer, and a
// valid answer must be a finite, non-negative frequency that the note writer can name or refuse.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A label's text is always well-formed: JUCE's own string code cannot hold anything else safely.
    if (! vortisane::isWellFormedUtf8 (reinterpret_cast<const char*> (data), size))
        return 0;

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto result = parseNoteOrHz (text);

    if (result.valid)
    {
        if (! std::isfinite (result.hz) || result.hz < 0.0)
            __builtin_trap();

        const auto name = frequencyToNoteText (result.hz);

        if (result.hz > 0.0 && name.isEmpty())
            __builtin_trap();
    }

    return 0;
}
