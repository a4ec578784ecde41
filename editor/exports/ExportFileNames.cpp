#include "editor/exports/ExportFileNames.h"

namespace exportfiles
{
juce::File nextDragExportFile (const juce::File& temporaryFolder)
{
    return temporaryFolder.getChildFile (dragCapturesFolderName).getNonexistentChildFile ("Vortisane-processed", ".wav", false);
}

juce::File withWavExtensionIfNone (const juce::File& chosen)
{
    if (chosen.getFileName().containsChar ('.'))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + ".wav");
}

juce::String exportProgressText (float progress)
{
    // roundToInt, not std::round: 12.5 shows as 12, as everywhere else the program rounds a percent.
    return "EXPORT " + juce::String (juce::roundToInt (progress * 100.0f)) + "% / EXPORT IN PROGRESS";
}

juce::String dragNotStartedText (const juce::File& kept)
{
    return "DRAG NOT STARTED / WAV KEPT AT " + kept.getFullPathName();
}
} // namespace exportfiles
