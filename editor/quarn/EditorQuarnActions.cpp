// The Quarn surface's side of the editor: generation, the variant buttons of both surfaces and the
// actions of the Quarn controls. Message thread only, like the rest of the editor.
#include "editor/VortisaneAudioProcessorEditor.h"

#include "editor/quarn/QuarnSurfaceText.h"
#include "processor/VortisaneAudioProcessor.h"

// Connects the controls to their handlers. The three flags given to startQuarnGeneration are
// advanceSeed, daily and keepBaseline, in that order. The captions are set once at the end because
// no change callback has run for them yet.
void VortisaneAudioProcessorEditor::attachQuarnSurfaceActions()
{
    quarnSanityChaos.onValueChange = [this] { updateSanityChaosCaptions(); };
    quarnPersonality.onChange = [this]
    {
        // The captions depend on the personality, so they are updated even outside Quarn mode. In
        // Quarn mode a new choice also generates at once, with the seed unchanged and keepBaseline
        // true, where the three buttons below pass false.
        updateSanityChaosCaptions();
        if (quarnMode)
            startQuarnGeneration (false, false, true);
    };
    quarnGenerate.onClick = [this] { startQuarnGeneration (false, false, false); };
    quarnAgain.onClick = [this] { startQuarnGeneration (true, false, false); };
    dailyQuarn.onClick = [this] { startQuarnGeneration (false, true, false); };
    quarnBefore.onClick = [this] { restoreQuarnBefore(); };

    // The index is captured by value, so each button keeps its own number after the loop has
    // ended.
    for (size_t i = 0; i < quarnVariantButtons.size(); ++i)
        quarnVariantButtons[i].onClick = [this, i] { auditionQuarnVariantButton (static_cast<int> (i)); };

    quarnKeep.onClick = [this] { keepSelectedQuarnVariant(); };
    beforeAfterCapture.onClick = [this] { requestKeepThatWindow (4, "BEFORE / AFTER"); };
    keepThat.onClick = [this]
    {
        const auto bars = QuarnSurfaceText::keepThatBars (captureLengthBox.getSelectedItemIndex());
        requestKeepThatWindow (bars, QuarnSurfaceText::keepThatLabel (bars));
    };
    copyQuarnDna.onClick = [this] { copyDnaToClipboard(); };
    pasteQuarnDna.onClick = [this] { pasteDnaFromClipboard(); };
    bestMomentSuggestions.onChange = [this] { selectSuggestedMoment(); };

    // The timer writes these back from the processor without notification, so these callbacks only
    // ever carry the user's own edits.
    for (auto* box : { &socialAspect, &socialDuration, &socialBackground })
        box->onChange = [this] { pushSocialChoices(); };

    videoArtist.onTextChange = [this] { pushVideoArtist(); };
    videoEffectedOnly.onClick = [this] { pushVideoArtist(); };

    updateSanityChaosCaptions();
}

void VortisaneAudioProcessorEditor::pushSocialChoices()
{
    // The setter takes all three choices together, so a change in one box sends the other two
    // again as they stand.
    processorRef.setSocialExportSettings (socialAspect.getSelectedItemIndex(), socialDuration.getSelectedItemIndex(),
                                          socialBackground.getSelectedItemIndex());
    refreshQuarnVariantButtons();
}

void VortisaneAudioProcessorEditor::pushVideoArtist()
{
    processorRef.setVideoArtist (videoArtist.getText(), videoEffectedOnly.getToggleState());
}

uint32_t VortisaneAudioProcessorEditor::currentMutationSeed() const
{
    return QuarnSurfaceText::parseSeed (seedEditor.getText());
}

uint32_t VortisaneAudioProcessorEditor::advanceMutationSeed()
{
    // The sum is unsigned and wraps, so 4294967295 is followed by 0. The new seed is written back
    // without a change message, which lets the next press count on from it.
    const auto next = static_cast<uint32_t> (currentMutationSeed() + 1u);
    seedEditor.setText (juce::String (next), false);
    return next;
}

void VortisaneAudioProcessorEditor::updateSanityChaosCaptions()
{
    const auto value = juce::roundToInt (quarnSanityChaos.getValue());
    // The item index is compared with the enum value directly, so the box must list the
    // personalities in the enum's order. The casts in startQuarnGeneration and
    // refreshQuarnVariantButtons rely on the same order.
    const auto enhance = quarnPersonality.getSelectedItemIndex() == static_cast<int> (vortisane::QuarnPersonality::Enhance);
    const auto captions = QuarnSurfaceText::sanityChaosCaptions (enhance, value);
    quarnSanityChaosValue.setText (captions.label, juce::dontSendNotification);
    quarnSanityChaos.setTooltip (captions.tooltip);
    quarnSanityChaos.setTitle (captions.title);
}

