/*
 * Fills a table of file operations and a clock with the versions that work on the real disk and
 * system time.
 */
#include "creator/presets/PresetFileSteps.h"

#include "creator/presets/PresetLibraryFiles.h"

PresetFileSteps PresetFileSteps::real()
{
    PresetFileSteps s;
    s.writeTree = [] (const juce::File& target, const juce::ValueTree& tree) { return vortisane::writeTextFileAtomically (target, tree); };
    s.moveFile = [] (const juce::File& from, const juce::File& to) { return vortisane::moveFileWithoutReplacing (from, to); };
    // JUCE deletes an existing target before copying, so a caller that wants to keep one must
    // check first.
    s.copyFile = [] (const juce::File& from, const juce::File& to) { return from.copyFileTo (to); };
    // Also true when there was no file to delete.
    s.deleteFile = [] (const juce::File& file) { return file.deleteFile(); };
    s.readFile = [] (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes)
    { return vortisane::readFileBytes (file, maximumBytes, bytes); };
    s.currentTime = [] { return juce::Time::currentTimeMillis(); };
    return s;
}
