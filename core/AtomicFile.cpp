#include "core/AtomicFile.h"

namespace vortisane
{
AtomicFileReplacement::AtomicFileReplacement (const juce::File& target) : temporary (target) {}

bool AtomicFileReplacement::publish() const
{
    // JUCE's replacement asserts when there is nothing to move; a writer that produced nothing is an
    // ordinary failure here.
    if (! getTemporaryFile().existsAsFile())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write)
{
    if (target.getFullPathName().isEmpty() || write == nullptr)
        return false;

    const AtomicFileReplacement replacement (target);
    return write (replacement.getTemporaryFile()) && replacement.publish();
}

bool writeTextFileContentAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target,
                                [&text] (const juce::File& temporary) { return temporary.replaceWithText (text, false, false, "\r\n"); });
}
} // namespace vortisane
