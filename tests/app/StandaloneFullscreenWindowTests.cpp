#include "app/window/StandaloneFullscreenWindow.h"
#include "editor/VortisaneAudioProcessorEditor.h"
#include "editor/status/TransportDisplay.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>
#include <optional>

using radoviri::StandaloneFullscreenWindow;

namespace
{
juce::TextButton* findOptionsButton (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == "Options")
                return button;

    return nullptr;
}

juce::AudioProcessorEditor* findEditor (StandaloneFullscreenWindow& window)
{
    for (auto* child : window.getContentComponent()->getChildren())
        if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (child))
            return editor;

    return nullptr;
}

// JUCE installs a forgiving X error handler only in an application process; in the test process
// Xlib's default handler would end the run on the first harmless error (a window manager atom that a
// bare Xvfb never created, for instance). The handler is set through the library JUCE already loaded.
void tolerateXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// The desktop reports one display with these areas for as long as this lives, as a smaller monitor
// would; the X server's own screen stays as it is.
class ScopedDisplay
{
public:
    ScopedDisplay (juce::Rectangle<int> totalArea, juce::Rectangle<int> userArea)
    {
        auto display = *displays().getPrimaryDisplay();
        display.isMain = true;
        display.totalArea = totalArea;
        display.userArea = userArea;
        displays().displays.clearQuick();
        displays().displays.add (display);
    }

    ~ScopedDisplay() { displays().refresh(); }

private:
    static juce::Displays& displays() { return const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()); }
};

juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            return child;

        if (auto* found = findById (*child, id))
            return found;
    }

    return nullptr;
}

void saveScreenshot (juce::Component& window, const juce::String& fileName)
{
    const juce::File folder (VORTISANE_SCREENSHOT_FOLDER);
    folder.createDirectory();
    const auto windowId = juce::String::toHexString (
            static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle())));
    juce::ChildProcess import;

    if (import.start (juce::StringArray { "import", "-window", "0x" + windowId, folder.getChildFile (fileName).getFullPathName() }))
        import.waitForProcessToFinish (20000);
}

// A device type with one device that an outside event can shut down the way JUCE's JACK device is
// shut down when its server goes away: the device stays the current one, closed and no longer playing.
class ServerDevice : public juce::AudioIODevice
{
public:
    ServerDevice() : juce::AudioIODevice ("server output", "Server") { latest = this; }
    ~ServerDevice() override
    {
        if (latest == this)
            latest = nullptr;
    }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        if (! serverUp)
            return "No server running";

        deviceOpen = true;
        return {};
    }
    void close() override { deviceOpen = false; }
    bool isOpen() override { return deviceOpen; }
    void start (juce::AudioIODeviceCallback* callback) override { playing = callback != nullptr; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    void serverWentAway()
    {
        playing = false;
        deviceOpen = false;
    }

    static inline ServerDevice* latest = nullptr;
    static inline bool serverUp = true;
    // The server's buffer size, which another program may change while the device stays open.
    static inline int bufferSize = 512;

private:
    bool deviceOpen = false, playing = false;
};

class ServerDeviceType : public juce::AudioIODeviceType
{
public:
    ServerDeviceType() : juce::AudioIODeviceType ("Server") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool forInput) const override { return forInput ? juce::StringArray() : juce::StringArray { "server output" }; }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override { return device != nullptr && ! asInput ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "server output" ? new ServerDevice() : nullptr;
    }
};

class FullscreenWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tolerateXErrors();

        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display";

        window = radoviri::createMainWindow (nullptr);
        window->setVisible (true);
        vortisane::testing::pumpMessages (50);
    }

    void TearDown() override
    {
        window = nullptr;
        vortisane::testing::pumpMessages (20);
    }

    bool pressThroughPeer (const juce::KeyPress& key)
    {
        auto* peer = window->getPeer();
        return peer != nullptr && peer->handleKeyPress (key);
    }

    // A left click on a component inside the window, entered at the window's peer.
    void clickThroughPeer (juce::Component& target)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto position = window->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        eventTime = juce::jmax (eventTime + 1000, juce::Time::currentTimeMillis());

        for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, eventTime += 20);

        vortisane::testing::pumpMessages (20);
    }

    // A left-button drag inside the window, from and to points in the window's coordinates, at the peer.
    void dragThroughPeer (juce::Point<int> from, juce::Point<int> to)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        const auto send = [&] (juce::Point<int> position, juce::ModifierKeys modifiers)
        {
            eventTime = juce::jmax (eventTime + 20, juce::Time::currentTimeMillis());
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, eventTime);
        };
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);

        send (from, {});
        send (from, down);

        for (int step = 1; step <= 8; ++step)
            send (from + (to - from) * step / 8, down);

        send (to, {});
        vortisane::testing::pumpMessages (20);
    }

    std::unique_ptr<StandaloneFullscreenWindow> window;
    juce::int64 eventTime = 0;
};
} // namespace

