#pragma once

#include <juce_core/juce_core.h>

// The one rule a source range (start and end as fractions of the source) must pass wherever it is
// set or restored: finite, ordered, within 0..1 and at least a millionth of the source wide. On
// success the clamped values go to the out-references and error is empty; on failure they are left
// alone and error holds the sentence for the user.
bool validateSourceRange (double start, double end, double& startOut, double& endOut, juce::String& error);
