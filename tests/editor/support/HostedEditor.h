#pragma once

#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorTestAccess.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortisane::testing
{
// The plug-in's editor embedded in a window of a host's on the display, as a host shows a plug-in's
// view. The editor's timer is stopped, so that the test drives its ticks.
class HostedEditor
{
public:
    explicit HostedEditor (VortisaneAudioProcessor& processor) : processorRef (processor)
    {
        ignoreMissingWindowManagerErrors();
        host.setBounds (40, 30, 1180, 720);
        host.addToDesktop (0);
        host.setVisible (true);

        for (int i = 0; i < 50 && ! host.isShowing(); ++i)
            pumpMessages (10);

        view.reset (dynamic_cast<VortisaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));

        if (view == nullptr)
            return;

        EditorTestAccess (*view).stopTimer();
        view->setTopLeftPosition (0, 0);
        embed();
        view->setVisible (true);
        pumpMessages (100);
    }

    ~HostedEditor()
    {
        if (view == nullptr)
            return;

        view->removeFromDesktop();
        processorRef.editorBeingDeleted (view.get());
        view.reset();
    }

    bool isOpen() const noexcept { return view != nullptr; }
    VortisaneAudioProcessorEditor& editor() { return *view; }
    EditorTestAccess access() { return EditorTestAccess (*view); }

    // Runs n of the editor's ticks, each followed by 20 ms of messages (paints among them).
    void tickAndPump (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            access().tick();
            pumpMessages (20);
        }
    }

    // Puts the editor's window into the host's window (again).
    void embed() { view->addToDesktop (0, host.getPeer()->getNativeHandle()); }

    // The host's own window.
    juce::Component host;

private:
    VortisaneAudioProcessor& processorRef;
    std::unique_ptr<VortisaneAudioProcessorEditor> view;

    JUCE_DECLARE_NON_COPYABLE (HostedEditor)
};
} // namespace vortisane::testing
