/*
 * Maps a preparation state to its status-line text: the two working states get a short life of 20
 * ticks, and done, cancelled and failed get 105.
 */
#include "editor/status/PreparationMessages.h"

PreparationMessage preparationMessageFor (const SourcePreparationStatus& status, const juce::String& analysisExplanation)
{
    const auto project = status.projectPath.isNotEmpty();

    switch (status.state)
    {
        case (int) SourcePreparationState::decoding:
            // progress is a fraction, rounded to a whole percent: 0.426 gives 43%.
            return { juce::String (project ? "PROJECT SOURCE DECODE " : "SOURCE DECODE ")
                             + juce::String (juce::roundToInt (status.progress * 100.0f)) + "%",
                     20 };
        case (int) SourcePreparationState::publishing: return { "PROJECT READY / PUBLISHING SOURCE AND CREATOR STATE", 20 };
        case (int) SourcePreparationState::done:
            if (project)
                return { "PROJECT RESTORED / SOURCE AND CREATOR STATE PUBLISHED TOGETHER", 105 };
            return { "SOURCE READY / PREVIOUS SOURCE REPLACED AT A SAFE BOUNDARY / " + analysisExplanation, 105 };
        case (int) SourcePreparationState::cancelled:
        case (int) SourcePreparationState::failed: return { status.message, 105 };
        // An empty text with a lifetime of 0 tells the caller that there is nothing to post.
        default: return {};
    }
}