// Settles the seed, has the processor generate, then reads the session back to update the surface.
// With 41 in the seed field, a plain run uses 41 and advanceSeed uses and shows 42; daily replaces
// the field with the seed of the local date and wins if both flags are set.
void VortisaneAudioProcessorEditor::startQuarnGeneration (bool advanceSeed, bool daily, bool keepBaseline)
{
    auto seed = currentMutationSeed();

    if (daily)
    {
        seed = QuarnSurfaceText::dailySeed (
                QuarnSurfaceText::localDate (currentTime != nullptr ? currentTime() : juce::Time::getCurrentTime()));
        seedEditor.setText (juce::String (seed), false);
    }
    else if (advanceSeed)
    {
        seed = advanceMutationSeed();
    }

    // With nothing selected the box reports -1, which the limit turns into the first personality
    // before the cast to the enum.
    const auto requested = juce::jlimit (0, numQuarnPersonalities - 1, quarnPersonality.getSelectedItemIndex());
    const auto instant = quarnReducedMotion.getToggleState();

    processorRef.generateQuarn (seed, static_cast<vortisane::QuarnPersonality> (requested),
                                static_cast<float> (quarnSanityChaos.getValue()), collectLockedParameterIds(), instant, keepBaseline);

    // The session has to be read after generating. The name shown comes from the personality it
    // holds, while the source note is based on the one requested.
    const auto session = processorRef.getQuarnSession();
    // This must be set before the refresh below, which reads it to decide whether the Before
    // button is lit; -1 stands for the baseline.
    activeVariant = session.selectedVariant;

    const auto name = QuarnSurfaceText::shownPersonalityName (static_cast<int> (session.personality), seed);
    const auto note = QuarnSurfaceText::sourceNote (requested, processorRef.getSourceAnalysis());
    quarnRevealCountdown = instant ? 0 : 30;
    setStatusMessage (QuarnSurfaceText::generationStatus (daily, name, note, instant), 105);

    refreshQuarnVariantButtons();
    syncMacroLockButtons();
}

