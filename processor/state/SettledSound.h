#pragma once

#include "processor/parameters/ParameterTable.h"

#include <array>
#include <atomic>
#include <cstdint>

// The parameter values and the lock word as they stood when the current undo entry became current
// (pushed, or reached by undo or redo). Knob turns, host automation and lock clicks push no undo step,
// so a difference from this record is work that exists nowhere in the history yet.
//
// Threads: the message thread only, like the history beside it. The values are read through the
// parameters' atomics, so the audio thread is never involved.
class SettledSound
{
public:
    using RawValues = std::array<std::atomic<float>*, numParameters>;

    void remember (const RawValues& values, uint64_t lockWord) noexcept;

    // True when any parameter's value or the lock word differs from what was remembered; false before
    // anything was remembered.
    bool differs (const RawValues& values, uint64_t lockWord) const noexcept;

private:
    std::array<float, numParameters> settledValues {};
    uint64_t settledLocks = 0;
    bool remembered = false;
};
