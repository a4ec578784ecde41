#pragma once

#include <atomic>

// Whether the program holds changes that were not saved. Restoring a host state or opening a project
// holds marking off while it installs what it read, and then starts clean.
//
// Threads: any thread may mark or read (parameter listeners run on whichever thread changed a
// value, preparation jobs publish on their own); hold and startClean run on the thread that installs
// a restored state. Nothing waits.
class UnsavedChanges
{
public:
    void mark() noexcept;
    bool isDirty() const noexcept { return dirty.load(); }

    // While held, marks are ignored.
    void hold (bool held) noexcept { marksHeld.store (held); }

    // Releases a hold and forgets every mark.
    void startClean() noexcept;

    // Forgets every mark and leaves a hold as it is.
    void clear() noexcept { dirty.store (false); }

private:
    std::atomic<bool> dirty { false };
    std::atomic<bool> marksHeld { false };
};
