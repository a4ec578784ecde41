/*
 * Admits or refuses a pair of fractions, writing the outputs only on success.
 */
#include "creator/projects/SourceRangeRule.h"

#include <cmath>

bool validateSourceRange (double start, double end, double& startOut, double& endOut, juce::String& error)
{
    error.clear();

    // The finite checks are needed because NaN fails every comparison and would otherwise pass.
    if (! std::isfinite (start) || ! std::isfinite (end) || start < 0.0 || end > 1.0 || start >= end || end - start < 0.000001)
    {
        error = "The source range must be ordered, finite, and contain at least one millionth of the source.";
        return false;
    }

    startOut = juce::jlimit (0.0, 1.0, start);
    endOut = juce::jlimit (startOut, 1.0, end);
    return true;
}
