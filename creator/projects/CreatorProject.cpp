/*
 * Recognises a project's source file by computing its fingerprint again, and turns stored path
 * text into a File.
 */
#include "creator/projects/CreatorProject.h"

#include "core/RegularFile.h"
#include "core/StoredPathText.h"
#include "creator/projects/SourceFingerprint.h"

bool CreatorProject::sourceMatches (const juce::File& file) const
{
    if (! vortisane::isRegularFile (file) || sourceFingerprint.isEmpty())
        return false;

    return fingerprintSourceFile (file) == sourceFingerprint;
}

juce::File fileFromStoredPath (const juce::String& text)
{
    // Checked before the File is made, because juce::File expects an absolute path.
    const auto path = vortisane::pathFromStoredText (text);
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
