#pragma once

#include "processor/engine/EngineLimits.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vortisane::engine
{
// A line of past samples of one channel: its storage, where the next sample goes, and reads between
// two stored samples. Reads see 0 for every sample at or beyond `written` (the count of samples
// written since the last reset), so that a reset hides old audio without clearing the storage.
class LineTap
{
public:
    // The only call that allocates.
    void prepare (int length) { storage.assign (static_cast<size_t> (length), 0.0f); }

    void reset() noexcept { write = 0; }

    // Silences every stored sample, for a line whose contents are no longer finite.
    void clear() noexcept { std::fill (storage.begin(), storage.end(), 0.0f); }

    int length() const noexcept { return static_cast<int> (storage.size()); }
    int writePosition() const noexcept { return write; }

    // Where the next writes go, taken once for a run: positionBehind (n, distance) is the read
    // position `distance` samples behind the sample that the n-th next write fills.
    struct Cursor
    {
        int write, length;

        float positionBehind (int n, float distance) const noexcept { return static_cast<float> (wrap (write + n, length)) - distance; }
    };

    Cursor cursor() const noexcept { return { write, length() }; }

    // Interpolates linearly between the two samples around a position. A position below 0 or from
    // the length on is first moved by one length; one still outside the line reads 0.
    float read (float position, int written) const noexcept
    {
        const int size = length();
        const auto span = static_cast<float> (size);

        if (position < 0.0f)
            position += span;

        if (position >= span)
            position -= span;

        if (! (position >= 0.0f && position < span))
            return 0.0f;

        const auto i = static_cast<int> (position);
        const int j = i + 1 < size ? i + 1 : 0;
        const float si = i < written ? storage[static_cast<size_t> (i)] : 0.0f;
        const float sj = j < written ? storage[static_cast<size_t> (j)] : 0.0f;
        return si + (position - static_cast<float> (i)) * (sj - si);
    }

    // read() for a row of positions, as many lanes at a time as Maths takes.
    template <typename Maths>
    void readRow (const float* position, const int* written, float* out, int count) const noexcept
    {
        Maths::readLineRow (storage.data(), length(), position, written, out, count);
    }

    void writeOne (float value) noexcept
    {
        storage[static_cast<size_t> (write)] = value;
        write = wrap (write + 1, length());
    }

    void writeRow (const float* values, int count) noexcept
    {
        const int size = length();
        const int first = std::min (count, size - write);

        // A whole run without the wrap is copied with a size the compiler knows, so it needs no call.
        if (first == count && count == runLength)
        {
            std::memcpy (storage.data() + write, values, runLength * sizeof (float));
        }
        else
        {
            std::copy (values, values + first, storage.data() + write);
            std::copy (values + first, values + count, storage.data());
        }

        write = wrap (write + count, size);
    }

    // The fracture replays its recording sample by sample from a start it settles itself.
    float at (int index) const noexcept { return storage[static_cast<size_t> (index)]; }

    static int wrap (int index, int size) noexcept { return index >= size ? index - size : index; }

private:
    std::vector<float> storage;
    int write = 0;
};
} // namespace vortisane::engine