TEST_F (FullscreenWindow, PlacesBothTitleBarButtons)
{
    struct Case
    {
        int titleBarHeight;
        juce::Rectangle<int> options, fullscreen;
    };

    const Case cases[] = {
        { 26, { 8, 6, 60, 18 }, { 74, 6, 94, 18 } },
        { 20, { 8, 6, 60, 12 }, { 74, 6, 94, 18 } },
        { 34, { 8, 6, 60, 26 }, { 74, 6, 94, 26 } },
    };

    auto* options = findOptionsButton (*window);
    ASSERT_NE (options, nullptr);

    for (const auto& c : cases)
    {
        window->setTitleBarHeight (c.titleBarHeight);
        EXPECT_EQ (options->getBounds(), c.options) << c.titleBarHeight;
        EXPECT_EQ (window->getFullscreenButton().getBounds(), c.fullscreen) << c.titleBarHeight;
    }

    // With the system's own title bar the framework reports height 0: the options button collapses,
    // the full-screen button keeps its minimum height.
    window->setTitleBarHeight (26);
    window->setUsingNativeTitleBar (true);
    options = findOptionsButton (*window);
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getBounds(), juce::Rectangle<int> (8, 6, 60, 0));
    EXPECT_EQ (window->getFullscreenButton().getBounds(), juce::Rectangle<int> (74, 6, 94, 18));
    window->setUsingNativeTitleBar (false);

    EXPECT_EQ (window->getFullscreenButton().getButtonText(), "FULLSCREEN");
    EXPECT_TRUE (window->getFullscreenButton().isVisible());
    EXPECT_EQ (window->getName(), "Vortisane");
}

TEST_F (FullscreenWindow, F11CoversTheDisplayAndF11OrEscapeRestoresBoundsAndLimits)
{
    auto* editor = findEditor (*window);
    ASSERT_NE (editor, nullptr);

    const auto windowedBounds = window->getBounds();
    auto* windowConstrainer = window->getConstrainer();
    auto* editorConstrainer = editor->getConstrainer();
    ASSERT_NE (editorConstrainer, nullptr);
    const auto editorMaximumHeight = editorConstrainer->getMaximumHeight();

    const auto display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds())->totalArea;

    // The keys start where a user's would: at the editor when it holds the focus.
    window->toFront (true);
    editor->grabKeyboardFocus();

    for (const auto& leave :
         { juce::KeyPress (juce::KeyPress::F11Key, juce::ModifierKeys::shiftModifier, 0), juce::KeyPress (juce::KeyPress::escapeKey) })
    {
        ASSERT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::F11Key)));
        vortisane::testing::pumpMessages (50);

        EXPECT_TRUE (window->isFullscreen());
        EXPECT_EQ (window->getBounds(), display);
        EXPECT_EQ (window->getFullscreenButton().getButtonText(), "EXIT FULLSCREEN");
        EXPECT_EQ (window->getConstrainer(), nullptr);
        EXPECT_EQ (editor->getConstrainer(), nullptr);
        // In kiosk mode the framework draws no title bar; the editor takes the whole display and the
        // title-bar buttons float above it.
        EXPECT_EQ (editor->getScreenBounds(), display);
        EXPECT_TRUE (window->getFullscreenButton().isShowing());

        if (display.getWidth() > VortisaneAudioProcessorEditor::maximumWidth
            && display.getHeight() > VortisaneAudioProcessorEditor::maximumHeight)
        {
            EXPECT_GT (editor->getWidth(), VortisaneAudioProcessorEditor::maximumWidth);
            EXPECT_GT (editor->getHeight(), VortisaneAudioProcessorEditor::maximumHeight);
        }

        ASSERT_TRUE (pressThroughPeer (leave));
        vortisane::testing::pumpMessages (50);

        EXPECT_FALSE (window->isFullscreen());
        EXPECT_EQ (window->getBounds(), windowedBounds);
        EXPECT_EQ (window->getFullscreenButton().getButtonText(), "FULLSCREEN");
        EXPECT_EQ (window->getConstrainer(), windowConstrainer);
        EXPECT_EQ (editor->getConstrainer(), editorConstrainer);
        EXPECT_EQ (editor->getConstrainer()->getMinimumWidth(), VortisaneAudioProcessorEditor::minimumWidth);
        EXPECT_EQ (editor->getConstrainer()->getMaximumHeight(), editorMaximumHeight);
    }
}

