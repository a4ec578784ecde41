/*
 * Turns clicks and edits on the Quarn controls into calls on the processor, then redraws the
 * controls from what the processor reports back. A typical action reads the widgets, asks the
 * processor to generate, restore, audition or import, updates the editor's shared activeVariant
 * and the status message, and ends in refreshQuarnVariantButtons. That refresh is the way back: it
 * copies a newly seen session into the widgets without notification, so showing a session does not
 * start another generation. attachQuarnSurfaceActions has to run before the controls do anything
 * here.
 */
#include "editor/quarn/QuarnSurfaceActions.h"

#include "editor/quarn/QuarnSurfaceText.h"
#include "editor/social/SocialExportFlow.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
// Calling an empty std::function throws std::bad_function_call, so the optional editor calls go
// through this check.
void callIfSet (const std::function<void()>& fn)
{
    if (fn)
        fn();
}
} // namespace

// Controls and EditorState are copied, but their members are references, so the widgets and the
// editor's variables must outlive this object. EditorCalls is moved in and owned here.
QuarnSurfaceActions::QuarnSurfaceActions (VortisaneAudioProcessor& p, Controls controls, EditorState editorState, EditorCalls editorCalls,
                                          EditorFeedback& f)
    : processor (p), c (controls), state (editorState), calls (std::move (editorCalls)), feedback (f)
{
}

// The callbacks capture this, so the object must stay alive for as long as the controls can fire.
// The last call fills in the captions, which would otherwise wait for the first move of the slider
// or change of personality.
void QuarnSurfaceActions::attachQuarnSurfaceActions()
{
    c.shareResult.onClick = [this] { callIfSet (calls.chooseSocialExport); };
    c.sanityChaos.onValueChange = [this] { updateSanityChaosCaptions(); };
    c.personality.onChange = [this]
    {
        // Captions come first because Enhance is worded differently. In Quarn mode the change also
        // regenerates with the seed left as it stands and asks the processor to keep the baseline.
        updateSanityChaosCaptions();
        if (state.quarnMode)
            startQuarnGeneration (false, false, true);
    };
    // The flags are advanceSeed, daily and keepBaseline: generate uses the seed in the field,
    // again steps it by one first, and daily replaces it with the seed of the date.
    c.generate.onClick = [this] { startQuarnGeneration (false, false, false); };
    c.again.onClick = [this] { startQuarnGeneration (true, false, false); };
    c.daily.onClick = [this] { startQuarnGeneration (false, true, false); };
    c.before.onClick = [this] { restoreQuarnBefore(); };

    for (size_t i = 0; i < c.variantButtons.size(); ++i)
        c.variantButtons[i].onClick = [this, i] { auditionQuarnVariantButton (static_cast<int> (i)); };

    c.keep.onClick = [this] { keepSelectedQuarnVariant(); };
    c.beforeAfterCapture.onClick = [this] { requestKeepThatWindow (4, "BEFORE / AFTER"); };
    c.keepThat.onClick = [this]
    {
        const auto bars = QuarnSurfaceText::keepThatBars (c.captureLength.getSelectedItemIndex());
        requestKeepThatWindow (bars, QuarnSurfaceText::keepThatLabel (bars));
    };
    c.copyDna.onClick = [this] { copyDnaToClipboard(); };
    c.pasteDna.onClick = [this] { pasteDnaFromClipboard(); };
    c.bestMoments.onChange = [this] { selectSuggestedMoment(); };

    // The timer writes these back from the processor without notification, so these callbacks only
    // ever carry the user's own edits.
    for (auto* box : { &c.socialAspect, &c.socialDuration, &c.socialBackground })
        box->onChange = [this] { pushSocialChoices(); };

    c.videoArtist.onTextChange = [this] { pushVideoArtist(); };
    c.videoEffectedOnly.onClick = [this] { pushVideoArtist(); };

    updateSanityChaosCaptions();
}

