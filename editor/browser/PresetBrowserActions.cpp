/*
 * Keeps the preset browser's list, its buttons and the loaded sound in step. Filter changes, saved
 * presets, library notices and paused typing lead to refreshPresetSelector(), which rebuilds the
 * combo box and shownPresets together; an item's id is its index in shownPresets plus 1, so
 * neither may change alone. When only the sound changed, refreshSessionControls() notices and
 * followSoundEntry() moves the selection without a rebuild. Successful loads end in soundLoaded(),
 * which updates the variant state and the buttons around the browser. Menus and dialogs answer
 * later, through a weak reference.
 */
#include "editor/browser/PresetBrowserActions.h"

#include "creator/presets/PresetLibraryFiles.h"
#include "editor/browser/PresetSelectorContents.h"
#include "editor/browser/RecentPresetsMenu.h"
#include "editor/browser/UserPresetDialog.h"
#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
// The state property that holds the recent-preset list, newest first.
const juce::Identifier recentHistoryProperty { "recentPresetHistory" };
} // namespace

PresetBrowserActions::PresetBrowserActions (VortisaneAudioProcessor& p, EditorFeedback& f, Controls controls, int& variant,
                                            EditorCalls editorCalls)
    : processor (p), feedback (f), c (controls), activeVariant (variant), calls (std::move (editorCalls))
{
    processor.getPresetLibrary().addListener (this);
}

PresetBrowserActions::~PresetBrowserActions()
{
    // Undoes the constructor's registration; otherwise the library's next notice would reach a
    // destroyed object.
    processor.getPresetLibrary().removeListener (this);
}

void PresetBrowserActions::presetLibraryScanned()
{
    refreshPresetSelector();
}

bool PresetBrowserActions::isPresetExperimentActive() const
{
    return processor.isPresetExperimentActive();
}

void PresetBrowserActions::refreshPresetLibrary()
{
    processor.refreshPresets();
}

// The pointer leads into shownPresets and is good only until the next rebuild, so callers copy
// what they need beyond that. With nothing selected the id is 0, the index becomes -1 and the
// answer is null.
const PresetIndexEntry* PresetBrowserActions::selectedPresetEntry() const
{
    const auto index = c.browser.getSelectedId() - 1;
    return index >= 0 && index < (int) shownPresets.size() ? &shownPresets[(size_t) index] : nullptr;
}

void PresetBrowserActions::setUserButtonsEnabled (bool enabled)
{
    for (auto* button : { &c.rename, &c.duplicate, &c.editMetadata, &c.moveToTrash })
        button->setEnabled (enabled);
}

// Names the loaded sound in the form the entries' ids use, so that the list can find it. The
// newest recent preset decides: factory index 7 gives "factory:7", and a negative index means a
// user file, named by its path. Without any history the current program stands in.
juce::String PresetBrowserActions::soundEntryId() const
{
    const auto recent = processor.getRecentPresets();

    if (! recent.empty())
    {
        const auto& newest = recent.front();
        return newest.factoryIndex >= 0 ? "factory:" + juce::String (newest.factoryIndex) : vortisane::userPresetId (newest.file);
    }

    return "factory:" + juce::String (processor.getCurrentProgram());
}

void PresetBrowserActions::refreshPresetSelector()
{
    auto found = processor.findEntries (c.sourceFilter.getText(), c.tagFilter.getText(), c.favouriteFilter.getToggleState(),
                                        c.textSearch.getText());
    auto contents = buildPresetSelectorContents (std::move (found), filter, soundEntryId());
    // The box is filled while contents still holds its entries; the next line moves them out.
    showPresetSelectorContents (c.browser, contents);
    shownPresets = std::move (contents.entries);
    setUserButtonsEnabled (contents.userButtonsEnabled);
    // Noting what the list now reflects keeps refreshSessionControls() from treating the same
    // sound as a change on its next call.
    shownRecentHistory = processor.getParameterState().state.getProperty (recentHistoryProperty);
    shownProgram = processor.getCurrentProgram();

    ++rebuilds;
}

// Selects the loaded sound in the list as it stands. If the filters hide that sound, no entry
// matches, shownId stays 0 and the box shows no selection.
void PresetBrowserActions::followSoundEntry()
{
    shownRecentHistory = processor.getParameterState().state.getProperty (recentHistoryProperty);
    shownProgram = processor.getCurrentProgram();

    const auto id = soundEntryId();
    int shownId = 0;

    for (size_t i = 0; i < shownPresets.size() && shownId == 0; ++i)
        if (shownPresets[i].id == id)
            shownId = (int) i + 1;

    if (c.browser.getSelectedId() == shownId)
        return;

    // Silent on purpose: a notification would run presetBrowserChanged() and load the preset
    // again.
    c.browser.setSelectedId (shownId, juce::dontSendNotification);
    // Read after the selection moved, because it looks the entry up through the box's selected id.
    const auto* shown = selectedPresetEntry();
    setUserButtonsEnabled (shown != nullptr && isEditableUserPreset (*shown));
    c.browser.setTooltip (shown != nullptr ? describePresetEntry (*shown) : juce::String ("Choose a factory sound or saved program"));
}

