#include "app/window/StandaloneFullscreenWindow.h"

#include "processor/VortisaneAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace radoviri
{
namespace
{
juce::Array<juce::StandalonePluginHolder::PluginInOuts> stereoOutputOnly()
{
    juce::Array<juce::StandalonePluginHolder::PluginInOuts> configurations;
    configurations.add ({ 0, 2 });
    return configurations;
}

bool showsDevicesOf (const juce::Component& parent, const juce::AudioDeviceManager& manager)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* selector = dynamic_cast<const juce::AudioDeviceSelectorComponent*> (child);
            selector != nullptr && &selector->deviceManager == &manager)
            return true;

        if (showsDevicesOf (*child, manager))
            return true;
    }

    return false;
}

// The options menu's audio settings dialog is a window of its own, kept by JUCE's modal manager,
// that shows the holder's device manager. Left behind, it would be deleted only at the very end of
// the program, reaching into the manager that went with this window. Deleting it here is safe: the
// modal manager lets go of a component that is deleted under it.
void closeDialogsShowingDevicesOf (const juce::AudioDeviceManager& manager)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i));
            dialog != nullptr && showsDevicesOf (*dialog, manager))
            delete dialog;
}
} // namespace

StandaloneFullscreenWindow::StandaloneFullscreenWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, background, settings, false, {}, nullptr, stereoOutputOnly(), false)
{
    // Like the options button next to it: a title-bar button reacts on press, not release.
    fullscreenButton.setTriggeredOnMouseDown (true);
    // A mouse control (F11 is the keyboard's): a click leaves the keyboard focus in the editor, whose
    // shortcuts would not hear keys that stop at a title-bar button.
    fullscreenButton.setMouseClickGrabsKeyboardFocus (false);
    fullscreenButton.onClick = [this] { toggleFullscreen(); };
    juce::Component::addAndMakeVisible (fullscreenButton);

    addKeyListener (this);
    fitToDisplay();
    getDeviceManager().addAudioCallback (&heartbeat);
    reportAudioDevice();
    startTimer (watchdogIntervalMilliseconds);
    resized();
}

StandaloneFullscreenWindow::~StandaloneFullscreenWindow()
{
    stopTimer();
    removeKeyListener (this);
    getDeviceManager().removeAudioCallback (&heartbeat);
    closeDialogsShowingDevicesOf (getDeviceManager());

    // The desktop keeps a raw pointer to its kiosk component and uses it on the next change of kiosk
    // mode, so a window that goes away while full screen must hand kiosk mode back first.
    if (isFullscreen())
        juce::Desktop::getInstance().setKioskModeComponent (nullptr);
}

void StandaloneFullscreenWindow::resized()
{
    // The framework's layout runs first and places its options button from the title-bar height.
    juce::StandaloneFilterWindow::resized();

    const auto h = getTitleBarHeight();
    fullscreenButton.setBounds (74, 6, 94, juce::jmax (h - 8, 18));
    updateFullscreenButton();
}

void StandaloneFullscreenWindow::moved()
{
    juce::StandaloneFilterWindow::moved();

    // Not a drag of the title bar or a border (those hold a mouse button), not the window's own
    // placement and not full screen: the window manager moved it, perhaps off a monitor that went away.
    if (fitted && ! placingWindow && ! fullscreenRequested && ! isFullscreen()
        && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        movedBySystem = true;
        lastSystemMove = juce::Time::getMillisecondCounter();
    }

    updateSizeLimits();
}

