#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// The record that the user has answered the advisor's offer once for a product version, shared by the
// standalone program and every plug-in instance of the user. While it is valid for the running version
// the standalone program does not offer the advisor at start-up; a new version, certified ceiling or
// schema makes it stale. Message thread (the editor's constructor and dialog answers, the application's
// start-up); nothing here is shared between threads.

// Sixteen hex digits tying an acknowledgement to a version, the schema and the certified ceiling.
juce::String computeProfileFingerprint (const juce::String& version);

// ~/.config/Zemk/Vortisane/SetupAdvisorAcknowledged.xml on Linux; an empty File when the user folders
// cannot be determined (nothing is then read or written).
juce::File advisorAcknowledgementFile();

// True only for a readable file whose root, schema, version, ceiling and fingerprint all match exactly.
bool isAdvisorAcknowledged (const juce::File& file, const juce::String& version);

// Replaces the file through a temporary file beside it. False with the error text when the folder
// cannot be prepared or the file cannot be written; an older file is then left as it was.
bool saveAdvisorAcknowledgement (const juce::File& file, const juce::String& version, juce::String& error);
} // namespace vortisane