void PresetBrowserActions::presetSaved (const juce::File& file)
{
    // Recorded before the rebuild, so that soundEntryId() already finds the saved file as the
    // newest entry. The -1 marks it as having no factory index.
    processor.recordRecentPreset (-1, file.getFullPathName());
    refreshPresetSelector();
}

void PresetBrowserActions::applyDiscoveryFilter (vortisane::DiscoveryFilter newFilter)
{
    // Stored first, since both the caption and the rebuild read it.
    filter = std::move (newFilter);
    c.workflowTools.setButtonText (vortisane::workflowButtonCaption (filter));
    refreshPresetSelector();
}

// These handlers capture a plain this, unlike the menu and dialog callbacks, so the controls must
// not fire them after this object is gone.
void PresetBrowserActions::attachPresetBrowserActions()
{
    c.sourceFilter.onChange = [this] { refreshPresetSelector(); };
    c.tagFilter.onChange = [this] { refreshPresetSelector(); };
    c.favouriteFilter.onClick = [this] { refreshPresetSelector(); };
    // Typing restarts the count, so a burst of keys costs one rebuild after the last of them.
    c.textSearch.onTextChange = [this] { refreshCountdown = searchDebounceTicks; };
    c.levelLock.onClick = [this] { writePresetLevelLock(); };
    c.recentPresets.onClick = [this] { showRecentPresets(); };
    c.revertExperiment.onClick = [this] { revertPresetAudition(); };
    c.keepExperiment.onClick = [this] { keepPresetAudition(); };
    c.browser.onChange = [this] { presetBrowserChanged(); };
    c.rename.onClick = [this] { userPresetAction (UserPresetDialog::rename); };
    c.duplicate.onClick = [this] { userPresetAction (UserPresetDialog::duplicate); };
    c.editMetadata.onClick = [this] { userPresetAction (UserPresetDialog::editMetadata); };
    c.moveToTrash.onClick = [this] { userPresetAction (UserPresetDialog::moveToTrash); };
}

// Counts calls, not time: timerHz must be the rate at which this is really called.
void PresetBrowserActions::tick (int timerHz)
{
    // A countdown of 3 rebuilds on the third tick and then rests at 0 until the next keystroke.
    if (refreshCountdown > 0 && --refreshCountdown == 0)
        refreshPresetSelector();

    // The folder is looked at on the library's own thread; the list is rebuilt here only when the
    // favourites changed, and by the library's notice when the scan found the folder changed. A
    // library of thousands of presets otherwise held the window for a third of a second each time.
    if (++rescanCounter >= timerHz * 10)
    {
        rescanCounter = 0;
        auto& library = processor.getPresetLibrary();
        // The generation is read on both sides of the call, so the comparison catches only what
        // refreshInBackground() changes before it returns. Results of the scan itself arrive
        // later, through presetLibraryScanned().
        const auto listed = library.getListingGeneration();
        library.refreshInBackground();

        if (library.getListingGeneration() != listed)
            refreshPresetSelector();
    }
}

void PresetBrowserActions::refreshSessionControls()
{
    // Silent, because this only mirrors the processor's value and is not a choice by the user.
    c.levelLock.setToggleState (processor.isPresetLevelLocked(), juce::dontSendNotification);

    const auto experiment = isPresetExperimentActive();
    c.revertExperiment.setEnabled (experiment);
    c.keepExperiment.setEnabled (experiment);
    c.revertExperiment.setButtonText (experiment ? "REVERT PRESETS *" : "REVERT PRESETS");

    // Cheap when nothing changed: two values compared.
    if (processor.getParameterState().state.getProperty (recentHistoryProperty) != shownRecentHistory
        || processor.getCurrentProgram() != shownProgram)
        followSoundEntry();
}

// Common ending of each successful load and of a revert. Either callback group may be left unset,
// hence the null checks. Pass rebuildList as true when the sound came from somewhere other than
// the browser box, whose selection then has to catch up.
void PresetBrowserActions::soundLoaded (int highlightedVariant, bool rebuildList)
{
    if (calls.syncMacroLockButtons != nullptr)
        calls.syncMacroLockButtons();

    // Set before the variant buttons are refreshed, so that they can show the new highlight.
    activeVariant = highlightedVariant;

    if (rebuildList)
        refreshPresetSelector();

    if (calls.refreshVariantButtons != nullptr)
        calls.refreshVariantButtons();

    if (calls.refreshQuarnVariantButtons != nullptr)
        calls.refreshQuarnVariantButtons();
}

