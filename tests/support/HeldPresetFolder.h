#pragma once

#include "creator/presets/PresetFolderLock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vortisane::testing
{
// Holds the process's lock of a presets folder from a thread of its own, so that every scan of the
// folder waits: a test sees what an instance does while its first scan has not finished. The folder
// is let go by release(), by the destructor, or after a minute at the latest, so a test that goes
// wrong fails instead of hanging.
class HeldPresetFolder
{
public:
    explicit HeldPresetFolder (const juce::File& presetsFolder)
        : holder ([this, presetsFolder]
                  {
                      const auto hold = holdPresetFolder (presetsFolder);
                      std::unique_lock<std::mutex> lock (mutex);
                      held = true;
                      changed.notify_all();
                      changed.wait_for (lock, std::chrono::minutes (1), [this] { return released; });
                  })
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this] { return held; });
    }

    ~HeldPresetFolder()
    {
        release();
        holder.join();
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
        changed.notify_all();
    }

    HeldPresetFolder (const HeldPresetFolder&) = delete;
    HeldPresetFolder& operator= (const HeldPresetFolder&) = delete;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, released = false;
    std::thread holder;
};
} // namespace vortisane::testing
