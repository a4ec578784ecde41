/*
 * Decides which index entries the preset browser keeps: an entry must pass the source, purpose and
 * intensity tests together, and applyDiscoveryFilter() removes the others in place. "All", or
 * intensity 0, switches a test off, while "Unknown", or intensity 4, picks entries that lack the
 * information.
 */
#include "editor/browser/DiscoveryFilter.h"

#include <algorithm>

namespace vortisane
{
const juce::StringArray& purposeTags()
{
    static const juce::StringArray tags { "Warmth", "Width", "Motion", "Texture", "Destruction" };
    return tags;
}

juce::String workflowButtonCaption (const DiscoveryFilter& filter)
{
    return filter.isNeutral() ? "WORKFLOW" : "WORKFLOW *";
}
} // namespace vortisane

namespace
{
bool hasTag (const juce::StringArray& tags, const juce::String& tag)
{
    // The true ignores case.
    return tags.contains (tag, true);
}

bool sourceMatches (const juce::String& bestSource, const juce::String& filterSource)
{
    const auto role = bestSource.toLowerCase();
    const auto want = filterSource.toLowerCase();

    if (want == "all")
        return true;
    // Needs its own branch, because an empty role would fail the text search below.
    if (want == "unknown")
        return role.isEmpty() || role == "anything";
    if (role == "anything" || want.isEmpty())
        return true;

    // Mix-bus presets name themselves many ways ("mix bus", "full mix", "remix"): the word is enough.
    const auto needle = want == "full mix" ? juce::String ("mix") : want;
    // A part of the role is enough, so "lead vocal" passes "Vocal"; an empty role passes no named
    // source.
    return role.contains (needle);
}

bool purposeMatches (const juce::StringArray& tags, const juce::String& purpose)
{
    if (purpose == "All")
        return true;

    if (purpose == "Unknown")
    {
        // Only the five purpose words count: an entry tagged with nothing but other words is still
        // "Unknown".
        for (const auto& word : vortisane::purposeTags())
            if (hasTag (tags, word))
                return false;
        return true;
    }

    return hasTag (tags, purpose);
}

bool intensityMatches (int band, int intensity)
{
    if (band == 0)
        return true;
    if (band == 4)
        return intensity < 0;
    // Without this, an entry with no intensity, such as -1, would pass the subtle band's upper
    // limit.
    if (intensity < 0)
        return false;
    if (band == 1)
        return intensity <= 30;
    if (band == 2)
        return intensity >= 31 && intensity <= 65;
    return intensity > 65;
}
} // namespace

bool matchesDiscoveryFilter (const PresetIndexEntry& entry, const vortisane::DiscoveryFilter& filter)
{
    return sourceMatches (entry.bestSource, filter.source) && purposeMatches (entry.tags, filter.purpose)
            && intensityMatches (filter.intensity, entry.intensity);
}

void applyDiscoveryFilter (std::vector<PresetIndexEntry>& entries, const vortisane::DiscoveryFilter& filter)
{
    // remove_if moves the kept entries to the front in their order, and erase cuts off the
    // leftover tail.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [&filter] (const PresetIndexEntry& e) { return ! matchesDiscoveryFilter (e, filter); }),
                   entries.end());
}
