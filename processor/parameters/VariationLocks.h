#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The parameters that no variant generator changes: levels, mix, quality, macros, delay sync and
// the standalone tempo. The other 21 parameters are the creative ones.
const juce::StringArray& nonCreativeParameterIds();

// The ids a variant must leave alone under a lock word: the effective lock set (individual locks,
// whole groups and everything outside a focused group) in table order, then every id the caller
// named, each id once (first occurrence kept, case-sensitive).
juce::StringArray effectiveLockedParameterIds (uint64_t lockWord, const juce::StringArray& callerIds);