TEST_F (FullscreenWindow, OpensInsideTheUserAreaWithTheWholeEditorScaledToFit)
{
    const auto isInside = [] (juce::Rectangle<int> area, juce::Rectangle<int> r) { return area.contains (r); };

    // The display this run was given (a bare X server has no system frame around the window).
    {
        const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        auto* editor = findEditor (*window);
        ASSERT_NE (editor, nullptr);
        EXPECT_PRED2 (isInside, userArea, window->getBounds());
        EXPECT_PRED2 (isInside, userArea, editor->getScreenBounds());

        if (userArea.getWidth() >= 1188 && userArea.getHeight() >= 754)
        {
            EXPECT_EQ (window->getEditorScale(), 1.0f);
            EXPECT_TRUE (editor->getTransform().isIdentity());
        }
    }

    window = nullptr;
    vortisane::testing::pumpMessages (20);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> totalArea, userArea;
        std::optional<juce::Point<int>> savedTopLeft;
        float scale;
    };

    const Case cases[] = {
        { "1280x720", { 0, 0, 1280, 720 }, { 0, 0, 1280, 720 }, std::nullopt, 0.952f },
        { "1280x720-top-panel", { 0, 0, 1280, 720 }, { 0, 30, 1280, 690 }, std::nullopt, 0.911f },
        // Closed last on a bigger display, far right and down.
        { "1280x720-saved-on-bigger", { 0, 0, 1280, 720 }, { 0, 0, 1280, 720 }, juce::Point<int> { 1700, 900 }, 0.952f },
        { "1024x600", { 0, 0, 1024, 600 }, { 0, 0, 1024, 600 }, std::nullopt, 0.786f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedDisplay display (c.totalArea, c.userArea);
        juce::PropertySet settings;

        if (c.savedTopLeft.has_value())
        {
            settings.setValue ("windowX", c.savedTopLeft->x);
            settings.setValue ("windowY", c.savedTopLeft->y);
        }

        window = radoviri::createMainWindow (&settings);
        window->setVisible (true);
        vortisane::testing::pumpMessages (50);

        auto* editor = findEditor (*window);
        ASSERT_NE (editor, nullptr);
        auto* status = findById (*editor, "transportStatus");
        ASSERT_NE (status, nullptr);

        // The whole editor, down to its transport row and status line, is on the display at its own
        // size and layout, drawn smaller.
        EXPECT_FLOAT_EQ (window->getEditorScale(), c.scale);
        EXPECT_EQ (editor->getBounds().getWidth(), VortisaneAudioProcessorEditor::defaultWidth);
        EXPECT_EQ (editor->getBounds().getHeight(), VortisaneAudioProcessorEditor::defaultHeight);
        EXPECT_PRED2 (isInside, c.userArea, window->getBounds());
        EXPECT_PRED2 (isInside, window->getScreenBounds(), editor->getScreenBounds());
        EXPECT_PRED2 (isInside, c.userArea, status->getScreenBounds());
        EXPECT_NEAR (editor->getScreenBounds().getHeight(), VortisaneAudioProcessorEditor::defaultHeight * c.scale, 1.0);

        if (c.savedTopLeft.has_value())
        {
            EXPECT_EQ (window->getBounds().getBottomRight(), c.userArea.getBottomRight());
        }

        if (c.scale == 0.952f)
            saveScreenshot (*window, juce::String ("standalone-fits-") + c.name + ".png");

        // The editor's corner dragged far past the display's edge, through the peer: the window
        // stops at the user area.
        juce::ResizableCornerComponent* corner = nullptr;

        for (auto* child : editor->getChildren())
            if (auto* found = dynamic_cast<juce::ResizableCornerComponent*> (child))
                corner = found;

        ASSERT_NE (corner, nullptr);
        ASSERT_TRUE (corner->isVisible());
        const auto cornerGrip = [&] { return window->getLocalPoint (corner, juce::Point<int> (corner->getWidth() * 3 / 4, corner->getHeight() * 3 / 4)); };

        dragThroughPeer (cornerGrip(), cornerGrip() + juce::Point<int> { 900, 700 });
        EXPECT_PRED2 (isInside, c.userArea, window->getBounds());
        EXPECT_PRED2 (isInside, c.userArea, editor->getScreenBounds());

        // Shrunk as far as it goes: the editor's own smallest size, drawn at the same scale.
        dragThroughPeer (cornerGrip(), cornerGrip() - juce::Point<int> { 900, 700 });
        EXPECT_EQ (editor->getWidth(), VortisaneAudioProcessorEditor::minimumWidth);
        EXPECT_EQ (editor->getHeight(), VortisaneAudioProcessorEditor::minimumHeight);
        EXPECT_LT (window->getWidth(), VortisaneAudioProcessorEditor::minimumWidth + 8);
        EXPECT_LT (window->getHeight(), VortisaneAudioProcessorEditor::minimumHeight + 34);
        EXPECT_PRED2 (isInside, c.userArea, window->getBounds());
        const auto smallest = window->getBounds();

        // The window's own bottom-right border dragged past the display.
        const auto borderGrip = juce::Point<int> (window->getWidth() - 2, window->getHeight() - 2);
        dragThroughPeer (borderGrip, borderGrip + juce::Point<int> { 900, 700 });
        EXPECT_GT (window->getWidth(), smallest.getWidth());
        EXPECT_GT (window->getHeight(), smallest.getHeight());
        EXPECT_PRED2 (isInside, c.userArea, window->getBounds());
        EXPECT_PRED2 (isInside, c.userArea, status->getScreenBounds());
        EXPECT_GE (editor->getWidth(), VortisaneAudioProcessorEditor::minimumWidth);
        EXPECT_GE (editor->getHeight(), VortisaneAudioProcessorEditor::minimumHeight);

        // Full screen covers the whole display and gives the bounds back.
        const auto windowed = window->getBounds();
        window->toFront (true);
        editor->grabKeyboardFocus();
        ASSERT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::F11Key)));
        vortisane::testing::pumpMessages (50);
        EXPECT_TRUE (window->isFullscreen());
        EXPECT_EQ (window->getBounds(), c.totalArea);
        EXPECT_EQ (editor->getScreenBounds(), c.totalArea);
        ASSERT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::escapeKey)));
        vortisane::testing::pumpMessages (50);
        EXPECT_FALSE (window->isFullscreen());
        EXPECT_EQ (window->getBounds(), windowed);

        // The options menu's reset builds a new editor, which is fitted in turn.
        window->resetToDefaultState();
        vortisane::testing::pumpMessages (3 * StandaloneFullscreenWindow::watchdogIntervalMilliseconds);

        // A loaded machine may run the watchdog late; it fits the new editor within a few rounds.
        for (int round = 0; round < 50; ++round)
        {
            editor = findEditor (*window);

            if (editor != nullptr && editor->getTransform().mat00 == c.scale && c.userArea.contains (window->getBounds()))
                break;

            vortisane::testing::pumpMessages (StandaloneFullscreenWindow::watchdogIntervalMilliseconds);
        }

        editor = findEditor (*window);
        ASSERT_NE (editor, nullptr);
        EXPECT_FLOAT_EQ (editor->getTransform().mat00, c.scale);
        EXPECT_FLOAT_EQ (editor->getTransform().mat11, c.scale);
        EXPECT_PRED2 (isInside, c.userArea, window->getBounds());
        EXPECT_PRED2 (isInside, c.userArea, editor->getScreenBounds());

        window = nullptr;
        vortisane::testing::pumpMessages (20);
    }
}