void QuarnSurfaceActions::pushSocialChoices()
{
    // Element 1 is the stored duration, read before it is overwritten so that durationToStore can
    // preserve it. With 1 stored and a 20 second selection, item id 2 is disabled and the box
    // shows FULL at index 2, yet 1 is written back.
    const auto stored = processor.getSocialExportSettings()[1];
    const auto storedAllowed = c.socialDuration.isItemEnabled (juce::jlimit (0, 2, stored) + 1);
    processor.setSocialExportSettings (c.socialAspect.getSelectedItemIndex(),
                                       SocialExportFlow::durationToStore (c.socialDuration.getSelectedItemIndex(), stored, storedAllowed),
                                       c.socialBackground.getSelectedItemIndex());
    refreshQuarnVariantButtons();
}

void QuarnSurfaceActions::pushVideoArtist()
{
    processor.setVideoArtist (c.videoArtist.getText(), c.videoEffectedOnly.getToggleState());
}

uint32_t QuarnSurfaceActions::currentMutationSeed() const
{
    return QuarnSurfaceText::parseSeed (c.seed.getText());
}

uint32_t QuarnSurfaceActions::advanceMutationSeed()
{
    // Unsigned arithmetic wraps, so 4294967295 is followed by 0. The field is the only place the
    // seed is held between generations, hence the write back.
    const auto next = static_cast<uint32_t> (currentMutationSeed() + 1u);
    c.seed.setText (juce::String (next), false);
    return next;
}

void QuarnSurfaceActions::updateSanityChaosCaptions()
{
    // Only the captions use the rounded value. startQuarnGeneration passes the slider's own value,
    // so a slider at 42.6 would read 43% and generate with 42.6.
    const auto value = juce::roundToInt (c.sanityChaos.getValue());
    const auto enhance = c.personality.getSelectedItemIndex() == static_cast<int> (vortisane::QuarnPersonality::Enhance);
    const auto captions = QuarnSurfaceText::sanityChaosCaptions (enhance, value);
    c.sanityChaosValue.setText (captions.label, juce::dontSendNotification);
    c.sanityChaos.setTooltip (captions.tooltip);
    c.sanityChaos.setTitle (captions.title);
}

// daily wins when both it and advanceSeed are set. Either way the field is updated together with
// seed, so the number shown is the one generated with and a later plain generate repeats it.
void QuarnSurfaceActions::startQuarnGeneration (bool advanceSeed, bool daily, bool keepBaseline)
{
    auto seed = currentMutationSeed();

    if (daily)
    {
        seed = QuarnSurfaceText::dailySeed (
                QuarnSurfaceText::localDate (state.currentTime != nullptr ? state.currentTime() : juce::Time::getCurrentTime()));
        c.seed.setText (juce::String (seed), false);
    }
    else if (advanceSeed)
    {
        seed = advanceMutationSeed();
    }

    // An empty selection gives index -1, which the clamp turns into personality 0 before the cast
    // to the enum.
    const auto requested = juce::jlimit (0, numQuarnPersonalities - 1, c.personality.getSelectedItemIndex());
    const auto instant = c.reducedMotion.getToggleState();

    processor.generateQuarn (seed, static_cast<vortisane::QuarnPersonality> (requested), static_cast<float> (c.sanityChaos.getValue()),
                             (calls.collectLockedParameterIds ? calls.collectLockedParameterIds() : juce::StringArray()), instant,
                             keepBaseline);

    // Read back after generating, so activeVariant follows the variant the processor selected
    // rather than an assumed one.
    const auto session = processor.getQuarnSession();
    state.activeVariant = session.selectedVariant;

    // The name uses the session's personality, while the note uses the requested one, because
    // sourceNote returns text only when Auto was asked for.
    const auto name = QuarnSurfaceText::shownPersonalityName (static_cast<int> (session.personality), seed);
    const auto note = QuarnSurfaceText::sourceNote (requested, processor.getSourceAnalysis());
    state.revealCountdown = instant ? 0 : 30;
    feedback.setStatusMessage (QuarnSurfaceText::generationStatus (daily, name, note, instant), 105);

    refreshQuarnVariantButtons();
    callIfSet (calls.syncMacroLockButtons);
}

