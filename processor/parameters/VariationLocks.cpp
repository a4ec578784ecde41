/*
 * Lists the ids that variants leave alone, from the table or from a lock word joined with a
 * caller's ids.
 */
#include "processor/parameters/VariationLocks.h"

#include "processor/parameters/Parameters.h"

const juce::StringArray& nonCreativeParameterIds()
{
    // Built once, on the first call; later calls share it.
    static const juce::StringArray ids = []
    {
        juce::StringArray result;

        for (const auto& row : parameterTable)
            if (! row.creative)
                result.add (row.id);

        return result;
    }();
    return ids;
}

juce::StringArray effectiveLockedParameterIds (uint64_t lockWord, const juce::StringArray& callerIds)
{
    auto ids = parameterIdsFromMask (expandLockMask (lockWord));
    ids.addArray (callerIds);
    ids.removeDuplicates (false);
    return ids;
}