void StandaloneFullscreenWindow::followDisplayChange()
{
    // JUCE on Linux keeps the layout it read at start-up; the window asks it to read the layout again.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    const auto before = displays.displays;
    displays.refresh();

    const auto same = [] (const juce::Displays::Display& a, const juce::Displays::Display& b)
    { return a.totalArea == b.totalArea && a.userArea == b.userArea && std::abs (a.scale - b.scale) < 1.0e-9; };

    if (before.size() == displays.displays.size()
        && std::equal (before.begin(), before.end(), displays.displays.begin(), same))
        return;

    if (! fitted || fullscreenRequested || isFullscreen())
        return;

    const auto outer = systemFrame().addedTo (getBounds());
    const auto* display = displays.getDisplayForRect (outer);

    // A window on no display at all goes to the nearest one.
    if (display != nullptr && ! display->totalArea.intersects (outer))
        display = displays.getDisplayForPoint (outer.getCentre());

    if (display == nullptr || display->userArea.contains (outer))
    {
        updateSizeLimits();
        return;
    }

    const juce::ScopedValueSetter<bool> placing (placingWindow, true);

    if (auto* editor = findEditor())
    {
        const auto scale = fitEditorScale (display->userArea, editorFrame(), { editor->getWidth(), editor->getHeight() });

        if (scale < editorScale)
        {
            editorScale = scale;
            editor->setScaleFactor (scale);
        }
    }

    placeInUserArea (display->userArea, systemFrame().addedTo (getBounds()).getPosition());
    updateSizeLimits();
}

void StandaloneFullscreenWindow::placeInUserArea (juce::Rectangle<int> userArea, std::optional<juce::Point<int>> topLeft)
{
    const auto outer = systemFrame().addedTo (getBounds());
    const juce::ScopedValueSetter<bool> placing (placingWindow, true);
    setBounds (systemFrame().subtractedFrom (placeWindowInUserArea (userArea, { outer.getWidth(), outer.getHeight() }, topLeft)));
}

juce::BorderSize<int> StandaloneFullscreenWindow::systemFrame() const
{
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

juce::BorderSize<int> StandaloneFullscreenWindow::editorFrame()
{
    return systemFrame().addedTo (getContentComponentBorder());
}

void StandaloneFullscreenWindow::fitToDisplay()
{
    auto* editor = findEditor();

    if (editor == nullptr)
        return;

    const juce::Point<int> editorSize { editor->getWidth(), editor->getHeight() };

    if (auto* own = editor->getConstrainer())
        editorOwnLimits = { { own->getMinimumWidth(), own->getMinimumHeight() }, { own->getMaximumWidth(), own->getMaximumHeight() } };
    else
        editorOwnLimits = { editorSize, editorSize };

    // The position the framework saved when the window last closed, with the framework's own "none";
    // a window already fitted once keeps its place.
    std::optional<juce::Point<int>> savedTopLeft;

    if (fitted)
        savedTopLeft = systemFrame().addedTo (getBounds()).getPosition();
    else if (auto* holder = getPluginHolder())
        if (auto* props = holder->settings.get())
        {
            constexpr int none = -100;
            const auto x = props->getIntValue ("windowX", none);
            const auto y = props->getIntValue ("windowY", none);

            if (x != none && y != none)
                savedTopLeft = juce::Point<int> { x, y };
        }

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = savedTopLeft.has_value() ? displays.getDisplayForRect (systemFrame().addedTo (getBounds()).withPosition (*savedTopLeft))
                                                   : displays.getPrimaryDisplay();

    if (display == nullptr)
        return;

    editorScale = fitEditorScale (display->userArea, editorFrame(), editorSize);

    // The framework's content follows the editor's transformed size, and the window its content.
    if (editorScale < 1.0f)
        editor->setScaleFactor (editorScale);

    placeInUserArea (display->userArea, savedTopLeft);

    fitted = true;
    fittedEditor = editor;
    setConstrainer (&windowConstrainer);
    editor->setConstrainer (&editorConstrainer);
    updateSizeLimits();
}

void StandaloneFullscreenWindow::updateSizeLimits()
{
    if (! fitted || fullscreenRequested || isFullscreen())
        return;

    const auto outer = systemFrame().addedTo (getBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);

    if (display == nullptr)
        return;

    const auto frame = editorFrame();
    const auto editorLimits = fitEditorSizeLimits (editorOwnLimits, editorScale, display->userArea, frame, outer.getPosition());
    editorConstrainer.setSizeLimits (editorLimits.minimum.x, editorLimits.minimum.y, editorLimits.maximum.x, editorLimits.maximum.y);

    const auto smallest = scaledEditorSize (editorOwnLimits.minimum, editorScale);
    const auto largest = scaledEditorSize (editorOwnLimits.maximum, editorScale);
    windowConstrainer.setSizeLimits (smallest.x + frame.getLeftAndRight(), smallest.y + frame.getTopAndBottom(),
                                     largest.x + frame.getLeftAndRight(), largest.y + frame.getTopAndBottom());
}

void StandaloneFullscreenWindow::closeButtonPressed()
{
    if (closeRequestedCallback != nullptr)
    {
        closeRequestedCallback();
        return;
    }

    if (auto* holder = getPluginHolder())
        holder->savePluginState();

    juce::JUCEApplicationBase::quit();
}

void StandaloneFullscreenWindow::focusGained (FocusChangeType cause)
{
    juce::StandaloneFilterWindow::focusGained (cause);

    // JUCE gives the focus to the window itself when the system activates it and no control inside held
    // it before (at the first start, back from a dialog of its own). Keys then stop at the frame and Tab
    // has nowhere to go from it, so the editor takes the focus.
    if (hasKeyboardFocus (false))
        if (auto* editor = findEditor(); editor != nullptr && editor->isShowing())
            editor->grabKeyboardFocus();
}

bool StandaloneFullscreenWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() == juce::KeyPress::F11Key)
    {
        toggleFullscreen();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey && isFullscreen())
    {
        exitFullscreen();
        return true;
    }

    return false;
}

