/*
 * Gives arbitrary bytes to the project reader and traps if an accepted project has values out of
 * range or a refusal gives no error.
 */
#include "creator/projects/CreatorProjectFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    CreatorProject project;
    // A marker: a refused file must leave it unchanged.
    project.videoArtist = "before";
    juce::String error;

    if (readCreatorProjectData (data, size, project, error))
    {
        if (! error.isEmpty() || ! project.parameterState.isValid() || project.videoArtist.length() > 80 || project.tempo < 30.0
            || project.tempo > 300.0 || ! (project.loopStart < project.loopEnd))
            __builtin_trap();
    }
    else if (error.isEmpty() || project.videoArtist != "before")
        __builtin_trap();

    return 0;
}