// Brings the Quarn controls in line with the processor's session. The generation settings are
// copied once for each new baseline, while button states are set on every call, so it can be
// called freely after any action.
void VortisaneAudioProcessorEditor::refreshQuarnVariantButtons()
{
    const auto session = processorRef.getQuarnSession();
    const auto complete = session.isComplete();

    // Identity, not equality: re-reading an unchanged session must never move the user's controls.
    if (complete && shownQuarnTree != session.baseline)
    {
        // Storing the baseline is what keeps this block from running again for the same session
        // and undoing the user's edits.
        shownQuarnTree = session.baseline;
        const auto personality = static_cast<int> (session.personality);
        // A personality the box does not list leaves it with no selection. The update has to be
        // silent: a notification would run onChange, which in Quarn mode starts another
        // generation.
        if (personality >= 0 && personality < quarnPersonality.getNumItems())
            quarnPersonality.setSelectedItemIndex (personality, juce::dontSendNotification);
        else
            quarnPersonality.setSelectedId (0, juce::dontSendNotification);
        quarnSanityChaos.setValue (session.chaosPercent, juce::dontSendNotification);
        seedEditor.setText (juce::String (session.seed), false);
        quarnReducedMotion.setToggleState (session.reducedMotion, juce::dontSendNotification);
        updateSanityChaosCaptions();
    }

    if (! complete)
        shownQuarnTree = {};

    quarnBefore.setEnabled (complete);
    // Lit by activeVariant, so restoring the baseline or generating has to set that before calling
    // here.
    quarnBefore.setToggleState (complete && activeVariant == -1, juce::dontSendNotification);

    for (size_t i = 0; i < quarnVariantButtons.size(); ++i)
    {
        auto& button = quarnVariantButtons[i];
        // Variants and buttons are matched by position, so the session needs at least as many
        // variants as there are buttons. An invalid tree gives an empty name, and variantLabel
        // then has just the index to work with.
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

    // Keeping needs a selected variant from 0 to 3; a session without a selection leaves the
    // button off.
    quarnKeep.setEnabled (complete && session.selectedVariant >= 0 && session.selectedVariant <= 3);
    copyQuarnDna.setEnabled (complete);
    const auto keepThatFree = ! processorRef.isKeepThatPending();
    beforeAfterCapture.setEnabled (keepThatFree);
    keepThat.setEnabled (keepThatFree);
    // Sharing needs either a before/after window or a loaded sample, and waits while an export is
    // running.
    shareResult.setEnabled ((processorRef.hasBeforeAfterWindow() || processorRef.hasLoadedSample()) && ! exportRunning.load());
}

// Button A stands for the baseline and the B buttons for variants counted from 0. With two
// variants, A and the first two B buttons are enabled; with none, A is neither enabled nor lit,
// even though activeVariant may be -1.
void VortisaneAudioProcessorEditor::refreshVariantButtons()
{
    const auto n = processorRef.getVariantCount();
    variantAButton.setEnabled (n > 0);
    variantAButton.setToggleState (n > 0 && activeVariant == -1, juce::dontSendNotification);

    for (size_t i = 0; i < variantBButtons.size(); ++i)
    {
        variantBButtons[i].setEnabled (static_cast<int> (i) < n);
        variantBButtons[i].setToggleState (static_cast<int> (i) == activeVariant, juce::dontSendNotification);
    }
}

void VortisaneAudioProcessorEditor::restoreQuarnBefore()
{
    const auto session = processorRef.getQuarnSession();
    if (! session.baseline.isValid())
        return;

    // The baseline is applied and then pushed onto the state history, so the return to it is
    // recorded there as a state of its own.
    processorRef.applyStateSnapshot (session.baseline);
    processorRef.pushStateHistory (session.baseline);
    activeVariant = -1;
    setStatusMessage ("BEFORE ACTIVE / EXACT QUARN BASELINE RESTORED", 105);
    refreshQuarnVariantButtons();
}

void VortisaneAudioProcessorEditor::auditionQuarnVariantButton (int index)
{
    // A refused audition leaves the active variant, the status line and the buttons as they were.
    if (! processorRef.auditionQuarnVariant (index))
        return;

    activeVariant = index;
    setStatusMessage ("VARIANT " + quarnVariantButtons[static_cast<size_t> (index)].getButtonText() + " ACTIVE / KEEP OR RETURN TO BEFORE",
                      105);
    refreshQuarnVariantButtons();
}

void VortisaneAudioProcessorEditor::keepSelectedQuarnVariant()
{
    const auto ok = processorRef.keepQuarnVariant();
    setStatusMessage (ok ? "VARIANT KEPT / EXACT DNA READY" : "SELECT A QUARN VARIANT BEFORE KEEPING IT", 105);
    refreshQuarnVariantButtons();
}

void VortisaneAudioProcessorEditor::requestKeepThatWindow (int bars, const juce::String& label)
{
    juce::String error;
    // Success means the request was accepted; the capture itself comes later, and
    // isKeepThatPending holds both capture buttons off until it is done.
    if (processorRef.requestKeepThat (bars, error))
        setStatusMessage (label + " REQUESTED / FREEZING AT THE NEXT AUDIO BOUNDARY", 105);
    else
        setStatusMessage (error, 105);
}

void VortisaneAudioProcessorEditor::selectSuggestedMoment()
{
    const auto id = bestMomentSuggestions.getSelectedId();
    juce::String error;

    // Id 1000 is the full-sample entry and the range 0.0 to 1.0 covers the whole sample. Moments
    // use ids from 1 upwards, so their number has to stay below 1000.
    if (id == 1000)
    {
        const auto ok = processorRef.setSourceRange (0.0, 1.0, true, false, error);
        setStatusMessage (ok ? juce::String ("FULL SAMPLE SELECTED") : error, 105);
        refreshMomentMenu();
        refreshQuarnVariantButtons();
        return;
    }

    const auto moments = processorRef.getRankedMoments();
    // Id 3 stands for moment 2, and id 0, nothing selected, gives -1. The list is fetched anew
    // here, so the check also catches an entry the ranking no longer has; both cases pass an empty
    // status message.
    const auto index = id - 1;
    if (index < 0 || index >= static_cast<int> (moments.size()))
    {
        setStatusMessage ({}, 105);
        return;
    }

    if (! processorRef.selectRankedMoment (index, error))
    {
        setStatusMessage (error, 105);
        return;
    }

    // The text comes from the list fetched before the selection, so index still refers to the
    // moment the user picked.
    setStatusMessage (QuarnSurfaceText::momentStatus (moments[static_cast<size_t> (index)]), 105);
    refreshMomentMenu();
    refreshQuarnVariantButtons();
}

void VortisaneAudioProcessorEditor::copyDnaToClipboard()
{
    juce::String error;
    const auto text = processorRef.exportDna (error);

    // An empty text is the sign of failure, and returning here leaves the clipboard's contents
    // alone.
    if (text.isEmpty())
    {
        setStatusMessage (error, 105);
        return;
    }

    juce::SystemClipboard::copyTextToClipboard (text);
    setStatusMessage ("EXACT VERSIONED VORTISANE DNA COPIED", 105);
}

void VortisaneAudioProcessorEditor::pasteDnaFromClipboard()
{
    juce::String error;
    if (processorRef.importDna (juce::SystemClipboard::getTextFromClipboard(), error))
    {
        // An import can bring another selected variant and other locks, so both are taken over
        // before the refresh at the end. A failed import keeps activeVariant and shows the reason.
        activeVariant = processorRef.getQuarnSession().selectedVariant;
        syncMacroLockButtons();
        setStatusMessage ("DNA IMPORTED / PARENT LINEAGE RETAINED OFFLINE", 105);
    }
    else
    {
        setStatusMessage (error, 105);
    }

    refreshQuarnVariantButtons();
}
