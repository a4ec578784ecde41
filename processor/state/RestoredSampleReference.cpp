/*
 * Remembers the path and name of a restored sample under a request generation, and writes them
 * into a state tree only while that generation is still current.
 */
#include "processor/state/RestoredSampleReference.h"

namespace
{
const juce::Identifier samplePathProperty { "samplePath" };
const juce::Identifier sampleNameProperty { "sampleName" };
} // namespace

void RestoredSampleReference::remember (const juce::String& samplePath, const juce::String& sampleName, int64_t requestGeneration)
{
    const std::lock_guard<std::mutex> lock (mutex);
    path = samplePath;
    name = sampleName;
    // An empty path counts as nothing remembered, whatever generation was passed.
    generation = samplePath.isNotEmpty() ? requestGeneration : -1;
}

void RestoredSampleReference::forget()
{
    const std::lock_guard<std::mutex> lock (mutex);
    path.clear();
    name.clear();
    generation = -1;
}

void RestoredSampleReference::writeTo (juce::ValueTree& tree, int64_t currentRequestGeneration) const
{
    // The texts are copied under the lock and the tree is edited after it is released, so
    // listeners on the tree never run with the mutex held.
    juce::String restoredPath, restoredName;
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (generation >= 0 && generation == currentRequestGeneration)
        {
            restoredPath = path;
            restoredName = name;
        }
    }

    if (restoredPath.isEmpty())
    {
        tree.removeProperty (samplePathProperty, nullptr);
        tree.removeProperty (sampleNameProperty, nullptr);
        return;
    }

    tree.setProperty (samplePathProperty, restoredPath, nullptr);

    // Without a name, an older one is removed so that it cannot stay beside the new path.
    if (restoredName.isNotEmpty())
        tree.setProperty (sampleNameProperty, restoredName, nullptr);
    else
        tree.removeProperty (sampleNameProperty, nullptr);
}
