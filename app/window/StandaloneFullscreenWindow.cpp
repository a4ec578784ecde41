#include "app/window/StandaloneFullscreenWindow.h"

#include "processor/VortisaneAudioProcessor.h"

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
} // namespace

StandaloneFullscreenWindow::StandaloneFullscreenWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (title, background, settings, false, {}, nullptr, stereoOutputOnly(), false)
{
    // Like the options button next to it: a title-bar button reacts on press, not release.
    fullscreenButton.setTriggeredOnMouseDown (true);
    fullscreenButton.onClick = [this] { toggleFullscreen(); };
    juce::Component::addAndMakeVisible (fullscreenButton);

    addKeyListener (this);
    reportAudioDevice();
    startTimer (watchdogIntervalMilliseconds);
    resized();
}

StandaloneFullscreenWindow::~StandaloneFullscreenWindow()
{
    stopTimer();
    removeKeyListener (this);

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
    }

    juce::Desktop::getInstance().setKioskModeComponent (this, false);
    updateFullscreenButton();
}

void StandaloneFullscreenWindow::exitFullscreen()
{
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
    // No sound card or server, a device that failed to open or one the user closed: the processor
    // is never called, so nothing it plays or records moves.
    auto* device = getDeviceManager().getCurrentAudioDevice();

    if (auto* processor = dynamic_cast<VortisaneAudioProcessor*> (getAudioProcessor()))
        processor->setAudioDeviceRunning (device != nullptr && device->isPlaying());
}

void StandaloneFullscreenWindow::timerCallback()
{
    reportAudioDevice();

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
