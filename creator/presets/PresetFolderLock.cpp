#include "creator/presets/PresetFolderLock.h"

#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace
{
// One per folder ever scanned; never removed, so a holder's mutex stays valid.
std::mutex& folderLock (const juce::String& folderPath)
{
    static std::mutex lockOfLocks;
    static std::map<juce::String, std::unique_ptr<std::mutex>> locks;
    const std::lock_guard<std::mutex> hold (lockOfLocks);
    auto& slot = locks[folderPath];

    if (slot == nullptr)
        slot = std::make_unique<std::mutex>();

    return *slot;
}
} // namespace

std::unique_lock<std::mutex> holdPresetFolder (const juce::File& presetsFolder, const std::atomic<bool>* cancel)
{
    auto& mutex = folderLock (presetsFolder.getFullPathName());

    if (cancel == nullptr)
        return std::unique_lock<std::mutex> (mutex);

    // Another scan of the folder can take a while; the waiting one looks at its cancel flag meanwhile.
    // (A timed lock would do, but ThreadSanitizer does not follow a timed mutex's timed lock.)
    while (! cancel->load())
    {
        if (mutex.try_lock())
            return std::unique_lock<std::mutex> (mutex, std::adopt_lock);

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return {};
}