// Can be repeated at will: personality, slider, seed and reduced motion are written only when a
// new baseline appears, while the button states are derived afresh on each call.
void QuarnSurfaceActions::refreshQuarnVariantButtons()
{
    // The duration items follow the selected length on every refresh, and so on every timer tick.
    callIfSet (calls.refreshSocialDurationChoices);

    const auto session = processor.getQuarnSession();
    const auto complete = session.isComplete();

    // Identity, not equality: re-reading an unchanged session must never move the user's controls.
    if (complete && shownQuarnTree != session.baseline)
    {
        // Remembered so that the next refresh of the same session leaves later edits alone.
        // ValueTree compares the shared object underneath, so a different tree with equal contents
        // still counts as new.
        shownQuarnTree = session.baseline;
        const auto personality = static_cast<int> (session.personality);
        // Item id 0 clears the box. Leaving the old item in place would show a personality that
        // the session does not have.
        if (personality >= 0 && personality < c.personality.getNumItems())
            c.personality.setSelectedItemIndex (personality, juce::dontSendNotification);
        else
            c.personality.setSelectedId (0, juce::dontSendNotification);
        c.sanityChaos.setValue (session.chaosPercent, juce::dontSendNotification);
        c.seed.setText (juce::String (session.seed), false);
        c.reducedMotion.setToggleState (session.reducedMotion, juce::dontSendNotification);
        updateSanityChaosCaptions();
    }

    // Forgetting the baseline here makes the next complete session load into the controls, even if
    // it carries the same tree as before.
    if (! complete)
        shownQuarnTree = {};

    c.before.setEnabled (complete);
    // -1 in activeVariant stands for the baseline, as set by restoreQuarnBefore. The variant
    // buttons below take their lit state from the session's selectedVariant instead.
    c.before.setToggleState (complete && state.activeVariant == -1, juce::dontSendNotification);

    for (size_t i = 0; i < c.variantButtons.size(); ++i)
    {
        auto& button = c.variantButtons[i];
        // An invalid tree gives an empty name, and variantLabel then falls back to the bare
        // letter.
        const auto& tree = session.variants[i];
        const auto name = tree.isValid() ? tree.getProperty ("quarnVariantName").toString() : juce::String();
        const auto label = QuarnSurfaceText::variantLabel (static_cast<int> (i), name);

        if (button.getButtonText() != label)
            button.setButtonText (label);

        button.setTitle ("Audition QUARN " + label);
        button.setTooltip ("Audition exact QUARN variant " + label);
        button.setEnabled (complete);
        button.setToggleState (static_cast<int> (i) == session.selectedVariant, juce::dontSendNotification);
    }

    // Keeping needs one of the four variants, 0 to 3, so a selection of -1 leaves the button
    // disabled even in a complete session.
    c.keep.setEnabled (complete && session.selectedVariant >= 0 && session.selectedVariant <= 3);
    c.copyDna.setEnabled (complete);
    // Both capture buttons go through requestKeepThat, so one pending request disables the two
    // together.
    const auto keepThatFree = ! processor.isKeepThatPending();
    c.beforeAfterCapture.setEnabled (keepThatFree);
    c.keepThat.setEnabled (keepThatFree);
    // Sharing needs a captured window or a loaded sample, the same condition chooseSocialExport
    // tests, and waits while an export holds exportRunning.
    c.shareResult.setEnabled ((processor.hasBeforeAfterWindow() || processor.hasLoadedSample()) && ! state.exportRunning.load());
}

void QuarnSurfaceActions::restoreQuarnBefore()
{
    // When the processor refuses, activeVariant and the status message are left as they were.
    if (! processor.restoreQuarnBaseline())
        return;

    state.activeVariant = -1;
    feedback.setStatusMessage ("BEFORE ACTIVE / EXACT QUARN BASELINE RESTORED", 105);
    refreshQuarnVariantButtons();
}