// The window manager moves the window (no mouse button held) a little past the right edge of the real
// display. Where the layout JUCE read at start-up still holds a second monitor there, as it does on
// Linux after that monitor was unplugged, the window comes back inside the display that is there;
// where the layout did not change, the window stays where the system put it.
TEST_F (FullscreenWindow, AfterTheSystemMovedItTheWindowFollowsAChangedMonitorLayout)
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    const auto real = *displays.getPrimaryDisplay();
    for (const bool unplugged : { false, true })
    {
        const juce::Point<int> systemPlace { real.userArea.getRight() - 200, real.userArea.getY() + (unplugged ? 60 : 40) };
        SCOPED_TRACE (unplugged ? "monitor unplugged" : "layout unchanged");
        displays.refresh();

        if (unplugged)
        {
            auto second = real;
            second.isMain = false;
            second.totalArea = real.totalArea.translated (real.totalArea.getWidth(), 0);
            second.userArea = second.totalArea;
            displays.displays.add (second);
        }

        window->setTopLeftPosition (systemPlace);

        // Past the time the window rests before reading the layout, and a few watchdog rounds more
        // (a loaded machine may run the watchdog late).
        for (int round = 0; round < 50; ++round)
        {
            vortisane::testing::pumpMessages (StandaloneFullscreenWindow::watchdogIntervalMilliseconds);

            if (round >= 10 && (! unplugged || real.userArea.contains (window->getBounds())))
                break;
        }

        if (! unplugged)
        {
            EXPECT_EQ (window->getPosition(), systemPlace);
            continue;
        }

        EXPECT_EQ (displays.displays.size(), 1);
        EXPECT_TRUE (real.userArea.contains (window->getBounds())) << window->getBounds().toString();
        auto* editor = findEditor (*window);
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (real.userArea.contains (editor->getScreenBounds()));

        // Full screen covers the display that is there, and gives the bounds back.
        const auto windowed = window->getBounds();
        window->toFront (true);
        editor->grabKeyboardFocus();
        ASSERT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::F11Key)));
        vortisane::testing::pumpMessages (50);
        EXPECT_EQ (window->getBounds(), real.totalArea);
        ASSERT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::escapeKey)));
        vortisane::testing::pumpMessages (50);
        EXPECT_EQ (window->getBounds(), windowed);
    }

    displays.refresh();
}