bool StandaloneFullscreenWindow::isFullscreen() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() == this;
}

juce::AudioProcessorEditor* StandaloneFullscreenWindow::findEditor() const
{
    if (auto* content = getContentComponent())
        for (auto* child : content->getChildren())
            if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (child))
                return editor;

    return nullptr;
}

void StandaloneFullscreenWindow::toggleFullscreen()
{
    if (isFullscreen())
    {
        exitFullscreen();
        return;
    }

    // Bounds are taken once per entry; a watchdog re-entry must not overwrite them with full-screen ones.
    if (! fullscreenRequested)
        savedBounds = getBounds();

    fullscreenRequested = true;

    if (savedWindowConstrainer == nullptr)
        savedWindowConstrainer = getConstrainer();

    setConstrainer (nullptr);

    if (auto* editor = findEditor())
    {
        if (constrainedEditor == nullptr)
        {
            constrainedEditor = editor;
            savedEditorConstrainer = editor->getConstrainer();
        }

        editor->setConstrainer (nullptr);

        // A scaled editor's on-screen size is rounded up to whole pixels, so one sized from the display
        // could end a pixel past it; it keeps a largest size that fits and no smallest one.
        if (editorScale < 1.0f)
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
            {
                const EditorSizeLimits unlimited { { 0, 0 }, { std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max() / 2 } };
                const auto limits = fitEditorSizeLimits (unlimited, editorScale, display->totalArea, {}, display->totalArea.getPosition());
                fullscreenEditorConstrainer.setSizeLimits (0, 0, limits.maximum.x, limits.maximum.y);
                editor->setConstrainer (&fullscreenEditorConstrainer);
            }
    }

    juce::Desktop::getInstance().setKioskModeComponent (this, false);
    updateFullscreenButton();
}

void StandaloneFullscreenWindow::exitFullscreen()
{
    // Kiosk mode hands back the bounds it took and the saved ones follow: the window's own placement.
    const juce::ScopedValueSetter<bool> placing (placingWindow, true);
    fullscreenRequested = false;
    juce::Desktop::getInstance().setKioskModeComponent (nullptr);

    if (savedWindowConstrainer != nullptr)
    {
        setConstrainer (savedWindowConstrainer);
        savedWindowConstrainer = nullptr;

        if (auto* editor = constrainedEditor.getComponent())
            editor->setConstrainer (savedEditorConstrainer);

        constrainedEditor = nullptr;
        savedEditorConstrainer = nullptr;
    }

    if (savedBounds.getWidth() > 0 && savedBounds.getHeight() > 0)
        setBounds (savedBounds);

    updateSizeLimits();
    updateFullscreenButton();
}

