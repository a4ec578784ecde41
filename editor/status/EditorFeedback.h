#pragma once

#include <juce_core/juce_core.h>

// What an editor action group needs of the window to tell the user something: the status line and an
// asynchronous message box. The editor implements it; action classes receive it by reference so that
// they never need the editor's header. Message thread only.
class EditorFeedback
{
public:
    virtual ~EditorFeedback() = default;

    // Shows text after the status line's base text for the given number of shown timer ticks; a later
    // call replaces it at once.
    virtual void setStatusMessage (const juce::String& text, int lifetimeTicks) = 0;

    // An asynchronous box with one OK button, associated with the editor.
    virtual void showMessageBox (bool warning, const juce::String& title, const juce::String& text) = 0;
};