TEST_F (FullscreenWindow, EscapeWhileWindowedIsNotConsumed)
{
    const auto bounds = window->getBounds();
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), window.get()));
    EXPECT_FALSE (window->keyPressed (juce::KeyPress ('f'), window.get()));
    EXPECT_FALSE (window->isFullscreen());
    EXPECT_EQ (window->getBounds(), bounds);

    // Without a saved entry, leaving does not move the window.
    window->exitFullscreen();
    EXPECT_EQ (window->getBounds(), bounds);
}

// When the system activates the window and no control inside it held the keyboard before (the first
// start, or back from a dialog of its own), JUCE gives the focus to the window itself. The frame must
// pass it on to the editor: keys stop at the focused component's parents, and Tab from the frame has
// nowhere to go, so the shortcuts and the whole keyboard path would be dead until a mouse click.
TEST_F (FullscreenWindow, TheEditorTakesTheKeyboardWhenTheWindowIsActivated)
{
    auto* editor = findEditor (*window);
    ASSERT_NE (editor, nullptr);
    window->toFront (true);
    vortisane::testing::pumpMessages (20);

    window->grabKeyboardFocus();
    vortisane::testing::pumpMessages (20);
    EXPECT_TRUE (editor->hasKeyboardFocus (true));
    EXPECT_TRUE (pressThroughPeer (juce::KeyPress ('l', juce::ModifierKeys::commandModifier, 0)));
}

// FULLSCREEN is a mouse control (F11 is the keyboard's): clicking it leaves the keyboard in the
// editor, so Escape, Space and the shortcuts answer at once in the full screen.
TEST_F (FullscreenWindow, ClickingFullscreenLeavesTheKeyboardInTheEditor)
{
    auto* editor = findEditor (*window);
    ASSERT_NE (editor, nullptr);
    window->toFront (true);
    editor->grabKeyboardFocus();
    vortisane::testing::pumpMessages (20);
    ASSERT_TRUE (editor->hasKeyboardFocus (true));

    clickThroughPeer (window->getFullscreenButton());
    vortisane::testing::pumpMessages (50);
    ASSERT_TRUE (window->isFullscreen());
    EXPECT_TRUE (editor->hasKeyboardFocus (true));
    EXPECT_TRUE (pressThroughPeer (juce::KeyPress ('l', juce::ModifierKeys::commandModifier, 0)));

    EXPECT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::escapeKey)));
    vortisane::testing::pumpMessages (50);
    EXPECT_FALSE (window->isFullscreen());
}

