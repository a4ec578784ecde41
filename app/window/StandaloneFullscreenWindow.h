#pragma once

// JUCE's standalone window header relies on the modules it is normally compiled after.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/window/AudioHeartbeat.h"
#include "app/window/UserAreaWindowConstrainer.h"
#include "app/window/WindowFit.h"

#include <functional>
#include <memory>
#include <optional>

namespace radoviri
{
// The standalone program's only window: JUCE's standalone plug-in window (title bar with its options
// button, the editor as content, the holder that owns audio, processor and settings) with a
// full-screen mode. "FULLSCREEN" in the title bar and F11 put the window into the desktop's kiosk
// mode; "EXIT FULLSCREEN", F11 again or Escape bring back the bounds it had before. While full screen
// the window's and the editor's size limits are lifted so the editor can fill the display (a scaled
// editor keeps only a largest size, the one that fits the display), and a
// watchdog re-enters kiosk mode when the system took the window out of it. The same timer tells the
// processor whether an audio device runs.
//
// The window opens inside the user area of its display (the one its saved position lies on, else the
// main one). Where the editor at its size would not fit, the whole editor is drawn smaller (its scale
// factor), keeping its layout; the editor's size limits stay in its own coordinates. Dragging an edge
// or the editor's corner stops at the user area's edges.
//
// JUCE reads the monitor layout once, at start-up, on Linux. When the system moves the window (a
// window manager does so when the monitor under it goes away), the window reads the layout again once
// the window has come to rest; if the layout changed, the window is brought back inside the user area
// of the display nearest to it (drawn smaller where it would not fit), and full screen then covers a
// display that is still there.
//
// JUCE 7.0.5's window builds its own holder, so the constructor takes what the holder is built from
// rather than a finished holder.
//
// Message thread only (component callbacks, key events and the watchdog timer).
class StandaloneFullscreenWindow : public juce::StandaloneFilterWindow, public juce::KeyListener, private juce::Timer
{
public:
    // settings may be null (no settings file); the window does not own it.
    StandaloneFullscreenWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings);
    ~StandaloneFullscreenWindow() override;

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;
    void focusGained (FocusChangeType cause) override;

    using juce::StandaloneFilterWindow::keyPressed;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void toggleFullscreen();
    void exitFullscreen();
    bool isFullscreen() const;
    void updateFullscreenButton();

    juce::TextButton& getFullscreenButton() noexcept { return fullscreenButton; }

    // The scale the editor is drawn at: 1, or less where the display is too small for it.
    float getEditorScale() const noexcept { return editorScale; }

    std::function<void()> closeRequestedCallback;
    std::function<juce::Rectangle<int> (bool fullscreen)> fullscreenButtonBoundsCallback;

    static constexpr int watchdogIntervalMilliseconds = 100;
    // How long a window the system moved must rest before the monitor layout is read again (reading it
    // can take a while, and a window being dragged by the window manager moves many times).
    static constexpr juce::uint32 displayCheckDelayMilliseconds = 300;

private:
    void timerCallback() override;

    // Tells the processor whether an audio device runs and calls back; at construction and on every
    // watchdog tick, so a device chosen or lost in the options dialog is seen within one interval and
    // one whose server stopped answering within the heartbeat's allowance. A device whose server went
    // away is opened again once the server is back.
    void reportAudioDevice();
    juce::AudioProcessorEditor* findEditor() const;

    // Scales the editor to its display, puts the window inside the user area and takes over the
    // window's and the editor's constrainers. Again for a new editor, keeping the window's place.
    void fitToDisplay();
    // The size limits of both constrainers for the window's current place; not while full screen.
    void updateSizeLimits();
    // The system's frame around the window's bounds (none while unknown).
    juce::BorderSize<int> systemFrame() const;
    // Everything around the editor: the system's frame, the title bar and the resize border.
    juce::BorderSize<int> editorFrame();
    // Reads the monitor layout again; when it changed, brings the window inside the user area of the
    // display nearest to it.
    void followDisplayChange();
    // Moves the window, at its size, inside userArea (at topLeft where it fits, else as near as it
    // fits; centred without one), as its own placement rather than a move by the system.
    void placeInUserArea (juce::Rectangle<int> userArea, std::optional<juce::Point<int>> topLeft);

    juce::TextButton fullscreenButton { "FULLSCREEN" };
    juce::Rectangle<int> savedBounds;
    bool fullscreenRequested = false;
    juce::ComponentBoundsConstrainer* savedWindowConstrainer = nullptr;
    juce::Component::SafePointer<juce::AudioProcessorEditor> constrainedEditor;
    juce::ComponentBoundsConstrainer* savedEditorConstrainer = nullptr;

    UserAreaWindowConstrainer windowConstrainer;
    juce::ComponentBoundsConstrainer editorConstrainer;
    juce::ComponentBoundsConstrainer fullscreenEditorConstrainer;
    EditorSizeLimits editorOwnLimits;
    float editorScale = 1.0f;
    bool fitted = false;
    juce::Component::SafePointer<juce::AudioProcessorEditor> fittedEditor;
    // Set while the window places itself, so that only moves made by others count as the system's.
    bool placingWindow = false;
    // The system moved the window, and when it last did: the layout is read again once it rests.
    bool movedBySystem = false;
    juce::uint32 lastSystemMove = 0;
    AudioHeartbeat heartbeat;
    // A device its server took away, to be opened again with its setup; when that was last tried.
    struct LostDevice
    {
        juce::String type;
        juce::AudioDeviceManager::AudioDeviceSetup setup;
    };

    std::optional<LostDevice> lostDevice;
    juce::uint32 lastReopenAttempt = 0;
    static constexpr juce::uint32 reopenIntervalMilliseconds = 2000;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFullscreenWindow)
};

// Builds the holder (processor, saved state, audio) around the given settings and the window around
// the holder's editor, titled "Vortisane" on black. settings may be null when the user's folders are
// unknown; nothing is saved then.
std::unique_ptr<StandaloneFullscreenWindow> createMainWindow (juce::PropertySet* settings);
} // namespace radoviri