void StandaloneFullscreenWindow::updateFullscreenButton()
{
    const bool inKioskMode = isFullscreen();
    fullscreenButton.setButtonText (inKioskMode ? "EXIT FULLSCREEN" : "FULLSCREEN");

    if (fullscreenButtonBoundsCallback != nullptr)
        fullscreenButton.setBounds (fullscreenButtonBoundsCallback (inKioskMode));
}

void StandaloneFullscreenWindow::reportAudioDevice()
{
    auto& devices = getDeviceManager();
    const auto now = juce::Time::getMillisecondCounter();

    // A JACK device whose server went away closes itself but stays the current device, and choosing
    // it again in the options changes nothing (its selector shows the same device as chosen, and the
    // manager keeps a current device whose setup is asked for again). It is let go, and opened again
    // with the same setup once its server is back, until the user chooses another device or none.
    if (auto* device = devices.getCurrentAudioDevice(); device != nullptr && ! device->isOpen())
    {
        lostDevice = LostDevice { devices.getCurrentAudioDeviceType(), devices.getAudioDeviceSetup() };
        lastReopenAttempt = now;
        devices.closeAudioDevice();
    }
    else if (device != nullptr)
    {
        lostDevice.reset();
    }
    else if (lostDevice.has_value() && now - lastReopenAttempt >= reopenIntervalMilliseconds)
    {
        lastReopenAttempt = now;

        // The options' choices are the manager's explicit settings; a failed reopen leaves them alone.
        const auto chosen = devices.createStateXml();
        const auto userChoseAgain = devices.getCurrentAudioDeviceType() != lostDevice->type
                                    || (chosen != nullptr
                                        && (chosen->getStringAttribute ("audioOutputDeviceName") != lostDevice->setup.outputDeviceName
                                            || chosen->getStringAttribute ("audioInputDeviceName") != lostDevice->setup.inputDeviceName));

        if (userChoseAgain)
            lostDevice.reset();
        else
            devices.setAudioDeviceSetup (lostDevice->setup, false);
    }

    // No sound card or server, a device that failed to open, one the user closed or one whose server
    // stopped answering: the processor is not called, so nothing it plays or records moves.
    auto* current = devices.getCurrentAudioDevice();
    const auto running = heartbeat.isBeating (current, now);

    if (auto* processor = dynamic_cast<VortisaneAudioProcessor*> (getAudioProcessor()))
    {
        processor->setAudioDeviceRunning (running);
        // Asked of the device each time: JACK's buffer size changes without telling its clients.
        processor->setAudioDeviceBlockSize (current != nullptr && current->isOpen() ? current->getCurrentBufferSizeSamples() : 0);
    }
}

void StandaloneFullscreenWindow::timerCallback()
{
    reportAudioDevice();

    if (movedBySystem && juce::Time::getMillisecondCounter() - lastSystemMove >= displayCheckDelayMilliseconds)
    {
        movedBySystem = false;
        followDisplayChange();
    }

    // "Reset to default state" in the options menu builds a new editor at its own size and scale.
    if (fitted && ! fullscreenRequested && ! isFullscreen() && findEditor() != fittedEditor.getComponent())
        fitToDisplay();

    if (fullscreenRequested && isShowing() && ! isFullscreen())
    {
        juce::Desktop::getInstance().setKioskModeComponent (this, false);
        updateFullscreenButton();
    }
}

std::unique_ptr<StandaloneFullscreenWindow> createMainWindow (juce::PropertySet* settings)
{
    return std::make_unique<StandaloneFullscreenWindow> ("Vortisane", juce::Colour (0xff000000), settings);
}
} // namespace radoviri
