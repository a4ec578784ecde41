#include "creator/projects/RecentProjectsFile.h"
#include "creator/recovery/AutosaveGeneration.h"

#include <cstdint>

// RecentProjects.xml and Session.xml are read from files; each input is written to one first.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::createTempFile ("vortisane-fuzz.xml");
    file.replaceWithData (data, size);

    const auto paths = readRecentProjects (file);

    if (paths.size() > 10)
        __builtin_trap();

    for (const auto& path : paths)
        if (path.isEmpty())
            __builtin_trap();

    vortisane::recovery::readSessionMarker (file);
    return 0;
}
