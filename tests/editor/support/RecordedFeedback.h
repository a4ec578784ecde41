#pragma once

#include "editor/status/EditorFeedback.h"

namespace vortisane::testing
{
// Stands in for the editor where an action group is tested on its own: keeps the last status line
// and counts the message boxes.
struct RecordedFeedback : EditorFeedback
{
    void setStatusMessage (const juce::String& text, int lifetimeTicks) override
    {
        status = text;
        lifetime = lifetimeTicks;
    }

    void showMessageBox (bool, const juce::String& title, const juce::String& text) override
    {
        ++boxes;
        boxTitle = title;
        boxText = text;
    }

    juce::String status, boxTitle, boxText;
    int lifetime = 0, boxes = 0;
};
} // namespace vortisane::testing