TEST_F (FullscreenWindow, WatchdogReentersKioskModeAndLeavingRestoresTheFirstBounds)
{
    const auto windowedBounds = window->getBounds();
    auto* editor = findEditor (*window);
    ASSERT_NE (editor, nullptr);
    auto* editorConstrainer = editor->getConstrainer();

    window->getFullscreenButton().triggerClick();
    vortisane::testing::pumpMessages (50);
    ASSERT_TRUE (window->isFullscreen());

    // The system takes the window out of kiosk mode behind its back.
    juce::Desktop::getInstance().setKioskModeComponent (nullptr);
    EXPECT_FALSE (window->isFullscreen());

    // The first full-screen paints of a new process can hold the message thread for a few watchdog
    // intervals on a loaded machine; the watchdog re-enters on the first tick it gets.
    for (int round = 0; round < 50 && ! window->isFullscreen(); ++round)
        vortisane::testing::pumpMessages (StandaloneFullscreenWindow::watchdogIntervalMilliseconds);

    EXPECT_TRUE (window->isFullscreen());

    window->toggleFullscreen();
    EXPECT_FALSE (window->isFullscreen());
    EXPECT_EQ (window->getBounds(), windowedBounds);
    EXPECT_EQ (editor->getConstrainer(), editorConstrainer);

    // Once left, the watchdog stays quiet.
    vortisane::testing::pumpMessages (3 * StandaloneFullscreenWindow::watchdogIntervalMilliseconds);
    EXPECT_FALSE (window->isFullscreen());
}

TEST_F (FullscreenWindow, ClosingWhileFullScreenHandsKioskModeBack)
{
    window->toggleFullscreen();
    ASSERT_TRUE (window->isFullscreen());

    int closeRequests = 0;
    window->closeRequestedCallback = [&] { ++closeRequests; };
    window->closeButtonPressed();
    EXPECT_EQ (closeRequests, 1);
    EXPECT_FALSE (juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    window = nullptr;
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
}

TEST_F (FullscreenWindow, OffersAlsaAndJackAndStartsWithoutAJackServer)
{
    juce::StringArray names;

    for (auto* type : window->getDeviceManager().getAvailableDeviceTypes())
        names.add (type->getTypeName());

    EXPECT_EQ (names.joinIntoString (","), "ALSA,JACK");

    auto* processor = window->getAudioProcessor();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Vortisane");
}

TEST_F (FullscreenWindow, EscapeCancelsACaptureFirstAndLeavesFullScreenAfter)
{
    auto* editor = findEditor (*window);
    auto* processor = dynamic_cast<VortisaneAudioProcessor*> (window->getAudioProcessor());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (processor, nullptr);

    // The test display has no sound card: the processor is prepared as a device would prepare it.
    processor->prepareToPlay (48000.0, 512);
    juce::String message;
    ASSERT_TRUE (processor->startSourcePreparation (vortisane::testing::writeWav ("fullscreen.wav", 2, 48000.0, 48000 * 2), message, false))
            << message;
    ASSERT_EQ (vortisane::testing::waitForPreparation (*processor).state, (int) SourcePreparationState::done);
    ASSERT_TRUE (processor->startCapture (1, false, message)) << message;

    window->toFront (true);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::F11Key)));
    vortisane::testing::pumpMessages (50);
    ASSERT_TRUE (window->isFullscreen());

    // The first Escape belongs to the capture; the window keeps its full screen.
    EXPECT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::escapeKey)));
    vortisane::testing::pumpMessages (50);
    EXPECT_FALSE (processor->isCapturing());
    EXPECT_TRUE (window->isFullscreen());

    // With no capture left, Escape reaches the window.
    EXPECT_TRUE (pressThroughPeer (juce::KeyPress (juce::KeyPress::escapeKey)));
    vortisane::testing::pumpMessages (50);
    EXPECT_FALSE (window->isFullscreen());
}

// The window on the server device type above, its device opened and playing.
class WindowOnAServer : public FullscreenWindow
{
protected:
    void SetUp() override
    {
        FullscreenWindow::SetUp();

        if (IsSkipped())
            return;

        processor = dynamic_cast<VortisaneAudioProcessor*> (window->getAudioProcessor());
        ASSERT_NE (processor, nullptr);
        ServerDevice::serverUp = true;
        ServerDevice::bufferSize = 512;
        devices().addAudioDeviceType (std::make_unique<ServerDeviceType>());
        devices().setCurrentAudioDeviceType ("Server", true);
        ASSERT_NE (ServerDevice::latest, nullptr);
        ASSERT_EQ (devices().getCurrentAudioDevice(), ServerDevice::latest);
        ASSERT_TRUE (ServerDevice::latest->isPlaying());
    }

    juce::AudioDeviceManager& devices() { return window->getDeviceManager(); }

    // Pumps the message loop until the condition holds or ten seconds have passed.
    static bool waitUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500 && ! condition(); ++i)
            vortisane::testing::pumpMessages (20);

        return condition();
    }

    VortisaneAudioProcessor* processor = nullptr;
};

