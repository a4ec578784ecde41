/*
 * Parses the bytes as guarded XML, reads the tree as a session and traps if an accepted session is
 * incomplete or out of range, or if a refusal gives no error.
 */
#include "core/GuardedXml.h"
#include "creator/quarn/QuarnSessionTree.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto xml = vortisane::parseGuardedXml (juce::String::createStringFromData (data, (int) size));

    if (xml == nullptr)
        return 0;

    QuarnSession session;
    juce::String error;

    if (readQuarnSessionTree (juce::ValueTree::fromXml (*xml), session, error))
    {
        const auto chaos = session.chaosPercent;

        if (! session.isComplete() || ! std::isfinite (chaos) || chaos < 0.0f || chaos > 100.0f || session.history.size() > 16)
            __builtin_trap();

        // Whatever was read writes back out and reads again.
        QuarnSession again;

        // A fresh session takes the second read, so nothing left from the first can help it
        // succeed.
        if (! readQuarnSessionTree (writeQuarnSessionTree (session), again, error))
            __builtin_trap();
    }
    else if (error.isEmpty())
        __builtin_trap();

    return 0;
}
