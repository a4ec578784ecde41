/*
 * Turns one key press into calls on the processor or the editor's callbacks and tells the caller
 * whether the key was used up. handle tries the Ctrl table first, then Alt+F, then the transport
 * keys and Escape; a combination that one step declines falls through to the next. A running
 * capture is checked before play and seek, so that order must stay.
 */
#include "editor/keys/EditorShortcuts.h"

#include "processor/VortisaneAudioProcessor.h"

namespace
{
// An empty std::function throws when called, so optional callbacks go through this test.
template <typename Fn, typename... Args>
void callIfSet (const Fn& fn, Args&&... args)
{
    if (fn)
        fn (std::forward<Args> (args)...);
}
} // namespace

EditorShortcuts::EditorShortcuts (VortisaneAudioProcessor& p, EditorFeedback& f, Editor e)
    : processor (p), feedback (f), editor (std::move (e))
{
}

// Example: 'l' (108) becomes 108 - 97 + 65 = 76, 'L'. Codes outside a to z pass unchanged, so the
// special keys still compare equal.
int EditorShortcuts::normalisedKeyCode (const juce::KeyPress& key) noexcept
{
    const auto code = key.getKeyCode();
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

bool EditorShortcuts::handle (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = normalisedKeyCode (key);
    // isCommandDown is Ctrl on Windows and Linux and Cmd on macOS.
    const auto ctrl = mods.isCommandDown(), shift = mods.isShiftDown(), alt = mods.isAltDown();

    if (ctrl && handleCtrl (code, shift))
        return true;

    if (alt && code == 'F')
    {
        toggleSelectedFavourite();
        return true;
    }

    const auto standalone = processor.isStandalone();
    // Space counts only without modifiers, while the arrows seek with Shift or Alt held too.
    const auto space = code == juce::KeyPress::spaceKey && ! shift && ! ctrl && ! alt;
    const auto arrow = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;

    // A capture records the source as it plays from the range start: like PLAY, PAUSE, STOP and the
    // range controls, the keys leave the playhead alone until it ends.
    if ((space || arrow) && standalone && processor.isCapturing())
    {
        feedback.setStatusMessage ("CAPTURE RUNNING / ESCAPE CANCELS IT", 105);
        return true;
    }

    if (space && standalone)
    {
        // Pausing needs no audio device; only starting does.
        if (processor.isPlaying())
            processor.pause();
        else if (processor.isAudioDeviceRunning())
            processor.play();
        else
            feedback.setStatusMessage ("PLAY NEEDS A RUNNING AUDIO DEVICE", 105);
        return true;
    }

    if (arrow && standalone)
    {
        const auto right = code == juce::KeyPress::rightKey;
        processor.seekSource (processor.getPlaybackPosition() + (right ? 0.05 : -0.05));
        // Posted even when the range clamps the seek to where the playhead already is.
        feedback.setStatusMessage (right ? "SEEK +5% / EQUAL-POWER FADE" : "SEEK -5% / EQUAL-POWER FADE", 105);
        return true;
    }

    // Escape is consumed only while a capture runs; otherwise it stays free for the window.
    if (code == juce::KeyPress::escapeKey && ! shift && ! ctrl && ! alt && processor.isCapturing())
    {
        processor.cancelCapture();
        feedback.setStatusMessage ("CAPTURE CANCELLED", 105);
        return true;
    }

    return false;
}

bool EditorShortcuts::handleCtrl (int code, bool shift)
{
    if (code == 'L')
    {
        // An unset isQuarnShown counts as not shown, so the mode is switched before generating.
        if (! (editor.isQuarnShown && editor.isQuarnShown()))
            callIfSet (editor.setInterfaceMode, true);

        callIfSet (editor.startQuarnGeneration, shift, false, false);
        return true;
    }

    // Without Shift, C and V reach the default below and stay unconsumed.
    if (shift && (code == 'C' || code == 'V'))
    {
        callIfSet (code == 'C' ? editor.clickCopyDna : editor.clickPasteDna);
        return true;
    }

    // Shift is ignored from here on: Ctrl+Shift+S acts like Ctrl+S.
    switch (code)
    {
        case 'K': callIfSet (editor.clickKeepThat); return true;
        case 'S': callIfSet (editor.choosePresetFile, true); return true;
        case 'O':
            if (processor.isStandalone())
                callIfSet (editor.chooseSample);
            else
                callIfSet (editor.choosePresetFile, false);
            return true;
        case 'E':
            // The plug-in has no capture of its own to export, but the key is still the editor's.
            if (processor.isStandalone())
                callIfSet (editor.chooseAudioExport, false);
            return true;
        default: return false;
    }
}

void EditorShortcuts::toggleSelectedFavourite()
{
    const auto entry = editor.selectedPreset ? editor.selectedPreset() : std::nullopt;
    if (! entry.has_value())
        return;

    // Kept from before the change, because it picks both the new value and the message. The
    // selector is refreshed even if the change fails; the message is posted only on success.
    const auto wasFavourite = entry->favourite;
    const auto changed = processor.setPresetFavourite (*entry, ! wasFavourite);
    callIfSet (editor.refreshPresetSelector, false);

    if (changed)
        feedback.setStatusMessage (wasFavourite ? "REMOVED FROM FAVOURITES" : "ADDED TO FAVOURITES", 105);
}
