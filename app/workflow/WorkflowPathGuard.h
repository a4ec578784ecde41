#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vortisane
{
// Replaces the process's PATH for a while so that no external program can be found, and puts the
// old value back exactly: a PATH that was unset becomes unset again (an empty PATH is not the same
// thing: later lookups, for example of a desktop file chooser, would fail).
//
// The replacement is one absolute folder that does not exist. An empty PATH would not do: glibc's
// execvp reads an empty PATH (or an empty entry) as the current folder, so a program lying there
// would still start.
//
// PATH is process-wide and setenv races a concurrent getenv, so the owner restores it only once no
// other thread of its own may start a child process any more. Message thread only.
class WorkflowPathGuard
{
public:
    static constexpr const char* defaultMissingFolder = "/nonexistent/vortisane-without-external-tools";

    explicit WorkflowPathGuard (juce::String missingFolderPath = defaultMissingFolder);

    // Puts PATH back when the owner forgot to.
    ~WorkflowPathGuard();

    // Saves the current PATH and points it at the missing folder. False (PATH untouched) when it is
    // already replaced, the folder is not an absolute path of a missing folder, or setenv refuses.
    bool replaceWithMissingFolder();

    // Puts PATH back when it is replaced; does nothing otherwise.
    void restore();

    bool isChanged() const noexcept { return changed; }

    // PATH as it was before the replacement (empty when it was unset).
    juce::String getSavedPath() const { return juce::String (savedValue); }

    WorkflowPathGuard (const WorkflowPathGuard&) = delete;
    WorkflowPathGuard& operator= (const WorkflowPathGuard&) = delete;

private:
    const juce::String missingFolder;
    bool changed = false;
    bool wasSet = false;
    std::string savedValue;
};
} // namespace vortisane
