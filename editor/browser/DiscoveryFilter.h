#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

// The narrowing "FIND A TREATMENT" asks of the preset browser: a kind of source, a purpose and an
// intensity band. A plain value, copied between the workflow panel and the editor. Message thread only.
namespace vortisane
{
struct DiscoveryFilter
{
    juce::String source { "All" };  // "All", "Vocal", "Guitar", "Drums", "Bass", "Pad", "Full mix", "Unknown"
    juce::String purpose { "All" }; // "All", "Warmth", "Width", "Motion", "Texture", "Destruction", "Unknown"
    // 0 all, 1 subtle (0..30), 2 character (31..65), 3 extreme (66..100), 4 no intensity; -1 when the
    // panel's choice has nothing selected (treated like extreme).
    int intensity = 0;

    // "All", "All", 0 compared exactly: anything else marks the workflow button.
    bool isNeutral() const { return source == "All" && purpose == "All" && intensity == 0; }

    bool operator== (const DiscoveryFilter& other) const
    {
        return source == other.source && purpose == other.purpose && intensity == other.intensity;
    }
    bool operator!= (const DiscoveryFilter& other) const { return ! operator== (other); }
};

// The five purpose words, in the panel's order.
const juce::StringArray& purposeTags();

// "WORKFLOW" for the neutral filter, "WORKFLOW *" otherwise.
juce::String workflowButtonCaption (const DiscoveryFilter& filter);
} // namespace vortisane

bool matchesDiscoveryFilter (const PresetIndexEntry& entry, const vortisane::DiscoveryFilter& filter);

// Drops every entry the filter does not keep; the rest keep their order.
void applyDiscoveryFilter (std::vector<PresetIndexEntry>& entries, const vortisane::DiscoveryFilter& filter);