TEST_F (WindowOnAServer, ADeviceThatSaysItPlaysButNeverCallsBackIsNotRunning)
{
    // As JUCE's JACK device does while its server is stopped: still playing, and never calling. A
    // device just opened has its time to call first.
    ASSERT_TRUE (waitUntil ([&] { return processor->isAudioDeviceRunning(); }));
    EXPECT_TRUE (waitUntil ([&] { return ! processor->isAudioDeviceRunning(); }));
    EXPECT_TRUE (ServerDevice::latest->isPlaying());
}

TEST_F (WindowOnAServer, ADeviceWhoseServerWentAwayPlaysAgainOnceTheServerIsBack)
{
    const auto serverGoesAway = [&]
    {
        ServerDevice::serverUp = false;
        ServerDevice::latest->serverWentAway();
    };

    ASSERT_TRUE (waitUntil ([&] { return processor->isAudioDeviceRunning(); }));

    // The server ends: the window says no device runs, and stays so while the server is away.
    serverGoesAway();
    EXPECT_TRUE (waitUntil ([&] { return ! processor->isAudioDeviceRunning(); }));
    vortisane::testing::pumpMessages (3000);
    EXPECT_FALSE (processor->isAudioDeviceRunning());
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr);

    // The server is back: the same device opens again with the same setup.
    ServerDevice::serverUp = true;
    EXPECT_TRUE (waitUntil ([&] { return devices().getCurrentAudioDevice() != nullptr && devices().getCurrentAudioDevice()->isPlaying(); }));
    EXPECT_TRUE (waitUntil ([&] { return processor->isAudioDeviceRunning(); }));
    EXPECT_EQ (devices().getCurrentAudioDeviceType(), "Server");
    EXPECT_EQ (devices().getAudioDeviceSetup().outputDeviceName, "server output");

    // Gone again, and this time the user chooses no device in the options: that choice stands.
    serverGoesAway();
    EXPECT_TRUE (waitUntil ([&] { return devices().getCurrentAudioDevice() == nullptr; }));
    auto none = devices().getAudioDeviceSetup();
    none.outputDeviceName = {};
    none.inputDeviceName = {};
    devices().setAudioDeviceSetup (none, true);
    ServerDevice::serverUp = true;
    vortisane::testing::pumpMessages (3000);
    EXPECT_EQ (devices().getCurrentAudioDevice(), nullptr);
}

TEST_F (WindowOnAServer, TheProcessorLearnsTheBufferSizeTheServerRunsAt)
{
    // JUCE prepared the processor for the device's size when it opened.
    ASSERT_TRUE (waitUntil ([&] { return processor->getAudioBlockSize() == 512; }));
    const auto prepared = processor->getBlockSize();

    // Another program changes the server's buffer size; JUCE's JACK device does not restart for it.
    for (const auto size : { 256, 1024, 512 })
    {
        ServerDevice::bufferSize = size;
        EXPECT_TRUE (waitUntil ([&] { return processor->getAudioBlockSize() == size; })) << size;
        EXPECT_EQ (processor->getBlockSize(), prepared);
    }

    // A device that closed runs at no size of its own.
    ServerDevice::bufferSize = 256;
    ServerDevice::serverUp = false;
    ServerDevice::latest->serverWentAway();
    EXPECT_TRUE (waitUntil ([&] { return processor->getAudioBlockSize() == processor->getBlockSize(); }));
    vortisane::testing::pumpMessages (300);
    EXPECT_EQ (processor->getAudioBlockSize(), processor->getBlockSize());
}