void QuarnSurfaceActions::auditionQuarnVariantButton (int index)
{
    // index addresses variantButtons only after the processor has accepted it. Callers are
    // expected to pass 0 to 3.
    if (! processor.auditionQuarnVariant (index))
        return;

    state.activeVariant = index;
    feedback.setStatusMessage (
            "VARIANT " + c.variantButtons[static_cast<size_t> (index)].getButtonText() + " ACTIVE / KEEP OR RETURN TO BEFORE", 105);
    refreshQuarnVariantButtons();
}

void QuarnSurfaceActions::keepSelectedQuarnVariant()
{
    const auto ok = processor.keepQuarnVariant();
    feedback.setStatusMessage (ok ? "VARIANT KEPT / EXACT DNA READY" : "SELECT A QUARN VARIANT BEFORE KEEPING IT", 105);
    refreshQuarnVariantButtons();
}

void QuarnSurfaceActions::requestKeepThatWindow (int bars, const juce::String& label)
{
    // Success means only that the request was taken, which is why the message says REQUESTED. On
    // refusal the processor's own text is shown.
    juce::String error;
    if (processor.requestKeepThat (bars, error))
        feedback.setStatusMessage (label + " REQUESTED / FREEZING AT THE NEXT AUDIO BOUNDARY", 105);
    else
        feedback.setStatusMessage (error, 105);
}

void QuarnSurfaceActions::selectSuggestedMoment()
{
    // The item id decides the action: 1000 selects the full sample, ids from 1 up are ranked
    // moments, and 0 means nothing is selected. Id 3 therefore leads to moment index 2.
    const auto id = c.bestMoments.getSelectedId();
    juce::String error;

    if (id == 1000)
    {
        const auto ok = processor.setSourceRange (0.0, 1.0, true, false, error);
        feedback.setStatusMessage (ok ? juce::String ("FULL SAMPLE SELECTED") : error, 105);
        callIfSet (calls.refreshMomentMenu);
        refreshQuarnVariantButtons();
        return;
    }

    // A local copy, so the entry used for the status text below does not depend on what selecting
    // a moment does to the processor's list.
    const auto moments = processor.getRankedMoments();
    const auto index = id - 1;
    if (index < 0 || index >= static_cast<int> (moments.size()))
    {
        // Reached with no selection, where index is -1, or with an id beyond the current list. The
        // status is cleared and the source range stays untouched.
        feedback.setStatusMessage ({}, 105);
        return;
    }

    if (! processor.selectRankedMoment (index, error))
    {
        feedback.setStatusMessage (error, 105);
        return;
    }

    feedback.setStatusMessage (QuarnSurfaceText::momentStatus (moments[static_cast<size_t> (index)]), 105);
    callIfSet (calls.refreshMomentMenu);
    refreshQuarnVariantButtons();
}

void QuarnSurfaceActions::copyDnaToClipboard()
{
    juce::String error;
    const auto text = processor.exportDna (error);

    // Empty text is the failure signal, and returning here leaves the clipboard's present contents
    // alone.
    if (text.isEmpty())
    {
        feedback.setStatusMessage (error, 105);
        return;
    }

    juce::SystemClipboard::copyTextToClipboard (text);
    feedback.setStatusMessage ("EXACT VERSIONED VORTISANE DNA COPIED", 105);
}

void QuarnSurfaceActions::pasteDnaFromClipboard()
{
    juce::String error;
    if (processor.importDna (juce::SystemClipboard::getTextFromClipboard(), error))
    {
        // An import can change the selected variant, so activeVariant is read again from the
        // session. A failed import skips this, but the buttons are refreshed in both cases.
        state.activeVariant = processor.getQuarnSession().selectedVariant;
        callIfSet (calls.syncMacroLockButtons);
        feedback.setStatusMessage ("DNA IMPORTED / PARENT LINEAGE RETAINED OFFLINE", 105);
    }
    else
    {
        feedback.setStatusMessage (error, 105);
    }

    refreshQuarnVariantButtons();
}
