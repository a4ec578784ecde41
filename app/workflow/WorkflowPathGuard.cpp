/*
 * Swaps PATH and later undoes the swap, with one flag deciding whether there is anything to undo.
 */
#include "app/workflow/WorkflowPathGuard.h"

#include <cstdlib>

namespace vortisane
{
WorkflowPathGuard::WorkflowPathGuard (juce::String missingFolderPath) : missingFolder (std::move (missingFolderPath)) {}

WorkflowPathGuard::~WorkflowPathGuard()
{
    restore();
}

bool WorkflowPathGuard::replaceWithMissingFolder()
{
    // A second replacement would save the missing folder as the value to put back.
    if (changed)
        return false;

    // A colon would split the value into entries, and a relative or existing folder could hold a program.
    if (! juce::File::isAbsolutePath (missingFolder) || missingFolder.containsChar (':') || juce::File (missingFolder).exists())
        return false;

    const char* current = std::getenv ("PATH");
    const bool hadValue = current != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    std::string previous = hadValue ? std::string (current) : std::string();

    if (::setenv ("PATH", missingFolder.toRawUTF8(), 1) != 0)
        return false;

    // Recorded only after setenv succeeded, so a refusal leaves nothing to restore.
    wasSet = hadValue;
    savedValue = std::move (previous);
    changed = true;
    return true;
}

void WorkflowPathGuard::restore()
{
    if (! changed)
        return;

    if (wasSet)
        ::setenv ("PATH", savedValue.c_str(), 1);
    else
        ::unsetenv ("PATH");

    changed = false;
}
} // namespace vortisane