TEST_F (FullscreenWindow, WithoutAnAudioDevicePlayAndCaptureSayWhereToChooseOne)
{
    auto* editor = dynamic_cast<VortisaneAudioProcessorEditor*> (findEditor (*window));
    auto* processor = dynamic_cast<VortisaneAudioProcessor*> (window->getAudioProcessor());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (processor, nullptr);
    ASSERT_NE (findOptionsButton (*window), nullptr);

    // Whatever the machine offers, this run has no device: the watchdog tells the processor so.
    window->getDeviceManager().closeAudioDevice();

    for (int i = 0; i < 100 && processor->isAudioDeviceRunning(); ++i)
        vortisane::testing::pumpMessages (20);

    ASSERT_FALSE (processor->isAudioDeviceRunning());

    processor->prepareToPlay (48000.0, 512);
    juce::String message;
    ASSERT_TRUE (processor->startSourcePreparation (vortisane::testing::writeWav ("no-device.wav", 2, 48000.0, 48000 * 2), message, false))
            << message;
    ASSERT_EQ (vortisane::testing::waitForPreparation (*processor).state, (int) SourcePreparationState::done);

    EditorTestAccess access (*editor);
    const std::function<juce::Component*(juce::Component&)> findStatus = [&] (juce::Component& parent) -> juce::Component*
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == "transportStatus")
                return child;

            if (auto* found = findStatus (*child))
                return found;
        }

        return nullptr;
    };
    auto* statusLabel = findStatus (*editor);
    ASSERT_NE (statusLabel, nullptr);
    const auto status = [&] { return vortisane::testing::textOf (*statusLabel); };

    // The editor's timer posts the finished load first; the clicks come after it.
    for (int i = 0; i < 200 && ! status().contains ("SOURCE READY"); ++i)
        vortisane::testing::pumpMessages (20);

    clickThroughPeer (access.playButton());
    vortisane::testing::pumpMessages (100);
    EXPECT_FALSE (processor->isSourcePlaying());
    EXPECT_EQ (access.playButton().getButtonText(), "PLAY");
    EXPECT_TRUE (status().startsWith (noAudioDeviceText)) << status();
    EXPECT_TRUE (status().contains ("PLAY NEEDS A RUNNING AUDIO DEVICE")) << status();

    clickThroughPeer (access.captureButton());
    vortisane::testing::pumpMessages (100);
    EXPECT_FALSE (processor->isCapturing());
    EXPECT_EQ (access.captureButton().getButtonText(), "CAPTURE");
    EXPECT_TRUE (status().startsWith (noAudioDeviceText)) << status();
    EXPECT_TRUE (status().contains ("CAPTURE NEEDS A RUNNING AUDIO DEVICE")) << status();
    EXPECT_FALSE (status().contains ("PLAYING")) << status();
    EXPECT_FALSE (status().contains ("CAPTURING")) << status();

    // For a look at the whole window as the user meets it.
    {
        const juce::File folder (VORTISANE_SCREENSHOT_FOLDER);
        folder.createDirectory();
        const auto windowId = juce::String::toHexString (
                static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (window->getPeer()->getNativeHandle())));
        juce::ChildProcess import;

        if (import.start (juce::StringArray { "import", "-window", "0x" + windowId, folder.getChildFile ("standalone-no-audio-device.png").getFullPathName() }))
            import.waitForProcessToFinish (20000);
    }

    // Space plays nothing either.
    window->toFront (true);
    editor->grabKeyboardFocus();
    pressThroughPeer (juce::KeyPress (juce::KeyPress::spaceKey));
    vortisane::testing::pumpMessages (100);
    EXPECT_FALSE (processor->isSourcePlaying());
}

namespace
{
// The top-level windows that show an audio device selector of this device manager.
int windowsShowingDevicesOf (juce::AudioDeviceManager* manager)
{
    const std::function<bool (juce::Component&)> shows = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* selector = dynamic_cast<juce::AudioDeviceSelectorComponent*> (child))
                if (&selector->deviceManager == manager)
                    return true;

            if (shows (*child))
                return true;
        }

        return false;
    };

    int count = 0;

    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = juce::Desktop::getInstance().getComponent (i); window != nullptr && shows (*window))
            ++count;

    return count;
}
} // namespace

// Quitting with the Options menu's audio settings open: that dialog shows the window's own device
// manager, and it outlived the window, so the program reached into the deleted manager as it deleted
// the dialog on its way out. The dialog now goes with the window.
TEST_F (FullscreenWindow, TheAudioSettingsDialogGoesWithTheWindow)
{
    auto* options = findOptionsButton (*window);
    ASSERT_NE (options, nullptr);
    auto* manager = &window->getDeviceManager();

    // Options, then its first item, with the keys a user would press in the menu.
    clickThroughPeer (*options);
    juce::Component* menu = nullptr;

    for (int i = 0; i < 50 && menu == nullptr; ++i)
    {
        for (int c = juce::Desktop::getInstance().getNumComponents(); --c >= 0;)
            if (auto* shown = juce::Desktop::getInstance().getComponent (c); shown != nullptr && shown->getName() == "menu")
                menu = shown;

        vortisane::testing::pumpMessages (20);
    }

    ASSERT_NE (menu, nullptr);
    ASSERT_NE (menu->getPeer(), nullptr);
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

    for (int i = 0; i < 50 && windowsShowingDevicesOf (manager) == 0; ++i)
        vortisane::testing::pumpMessages (20);

    ASSERT_EQ (windowsShowingDevicesOf (manager), 1);

    window = nullptr;
    EXPECT_EQ (windowsShowingDevicesOf (manager), 0);
}
