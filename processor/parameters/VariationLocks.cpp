#include "processor/parameters/VariationLocks.h"

#include "processor/parameters/Parameters.h"

const juce::StringArray& nonCreativeParameterIds()
{
    static const juce::StringArray ids { "input",          "mix",         "output",        "autoLevel",  "audioQuality", "matchSourceLevel",
                                         "resultLevel",    "macroDamage", "macroFracture", "macroSpace", "macroMotion",  "delaySync",
                                         "standaloneTempo" };
    return ids;
}

juce::StringArray effectiveLockedParameterIds (uint64_t lockWord, const juce::StringArray& callerIds)
{
    auto ids = parameterIdsFromMask (expandLockMask (lockWord));
    ids.addArray (callerIds);
    ids.removeDuplicates (false);
    return ids;
}
