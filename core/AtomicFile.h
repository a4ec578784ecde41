#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vortisane
{
// A file that is written under a unique name beside its target and then renamed over the target in
// one step, so that readers of the target see either the old content or the complete new one, never
// a half-written file. Because the temporary file lies in the target's folder, the final rename never
// crosses a filesystem.
//
// The temporary file is removed when this object goes away, whether or not it was published, so a
// failed or abandoned write leaves nothing behind and the old target untouched.
class AtomicFileReplacement
{
public:
    explicit AtomicFileReplacement (const juce::File& target);

    // Where the new content has to be written before publish() is called.
    const juce::File& getTemporaryFile() const noexcept { return temporary.getFile(); }
    const juce::File& getTargetFile() const noexcept { return temporary.getTargetFile(); }

    // Replaces the target with the temporary file. False (and the target untouched) when nothing was
    // written, when something other than a plain file sits at the temporary path, or when the rename
    // fails.
    bool publish() const;

private:
    juce::TemporaryFile temporary;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileReplacement)
};

// Runs write on a temporary sibling of target and replaces target with it when write returns true.
// False when write fails or the replacement fails; target is then as it was.
bool writeFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write);

// Replaces target with text as 8-bit (UTF-8) text without a byte-order mark and with CR LF line ends,
// the form of every small XML file the program keeps.
bool writeTextFileContentAtomically (const juce::File& target, const juce::String& text);
} // namespace vortisane
