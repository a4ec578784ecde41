#include "tests/editor/support/EditorWindow.h"

#include "processor/VortisaneAudioProcessor.h"
#include "tests/support/TestProcessors.h"

#include <dlfcn.h>

namespace vortisane::testing
{
namespace
{
juce::String kindOf (const juce::Component& c)
{
    if (dynamic_cast<const juce::ToggleButton*> (&c) != nullptr)
        return "toggle";
    if (dynamic_cast<const juce::TextButton*> (&c) != nullptr)
        return "button";
    if (dynamic_cast<const juce::ComboBox*> (&c) != nullptr)
        return "combo";
    if (dynamic_cast<const juce::Slider*> (&c) != nullptr)
        return "slider";
    if (dynamic_cast<const juce::Label*> (&c) != nullptr)
        return "label";
    if (dynamic_cast<const juce::TextEditor*> (&c) != nullptr)
        return "text";
    return "component";
}

void dumpInto (juce::String& out, const juce::Component& parent, int depth)
{
    for (auto* child : parent.getChildren())
    {
        if (depth > 1 && child->getComponentID().isEmpty())
        {
            dumpInto (out, *child, depth + 1);
            continue;
        }

        const auto b = child->getBounds();
        out << juce::String::repeatedString ("  ", depth - 1) << (child->getComponentID().isEmpty() ? "-" : child->getComponentID())
            << " | " << kindOf (*child) << " | " << (child->isVisible() ? "visible" : "hidden") << " | "
            << (child->getWantsKeyboardFocus() ? "focus" : "nofocus") << " | " << b.getX() << "," << b.getY() << "," << b.getWidth() << ","
            << b.getHeight() << "\n";
        dumpInto (out, *child, depth + 1);
    }
}

// Without a window manager (Xvfb) JUCE asks for window-manager atoms that do not exist; JUCE's own
// X error handler, which ignores such errors, is installed only in applications, so a test process
// would be ended by Xlib's default handler. The same handler is installed here instead.
void ignoreXErrorsOnce()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

        if (library == nullptr)
            return false;

        auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler"));

        if (setHandler == nullptr)
            return false;

        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();

    juce::ignoreUnused (installed);
}

juce::Component* findIn (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            return child;

        if (auto* found = findIn (*child, id))
            return found;
    }

    return nullptr;
}
} // namespace

void ignoreMissingWindowManagerErrors()
{
    ignoreXErrorsOnce();
}

EditorWindow::EditorWindow (VortisaneAudioProcessor& p) : processor (p)
{
    ignoreXErrorsOnce();
    // The real pointer rests in the screen's corner, away from the window: JUCE follows it for hover
    // and tooltips, and only the events the test enters should move the mouse over the editor.
    juce::Desktop::setMousePosition ({ 1919, 1079 });
    editorComponent.reset (dynamic_cast<VortisaneAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    jassert (editorComponent != nullptr);
    access().stopTimer();

    editorComponent->setTopLeftPosition (40, 30);
    editorComponent->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
    editorComponent->setVisible (true);
    editorComponent->toFront (true);

    // Let the X server map the window and JUCE paint it once.
    for (int i = 0; i < 50 && ! editorComponent->isShowing(); ++i)
        pumpMessages (10);

    // The X focus can only be set once the window is viewable, and the window's first focus-in
    // event can move JUCE's focus, taking it from whatever a test has clicked meanwhile. So the window
    // takes the X focus now, while a child holds the JUCE focus, and the events that follow are
    // delivered before the test starts. (Waiting for the editor itself to receive the focus would
    // wait for something JUCE 7 does not do: the focused child keeps it.)
    if (auto* child = find ("interfaceMode"))
        child->grabKeyboardFocus();

    for (int i = 0; i < 300 && ! peer().isFocused(); ++i)
    {
        peer().grabFocus();
        pumpMessages (10);
    }

    pumpMessages (150);
}

EditorWindow::~EditorWindow()
{
    close();
}

void EditorWindow::close()
{
    if (editorComponent == nullptr)
        return;

    editorComponent->removeFromDesktop();
    processor.editorBeingDeleted (editorComponent.get());
    editorComponent.reset();
}

juce::ComponentPeer& EditorWindow::peer()
{
    auto* p = editorComponent->getPeer();
    jassert (p != nullptr);
    return *p;
}

juce::Component* EditorWindow::find (const juce::String& componentId)
{
    return findIn (*editorComponent, componentId);
}

void EditorWindow::mouseEvent (juce::Point<int> position, juce::ModifierKeys modifiers)
{
    eventTime = juce::jmax (eventTime + 20, juce::Time::currentTimeMillis());
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, eventTime);
}

void EditorWindow::moveMouse (juce::Point<int> position)
{
    mouseEvent (position, juce::ModifierKeys());
}

