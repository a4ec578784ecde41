#pragma once

#include <cstdint>

// Counts the file-system calls the calling thread makes on preset files (paths whose name ends in
// ".vortisane", in any letter case) while a ScopedFileQueryCount is alive: looks at a file's
// attributes (the stat family and access) and opens. The test executable replaces the C library's
// entry points, so the calls JUCE and the C++ library make are counted too.
namespace vortisane::testing
{
struct PresetFileQueries
{
    uint64_t attributeLooks = 0;
    uint64_t opens = 0;
};

// False in sanitizer builds, whose runtimes own these entry points: nothing is counted there.
bool fileQueryCountingAvailable();

class ScopedFileQueryCount
{
public:
    ScopedFileQueryCount();
    ~ScopedFileQueryCount();

    PresetFileQueries counts() const;

    ScopedFileQueryCount (const ScopedFileQueryCount&) = delete;
    ScopedFileQueryCount& operator= (const ScopedFileQueryCount&) = delete;

private:
    PresetFileQueries start;
    bool wasCounting;
};
} // namespace vortisane::testing
