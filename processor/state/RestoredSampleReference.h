#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <mutex>

// The sample a restored host state named. The next host state names it again while that sample is
// still being prepared or failed to prepare, and no longer once the user cleared or replaced the
// source: the host state names a sample only when one is loaded or this restore's own request is
// still the newest, whatever the live parameter tree carries (an undo or a preset can put an old
// path there).
//
// Threads: remember and forget run on the message thread (a restore, CLEAR AUDIO); writeTo runs on
// the host's thread that asks for the state. The mutex guards the texts; never the audio thread.
class RestoredSampleReference
{
public:
    // requestGeneration is the source preparation's request count right after the restore asked for
    // the sample (or tried to).
    void remember (const juce::String& path, const juce::String& name, int64_t requestGeneration);
    void forget();

    // Sets "samplePath" and "sampleName" on tree when the remembered request is still the newest
    // one; removes both otherwise. Called only while no sample is loaded.
    void writeTo (juce::ValueTree& tree, int64_t currentRequestGeneration) const;

private:
    mutable std::mutex mutex;
    juce::String path, name; // guarded by mutex
    int64_t generation = -1; // guarded by mutex; -1 when nothing is remembered
};