void EditorWindow::click (juce::Point<int> position)
{
    // Separate clicks, never read as a double-click.
    eventTime += 1000;
    moveMouse (position);
    mouseEvent (position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    mouseEvent (position, juce::ModifierKeys());
    pumpMessages (10);
}

void EditorWindow::click (juce::Component& component)
{
    click (editorComponent->getLocalPoint (&component, component.getLocalBounds().getCentre()));
}

bool EditorWindow::clickToFocus (juce::Component& component)
{
    for (int attempt = 0; attempt < 5 && ! component.hasKeyboardFocus (false); ++attempt)
    {
        if (attempt > 0 && ! peer().isFocused())
        {
            peer().grabFocus();
            pumpMessages (20);
        }

        click (component);
    }

    return component.hasKeyboardFocus (false);
}

bool EditorWindow::focus (juce::Component& component)
{
    for (int attempt = 0; attempt < 5 && ! component.hasKeyboardFocus (false); ++attempt)
    {
        if (attempt > 0)
            pumpMessages (20);

        component.grabKeyboardFocus();
    }

    return component.hasKeyboardFocus (false);
}

bool EditorWindow::bringToForeground()
{
    for (int attempt = 0; attempt < 5 && ! juce::Process::isForegroundProcess(); ++attempt)
    {
        if (auto* peer = editorComponent->getPeer())
            peer->grabFocus();

        pumpMessages (20);
    }

    return juce::Process::isForegroundProcess();
}

void EditorWindow::doubleClick (juce::Component& component)
{
    const auto position = editorComponent->getLocalPoint (&component, component.getLocalBounds().getCentre());
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    eventTime += 1000;
    moveMouse (position);

    // Two presses close together in time and place, as JUCE counts a double-click.
    for (int i = 0; i < 2; ++i)
    {
        mouseEvent (position, left);
        mouseEvent (position, juce::ModifierKeys());
    }

    pumpMessages (10);
}

void EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    dragAndHold (from, to, steps);
    mouseEvent (to, juce::ModifierKeys());
    pumpMessages (10);
}

void EditorWindow::dragAndHold (juce::Point<int> from, juce::Point<int> to, int steps)
{
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    moveMouse (from);
    mouseEvent (from, left);

    for (int i = 1; i <= steps; ++i)
        mouseEvent (from + (to - from) * i / steps, left);
}

bool EditorWindow::pressKey (const juce::KeyPress& key)
{
    // Parallel test processes share one display, so another window may have taken the X focus; a
    // user's keys go to the window they look at, so it gets the focus back (JUCE then restores the
    // component that had it).
    if (! editorComponent->hasKeyboardFocus (true))
    {
        peer().handleFocusGain();

        // A text field that gets the focus back this way selects its whole text, and the next key
        // would replace it; a user coming back to type on clicks at the end of what they typed.
        if (auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            field != nullptr && field->getHighlightedRegion().getLength() == field->getTotalNumChars())
            field->setCaretPosition (field->getTotalNumChars());
    }

    const auto consumed = peer().handleKeyPress (key);
    pumpMessages (10);
    return consumed;
}

void EditorWindow::type (const juce::String& text)
{
    // Windows of parallel test processes on the same display take the focus now and then; the user
    // keeps typing into the field they started in.
    const juce::Component::SafePointer<juce::Component> field (juce::Component::getCurrentlyFocusedComponent());

    for (auto c : text)
    {
        if (field != nullptr && ! field->hasKeyboardFocus (false) && editorComponent->isParentOf (field))
        {
            field->grabKeyboardFocus();
            pumpMessages (10);

            // A text field given the focus back selects its whole text; typing goes on at the end.
            if (auto* editor = dynamic_cast<juce::TextEditor*> (field.getComponent()); editor != nullptr && editor->hasKeyboardFocus (false))
                editor->setCaretPosition (editor->getTotalNumChars());
        }

        pressKey (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), juce::ModifierKeys(), c));
    }
}

juce::String EditorWindow::dumpTree()
{
    juce::String out;
    dumpInto (out, *editorComponent, 1);
    return out;
}

juce::StringArray EditorWindow::directChildIds()
{
    juce::StringArray ids;

    for (auto* child : editorComponent->getChildren())
        if (child->getComponentID().isNotEmpty())
            ids.add (child->getComponentID());

    return ids;
}

juce::File EditorWindow::screenshot (const juce::String& name, bool wholeScreen)
{
    editorComponent->repaint();
    pumpMessages (250);

    const juce::File folder (VORTISANE_SCREENSHOT_FOLDER);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    const auto partial = folder.getNonexistentChildFile (
            name + "-partial-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), ".png", false);

    const auto windowId = juce::String::toHexString (
            static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (peer().getNativeHandle())));
    juce::ChildProcess import;

    if (import.start (juce::StringArray { "import", "-window", wholeScreen ? juce::String ("root") : "0x" + windowId, partial.getFullPathName() })
        && import.waitForProcessToFinish (20000) && import.getExitCode() == 0)
        partial.moveFileTo (file);

    partial.deleteFile();

    return file;
}

namespace
{
juce::Button* findButton (juce::Component& parent, const juce::String& caption)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == caption)
            return button;

        if (auto* inner = findButton (*child, caption))
            return inner;
    }

    return nullptr;
}
} // namespace

bool clickButtonInWindow (juce::Component& window, const juce::String& caption)
{
    auto* peer = window.getPeer();
    auto* button = findButton (window, caption);

    if (peer == nullptr || button == nullptr)
        return false;

    // A dialog given a parent component lives inside that component's window.
    const auto position = peer->getComponent().getLocalPoint (button, button->getLocalBounds().getCentre()).toFloat();
    static juce::int64 time = juce::Time::currentTimeMillis();

    for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
    {
        time = juce::jmax (time + 20, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
    }

    pumpMessages (50);
    return true;
}

juce::TextEditor* findShowingTextEditor (juce::Component& parent)
{
    juce::TextEditor* found = nullptr;

    for (auto* child : parent.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isShowing())
            found = field;

        if (auto* inner = findShowingTextEditor (*child))
            found = inner;
    }

    return found;
}

juce::String textOf (const juce::Component& component)
{
    if (auto* label = dynamic_cast<const juce::Label*> (&component))
        return label->getText();
    if (auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getButtonText();
    if (auto* box = dynamic_cast<const juce::ComboBox*> (&component))
        return box->getText();
    if (auto* text = dynamic_cast<const juce::TextEditor*> (&component))
        return text->getText();
    return {};
}
} // namespace vortisane::testing