void PresetBrowserActions::presetBrowserChanged()
{
    const auto* selected = selectedPresetEntry();

    if (selected == nullptr)
        return;

    // A copy: a load may rescan the library, and the list must not change under the entry.
    const auto entry = *selected;

    // Whatever the load does, the buttons follow the entry the user picked.
    setUserButtonsEnabled (isEditableUserPreset (entry));

    juce::String error;

    // A failed load leaves the picked entry selected and only tells the error; the variant
    // highlight and the tooltip keep their earlier state.
    if (! processor.loadPresetEntry (entry, error))
    {
        feedback.setStatusMessage (error, 105);
        return;
    }

    // No rebuild is needed: the box already shows the entry the user picked.
    soundLoaded (-1, false);
    const auto description = describePresetEntry (entry);
    c.browser.setTooltip (description);
    feedback.setStatusMessage (description, 105);
    c.parent.repaint();
}

void PresetBrowserActions::showRecentPresets()
{
    // The callback keeps its own copy of this list, because the menu result refers to the entries
    // the menu was built from, and the history may have changed by the time the user picks.
    const auto recent = processor.getRecentPresets();
    auto menu = RecentPresetsMenu::build (recent, c.recentPresets.getLookAndFeel().getPopupMenuFont());

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&c.recentPresets),
                        [weakThis = juce::WeakReference<PresetBrowserActions> (this), recent] (int result)
                        {
                            // Looked up in the captured copy, so it touches no member before
                            // weakThis has been checked.
                            const auto* entry = RecentPresetsMenu::picked (recent, result);

                            if (weakThis == nullptr || entry == nullptr)
                                return;

                            auto& actions = *weakThis;
                            juce::String error;

                            if (! actions.processor.loadPresetEntry (*entry, error))
                            {
                                actions.feedback.setStatusMessage (error, 105);
                                return;
                            }

                            // Picked outside the browser box, so the list is rebuilt to select it.
                            actions.soundLoaded (-1, true);
                            actions.feedback.setStatusMessage (RecentPresetsMenu::loadedStatus (*entry), 105);
                        });
}

void PresetBrowserActions::writePresetLevelLock()
{
    // A protection setting, not a sound: it is saved with the state but is no undo step.
    processor.setPresetLevelLocked (c.levelLock.getToggleState());
}

void PresetBrowserActions::revertPresetAudition()
{
    // With nothing to revert, the controls and the status line stay as they were.
    if (! processor.revertPresetExperiment())
        return;

    soundLoaded (-2, true);
    feedback.setStatusMessage ("PRESET EXPERIMENT REVERTED", 105);
}

void PresetBrowserActions::keepPresetAudition()
{
    if (! processor.isPresetExperimentActive())
        return;

    // The revert and keep buttons are not touched here; they follow at the next
    // refreshSessionControls().
    processor.clearPresetExperiment();
    feedback.setStatusMessage ("CURRENT PRESET SOUND KEPT", 105);
}

void PresetBrowserActions::userPresetAction (int action)
{
    const auto* selected = selectedPresetEntry();

    // The refusal has to cover a null selection too, since selected is dereferenced straight after
    // this check.
    if (const auto refusal = UserPresetDialog::refusal (selected); refusal.isNotEmpty())
    {
        feedback.setStatusMessage (refusal, 105);
        return;
    }

    // The callback names the entry by id: the list may be rebuilt while the dialog is open.
    const auto id = selected->id;
    // Assigning here destroys a dialog that was still open; its callback then arrives with the
    // older pointer and is turned away in finishUserPresetAction().
    c.dialog = UserPresetDialog::create (UserPresetDialog::layoutFor (action, *selected));

    // Set before the dialog is shown, so that it never appears in the default look.
    if (dialogLook != nullptr)
        c.dialog->setLookAndFeel (dialogLook);

    // Kept only to compare identities. The dialog may be gone when the callback runs, so this
    // pointer must not be dereferenced there.
    const juce::AlertWindow* dialog = c.dialog.get();

    // The final false stops JUCE from deleting the dialog when it is dismissed; c.dialog owns it,
    // and a true would delete it twice.
    c.dialog->enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                       [weakThis = juce::WeakReference<PresetBrowserActions> (this), action, id, dialog] (int result)
                                       {
                                           if (weakThis != nullptr)
                                               weakThis->finishUserPresetAction (action, id, result, dialog);
                                       }),
                               false);
}

void PresetBrowserActions::finishUserPresetAction (int action, const juce::String& id, int result, const juce::AlertWindow* dialog)
{
    // A dialog replaced by a newer one is told so here, later; it must neither act nor close the
    // newer one.
    if (dialog == nullptr || c.dialog.get() != dialog)
        return;

    // Zero means the dialog was cancelled or dismissed: it is closed and the library is left
    // alone.
    if (result == 0)
    {
        c.dialog.reset();
        return;
    }

    juce::String error;
    // Reads the user's entries from the dialog, so the dialog has to live until this returns.
    const auto ok = UserPresetDialog::apply (processor, action, id, *c.dialog, error);
    c.dialog.reset();
    // Runs after a failure as well, so that the list shows whatever part of the change did take
    // place.
    refreshPresetSelector();
    // A change that was made with a part left undone (a favourite not saved) says so.
    feedback.setStatusMessage (ok && error.isEmpty() ? juce::String ("USER PRESET LIBRARY UPDATED") : error, 105);
}
