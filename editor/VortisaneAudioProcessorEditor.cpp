/*
 * Builds the window and keeps it in step with the processor. The constructor configures the
 * controls, then connects them to action groups such as sourceActions and quarnActions, which work
 * on the editor's own controls and shared slots. User actions travel through these groups to the
 * processor; the timer carries state the other way, from the processor back into the controls. One
 * computed layout places everything for the current size and surface. Creation order matters: a
 * group must exist before anything calls into it, and the timer stops before the groups go.
 */
#include "editor/VortisaneAudioProcessorEditor.h"

#include "creator/quarn/QuarnPersonality.h"
#include "editor/keys/EditorShortcuts.h"
#include "editor/layout/EditorLayout.h"
#include "editor/layout/PanelGeometry.h"
#include "editor/look/ButtonStyle.h"
#include "editor/look/DrawableText.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"
#include "editor/pacing/PendingPaints.h"
#include "editor/paint/EditorPainter.h"
#include "editor/status/PreparationMessages.h"
#include "editor/workflow/WorkflowPanel.h"
#include "editor/workflow/WorkflowServices.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
void setLabelFont (juce::Label& label, float height)
{
    label.setFont (juce::Font (height, juce::Font::bold));
}

void setupComboBox (juce::ComboBox& box, const juce::String& id, const juce::StringArray& items, int selected)
{
    box.setComponentID (id);
    // Item ids start at 1 because a ComboBox uses 0 for nothing selected. A stored zero-based
    // choice therefore becomes an id by adding 1, as the social export boxes do.
    box.addItemList (items, 1);

    // A selected value of 0 leaves the box empty, for boxes whose parameter attachment picks the
    // item afterwards.
    if (selected > 0)
        box.setSelectedId (selected, juce::dontSendNotification);

    box.setWantsKeyboardFocus (true);
}

void setupHorizontalSlider (juce::Slider& slider, int textBoxWidth, int textBoxHeight)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, textBoxWidth, textBoxHeight);
}

// Shared by the IN, OUT and playhead sliders. They show percentages in steps of 0.01 while the
// processor holds fractions of the file, so values are multiplied by 100 on the way in and are
// rounded for display.
void setupRangeSlider (juce::Slider& slider, const juce::String& id, double value, const juce::String& title, const juce::String& tip)
{
    slider.setComponentID (id);
    setupHorizontalSlider (slider, 80, 26);
    slider.setRange (0.0, 100.0, 0.01);
    slider.setValue (value, juce::dontSendNotification);
    slider.setTextValueSuffix ("%");
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (title);
    slider.setTooltip (tip);
}

constexpr const char* quarnSurfaceStatus = "QUARN MODE / SIMPLIFIED STUDIO SURFACE / SAME SOUND ENGINE";
constexpr const char* studioSurfaceStatus = "STUDIO MODE / COMPLETE SOUND DESIGN SURFACE";
} // namespace

//==================================================================================================
VortisaneAudioProcessorEditor::VortisaneAudioProcessorEditor (VortisaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), knobBank (p.getParameterState(), lookAndFeel)
{
    // The Keep That history must exist before the first Keep That request.
    processorRef.allocateKeepThatHistory();

    configureEditor();
    // Comes before the configuring steps because refreshPresetSelector, a few lines below, calls
    // presetBrowserActions without a null test. The groups only take references to controls here,
    // so it does not matter that the controls have no texts or values yet.
    createActionGroups();

    configureSurfaceControls();
    configureQuarnControls();
    configurePresetControls();
    // Runs once the filter boxes hold their first choice, ALL, so the first list is built with the
    // filters already set.
    refreshPresetSelector (true);
    configureVariationControls();
    configureProjectAndTransportControls();
    configureMacroAndQualityControls();
    // The order of adding is also the drawing order: a later child lies above an earlier one where
    // their bounds overlap.
    addChildrenInOrder();

    // socialExport and audioExportActions are given the same running flag, job, drag flag and file
    // chooser, so each sees an export that the other has started. The last lambda returns the
    // scope inputs as they stand when it is called, not as they are now.
    socialExport = std::make_unique<SocialExportFlow> (
            processorRef, SocialExportFlow::Controls { socialAspect, socialDuration, socialBackground, videoArtist, videoEffectedOnly },
            SocialExportFlow::ExportSlots { exportRunning, exportJob, dragExportPending, activeFileChooser,
                                            [this] { refreshExportActivity(); } },
            *this, editorSettings, *this, [this] { return activityMonitor.scopeInputs; });
    // The clock is looked up at each call, so a currentTime assigned after construction still
    // takes effect. While it is empty the system time is used.
    socialExport->currentTime = [this] { return currentTime != nullptr ? currentTime() : juce::Time::getCurrentTime(); };

    // These calls let quarnActions reach work that belongs to the editor or to another group, such
    // as the lock display and the moment menu, without knowing the editor's class.
    QuarnSurfaceActions::EditorCalls quarnCalls;
    quarnCalls.collectLockedParameterIds = [this] { return collectLockedParameterIds(); };
    quarnCalls.syncMacroLockButtons = [this] { syncMacroLockButtons(); };
    quarnCalls.refreshMomentMenu = [this] { refreshMomentMenu(); };
    quarnCalls.refreshSocialDurationChoices = [this] { refreshSocialDurationChoices(); };
    quarnCalls.chooseSocialExport = [this] { chooseSocialExport(); };
    quarnActions = std::make_unique<QuarnSurfaceActions> (
            processorRef,
            QuarnSurfaceActions::Controls { quarnPersonality,
                                            quarnSanityChaos,
                                            quarnSanityChaosValue,
                                            quarnGenerate,
                                            quarnAgain,
                                            dailyQuarn,
                                            quarnReducedMotion,
                                            quarnBefore,
                                            quarnVariantButtons,
                                            quarnKeep,
                                            beforeAfterCapture,
                                            keepThat,
                                            copyQuarnDna,
                                            pasteQuarnDna,
                                            shareResult,
                                            captureLengthBox,
                                            bestMomentSuggestions,
                                            socialAspect,
                                            socialDuration,
                                            socialBackground,
                                            videoArtist,
                                            videoEffectedOnly,
                                            seedEditor },
            QuarnSurfaceActions::EditorState { activeVariant, quarnMode, quarnRevealCountdown, exportRunning, currentTime },
            std::move (quarnCalls), *this);

    // The handlers are attached after the controls have their starting values, so a change made
    // during setup, such as the first seed text, does not act like a user's choice. The four calls
    // need their groups, and quarnActions exists only from the statement above.
    attachQuarnSurfaceActions();
    attachSourceActions();
    attachPresetBrowserActions();
    attachVariationActions();

    // Each row is parameter id, caption and layout group. Groups 0 to 3 hold 6, 3, 4 and 10 knobs.
    // The row order becomes the order in knobBank, and resized pairs knob and bounds by that
    // index, so a moved row moves the knob on screen.
    static constexpr std::array<std::tuple<const char*, const char*, int>, 23> knobTable { {
            { "input", "INPUT LEVEL", 0 },      { "drive", "DRIVE / SAT", 0 },
            { "crush", "BIT DAMAGE", 0 },       { "reduce", "SAMPLE DIV", 0 },
            { "ring", "RING MIX", 0 },          { "ringFreq", "CARRIER HZ", 0 },
            { "resonance", "BODY MIX", 1 },     { "resFreq", "BODY PITCH", 1 },
            { "resDecay", "BODY DECAY", 1 },    { "glitch", "FRACTURE", 2 },
            { "division", "TIME GRID", 2 },     { "reverse", "REVERSE %", 2 },
            { "chaos", "INSTABILITY", 2 },      { "delay", "ECHO MIX", 3 },
            { "delayTime", "ECHO TIME", 3 },    { "feedback", "FEEDBACK", 3 },
            { "tone", "TONE FILTER", 3 },       { "spectralWave", "SPECTRAL WAVE", 3 },
            { "spectralRate", "WAVE RATE", 3 }, { "dimension", "STEREO DIMENSION", 3 },
            { "fold", "WAVE FOLD", 3 },         { "spark", "SPARK EXCITER", 3 },
            { "output", "OUTPUT LEVEL", 3 },
    } };

    // A LOCK click reaches the processor at once; the timer only ever reads the lock word back.
    knobBank.onLockToggled = [this] (ParameterKnob& knob)
    {
        // The new lock set is worked out from the processor's own locks and the clicked knob, not
        // from the toggles alone. The sync afterwards makes the window show what the processor
        // really holds.
        processorRef.setMacroLocks (knobBank.lockedIdsAfterClick (processorRef.getMacroLocks(), knob));
        syncMacroLockButtons();
    };

    for (const auto& [id, caption, group] : knobTable)
        addKnob (id, caption, group);

    // The monitor reads these on every tick; looking them up once keeps the tick free of string searches.
    for (size_t i = 0; i < scopeParameters.size(); ++i)
        scopeParameters[i] = dynamic_cast<juce::RangedAudioParameter*> (
                processorRef.getParameterState().getParameter (scopeParameterIds()[i]));

    masterEffectFader = std::make_unique<MasterEffectFader> (processorRef.getParameterState(), lookAndFeel);
    addAndMakeVisible (*masterEffectFader);

    // This calls resized for the first time. The knobs and the fader exist by now and get their
    // bounds, but appearanceSelector does not, which is why resized tests it for null and is
    // called again at the end of the constructor.
    setSize (defaultWidth, defaultHeight);

    refreshVariantButtons();
    // The standalone program opens on the Quarn surface and the plug-in on the Studio surface. The
    // call also sets which controls are visible, since addChildrenInOrder has shown the controls
    // of both surfaces.
    setInterfaceMode (processorRef.isStandalone());
    refreshQuarnVariantButtons();
    // Takes one easing step now, so the monitor's inputs have begun to move towards the real
    // values before the first paint instead of waiting for the first tick.
    smoothMeterValues();
    syncMacroLockButtons();

    if (processorRef.isStandalone())
    {
        // The check runs at once, while the question to the user is posted as a message further
        // down and appears only after the window is built.
        checkRecoveryAtStartup();

        // The prompt may open a dialog, which must not happen inside the host's or the window's
        // construction; the editor may be gone by the time the message arrives.
        juce::MessageManager::callAsync (
                [safeThis = juce::Component::SafePointer<VortisaneAudioProcessorEditor> (this)]
                {
                    if (safeThis != nullptr)
                        safeThis->showRecoveryPrompt();
                });

        // The delay is given in timer ticks: at 30 ticks a second this is 90, which is three
        // seconds.
        if (! isAdvisorAcknowledgedForThisVersion())
            advisorActions->armStartupOffer (currentTimerHz * 3);
    }

    // The callback uses the action groups without null tests, so the timer starts only when all of
    // them exist. It then runs from the message loop.
    startTimerHz (currentTimerHz);

    appearanceSelector = std::make_unique<zemk::ui::AppearanceSelector> (*this, "Vortisane");
    addAndMakeVisible (*appearanceSelector);
    appearanceSelector->loadSavedTheme();

    // Gives the appearance selector its bounds. The earlier layout was computed with
    // hasAppearanceSelector false.
    resized();
}

// Takes things down in the order of their dependence: open dialogs first, then the timer that
// would still use the groups, then the advisor's worker, and the look and feel last.
VortisaneAudioProcessorEditor::~VortisaneAudioProcessorEditor()
{
    // Its callback comes later and finds the editor gone.
    presetDialog.reset();
    // The call-out box displays the panel without owning it, so the box must go before the panel
    // it points to.
    workflowCallOut.reset();
    workflowPanel.reset();
    appearanceSelector.reset();
    // No tick may arrive from here on: timerCallback would reach controls and groups that are
    // about to be destroyed.
    stopTimer();
    // The worker's thread is joined when advisorActions goes; asking it now lets it stop meanwhile.
    advisorActions->requestCancel();

    // A run that ends abnormally never gets here, so the mark tells an orderly end from a crash.
    // In a host, closing the editor does not end the program, so the plug-in leaves no mark.
    if (processorRef.isStandalone())
        markCleanShutdown();

    // The look and feel is a member and is destroyed before the Component base class. Clearing the
    // pointer keeps the base from holding one that no longer leads anywhere.
    setLookAndFeel (nullptr);
}

//==================================================================================================
void VortisaneAudioProcessorEditor::configureEditor()
{
    setLookAndFeel (&lookAndFeel);
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    setTitle ("Vortisane recombinant signal processor");
    setDescription ("Resizable audio effect editor with preset, macro, detailed DSP, project and export controls");
    setWantsKeyboardFocus (true);
    // Every paint covers all it is asked to (the ground fills the whole clip), so nothing behind the
    // editor needs painting or clearing first.
    setOpaque (true);
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
}

void VortisaneAudioProcessorEditor::configureSurfaceControls()
{
    setupComboBox (interfaceMode, "interfaceMode", { "STUDIO MODE", "QUARN MODE" }, 1);
    interfaceMode.setTitle ("Studio Mode or its simplified Quarn Mode surface");
    interfaceMode.setTooltip ("Quarn Mode is the streamlined Studio surface: both views control the same audio engine and sound.");
    // Id 2 is QUARN MODE. The handler is set after the first selection, and setInterfaceMode
    // changes the box without a notification, so neither can start a loop between the two.
    interfaceMode.onChange = [this] { setInterfaceMode (interfaceMode.getSelectedId() == 2); };
    setupPerformanceAdvisor.onClick = [this] { advisorButtonClicked(); };

    setupPerformanceAdvisor.setComponentID ("setupPerformanceAdvisor");
    styleButton (setupPerformanceAdvisor, paletteTeal, paletteInk);
    setupPerformanceAdvisor.setTitle ("Local Setup and Performance Advisor");
    setupPerformanceAdvisor.setTooltip (
            "Run privacy-safe local checks; advice cannot change DSP, project, host, or audio quality settings");
}

void VortisaneAudioProcessorEditor::configureQuarnControls()
{
    quarnPersonality.setComponentID ("quarnPersonality");
    // Ids follow the order of the personality table from 1, so the row index is the id minus 1.
    // The first row is selected below.
    int personalityId = 1;

    for (const auto& row : getQuarnPersonalityTable())
        quarnPersonality.addItem (row.name, personalityId++);

    quarnPersonality.setSelectedId (1, juce::dontSendNotification);
    quarnPersonality.setWantsKeyboardFocus (true);
    quarnPersonality.setTitle ("QUARN sound shape");
    quarnPersonality.setTooltip ("Select a shape to hear variation A immediately. Press AGAIN for another sound; ??? explores freely.");

    quarnSanityChaos.setComponentID ("quarnSanityChaos");
    setupHorizontalSlider (quarnSanityChaos, 76, 28);
    quarnSanityChaos.setRange (0.0, 100.0, 1.0);
    quarnSanityChaos.setValue (35.0, juce::dontSendNotification);
    quarnSanityChaos.setTextValueSuffix (" %");
    quarnSanityChaos.setDoubleClickReturnValue (true, 35.0);
    quarnSanityChaos.setWantsKeyboardFocus (true);
    quarnSanityChaos.setTitle ("Sanity to Chaos intensity: 35%");
    quarnSanityChaos.setTooltip ("0% is fully Sanity; 100% is fully Chaos. The result remains finite, level-bounded and recoverable.");
    // Keeps two texts in step with the slider: the separate value label and the title that screen
    // readers announce. A value of 35 gives 35 % in the label and 35% in the title.
    quarnSanityChaos.onValueChange = [this]
    {
        const auto percent = juce::roundToInt (quarnSanityChaos.getValue());
        quarnSanityChaosValue.setText (juce::String (percent) + " %", juce::dontSendNotification);
        quarnSanityChaos.setTitle ("Sanity to Chaos intensity: " + juce::String (percent) + "%");
    };

    quarnSanityChaosValue.setComponentID ("quarnSanityChaosValue");
    quarnSanityChaosValue.setJustificationType (juce::Justification::centred);
    setThemedColour (quarnSanityChaosValue, juce::Label::textColourId, paletteWhite.withAlpha (0.78f));
    setLabelFont (quarnSanityChaosValue, 10.0f);
    // The starting value was set silently and before the handler existed, so the handler is called
    // once by hand. Without this the label would stay empty until the first move.
    quarnSanityChaos.onValueChange();

    quarnGenerate.setComponentID ("quarnGenerate");
    styleButton (quarnGenerate, paletteMagenta, paletteInk);
    quarnGenerate.setTooltip ("Generate four exact transformations and immediately audition audible variation A for the selected shape");

    quarnAgain.setComponentID ("quarnAgain");
    styleButton (quarnAgain, palettePurple, paletteWhite);
    quarnAgain.setTooltip ("Advance the seed and prepare four new transformations");

    dailyQuarn.setComponentID ("dailyQuarn");
    styleButton (dailyQuarn, paletteTeal, paletteInk);
    dailyQuarn.setTooltip ("Use the versioned offline seed for today's date");

    quarnReducedMotion.setComponentID ("quarnReducedMotion");
    quarnReducedMotion.setWantsKeyboardFocus (true);
    quarnReducedMotion.setTitle ("Instant reduced-motion reveal");
    quarnReducedMotion.setTooltip ("Bypass the 500 ms honest choice reveal; audio is never delayed");

    quarnBefore.setComponentID ("quarnBefore");
    styleButton (quarnBefore, paletteDeepPurple, paletteWhite);

    static constexpr std::array<const char*, 4> variantCaptions { "A", "B", "C", "D" };

    for (size_t i = 0; i < quarnVariantButtons.size(); ++i)
    {
        auto& button = quarnVariantButtons[i];
        button.setButtonText (variantCaptions[i]);
        button.setComponentID ("quarnVariant" + juce::String (static_cast<int> (i)));
        // The colours alternate to set neighbours apart: A and C are teal with dark text, B and D
        // purple with white text. The component ids count from 0, so variant A is quarnVariant0.
        const auto even = i % 2 == 0;
        styleButton (button, even ? paletteTeal : palettePurple, even ? paletteInk : paletteWhite);
        button.setTooltip (juce::String ("Audition exact QUARN variant ") + variantCaptions[i]);
    }

    quarnKeep.setComponentID ("quarnKeep");
    styleButton (quarnKeep, paletteMagenta, paletteInk);
    beforeAfterCapture.setComponentID ("beforeAfterCapture");
    styleButton (beforeAfterCapture, paletteTeal, paletteWhite);
    keepThat.setComponentID ("keepThat");
    styleButton (keepThat, paletteTeal, paletteInk);
    copyQuarnDna.setComponentID ("copyQuarnDna");
    styleButton (copyQuarnDna, palettePurple, paletteWhite);
    pasteQuarnDna.setComponentID ("pasteQuarnDna");
    styleButton (pasteQuarnDna, palettePurple, paletteWhite);

    bestMomentSuggestions.setComponentID ("bestMomentSuggestions");
    bestMomentSuggestions.setTextWhenNothingSelected ("MOMENTS / LOAD 5S+ AUDIO");
    bestMomentSuggestions.setWantsKeyboardFocus (true);
    bestMomentSuggestions.setTitle ("Honest ranked source moments");
    bestMomentSuggestions.setTooltip (
            "Ranks bounded 5-15 second regions by level, contrast, transients, novelty and safety; not artistic quality");

    // The stored choices are zero-based and come in the order aspect, duration, background. For
    // example 0, 1, 2 selects 9:16, 30 SEC and VECTOR BLOOM. The boxes are filled without
    // notifications, so showing the project's choice does not write it back.
    const auto social = getSocialExportSettings();
    setupComboBox (socialAspect, "socialAspect", { "9:16", "1:1", "16:9" }, social[0] + 1);
    socialAspect.setTitle ("Social video aspect ratio");
    setupComboBox (socialDuration, "socialDuration", { "15 SEC", "30 SEC", "FULL" }, social[1] + 1);
    socialDuration.setTitle ("Social video duration");
    socialDuration.setTooltip ("15 / 30 SEC use the loaded sample or selected moment when long enough. FULL always exports the whole "
                               "loaded sample. Without a loaded sample, durations use the kept capture.");
    setupComboBox (socialBackground, "socialBackground", { "QUARN RINGS", "SPECTRAL FLUX", "VECTOR BLOOM" }, social[2] + 1);
    socialBackground.setTitle ("Offline reactive video background");
    socialBackground.setTooltip ("Choose an offline audio-reactive background; Quarn Rings preserves the established export path");

    const auto [artist, effectedOnly] = getVideoArtist();
    videoArtist.setComponentID ("videoArtist");
    videoArtist.setMultiLine (false);
    videoArtist.setInputRestrictions (80);
    videoArtist.setTextToShowWhenEmpty ("Producer / artist (optional)", juce::Colour (0xFF808080));
    // Set without a notification because the text comes from the processor. Reporting it as an
    // edit would send the same name back to where it was just read.
    videoArtist.setText (artist, juce::dontSendNotification);
    videoArtist.setTitle ("Producer / artist name (optional)");
    videoArtist.setTooltip ("Shown in the generated video when populated. Saved with the project.");

    videoEffectedOnly.setComponentID ("videoEffectedOnly");
    videoEffectedOnly.setToggleState (effectedOnly, juce::dontSendNotification);
    videoEffectedOnly.setTitle ("Export effected sound only");
    videoEffectedOnly.setTooltip ("Export processed sound only. 15 / 30 SEC start at the selected moment; FULL uses the whole sample. "
                                  "Uncheck for before followed by after.");

    shareResult.setComponentID ("shareResult");
    styleButton (shareResult, paletteMagenta, paletteInk);
}

void VortisaneAudioProcessorEditor::configurePresetControls()
{
    // ALL is the first item of both filters and therefore id 1. Sources such as FACTORY and USER
    // share this list with sound categories, while the tags have a box of their own.
    setupComboBox (presetSourceFilter, "presetSourceFilter",
                   { "ALL", "FACTORY", "USER", "BROKEN", "METALLIC", "AMBIENT", "RHYTHMIC", "RESONANT", "DESTROY", "SPACE", "EXPERIMENTAL",
                     "SHOWCASE", "TONAL", "VOCAL", "EVERYDAY" },
                   1);
    presetSourceFilter.setTitle ("Preset source and category filter");
    presetSourceFilter.setTooltip ("Filter presets by source or sound category");

    setupComboBox (presetTagFilter, "presetTagFilter",
                   { "ALL",       "DARK",   "BRIGHT", "RHYTHMIC", "TONAL", "WIDE",  "EXTREME", "GLITCH",  "DRUMS",    "FRACTURE",
                     "MICROEDIT", "CHAOS",  "PIANO",  "METALLIC", "GHOST", "GLASS", "BELLS",   "REVERSE", "SPECTRAL", "ROBOT",
                     "RING",      "GUITAR", "BODY",   "CRUSHED",  "FOLD",  "HUGE",  "SLOW",    "UNSTABLE" },
                   1);
    presetTagFilter.setTitle ("Preset metadata tag filter");
    presetTagFilter.setTooltip ("Filter presets using stored sound metadata");

    presetTextSearch.setComponentID ("presetTextSearch");
    presetTextSearch.setTextToShowWhenEmpty ("SEARCH PRESETS", paletteWhite.withAlpha (0.45f));
    setThemedColour (presetTextSearch, juce::TextEditor::backgroundColourId, paletteInk);
    setThemedColour (presetTextSearch, juce::TextEditor::textColourId, paletteWhite);
    presetTextSearch.setWantsKeyboardFocus (true);
    presetTextSearch.setTitle ("Search presets by name, category, tag, source, intensity, or QUARN variation");
    presetTextSearch.setTooltip ("Debounced search across factory and user preset metadata");

    presetFavouriteFilter.setComponentID ("presetFavouriteFilter");
    presetFavouriteFilter.setWantsKeyboardFocus (true);
    presetFavouriteFilter.setTitle ("Show favourite presets only");
    presetFavouriteFilter.setTooltip ("Show favourite presets only; toggle a selected preset with Alt+F");

    presetLevelLock.setComponentID ("presetLevelLock");
    // Read from the processor, not assumed, because the processor outlives the window: an editor
    // that is closed and opened again must show the setting still in force.
    presetLevelLock.setToggleState (processorRef.isPresetLevelLocked(), juce::dontSendNotification);
    presetLevelLock.setWantsKeyboardFocus (true);
    presetLevelLock.setTitle ("Keep wet dry mix and output gain when loading presets");
    presetLevelLock.setTooltip ("Keep Total Effect (wet/dry) and Output while loading factory or user presets. Separate from mutation "
                                "locks; does not loudness-match presets or override project/DAW recall.");

    recentPresets.setComponentID ("recentPresets");
    recentPresets.setTitle ("Load one of the ten most recently auditioned presets");

    revertPresetExperiment.setComponentID ("revertPresetExperiment");
    styleButton (revertPresetExperiment, palettePurple, paletteWhite);
    revertPresetExperiment.setTitle ("Restore the sound from before preset browsing");
    revertPresetExperiment.setTooltip ("Restore the exact sound that was active before this preset audition session");

    keepPresetExperiment.setComponentID ("keepPresetExperiment");
    styleButton (keepPresetExperiment, paletteTeal, paletteInk);
    keepPresetExperiment.setTitle ("Keep the current preset result");
    keepPresetExperiment.setTooltip ("Keep the current sound and finish this preset audition session");

    presetBrowser.setComponentID ("presetBrowser");
    presetBrowser.setWantsKeyboardFocus (true);
    presetBrowser.setTitle ("Preset browser results");
    presetBrowser.setTooltip ("Choose a factory sound or saved program");

    renameUserPreset.setComponentID ("renameUserPreset");
    styleButton (renameUserPreset, palettePurple, paletteWhite);
    renameUserPreset.setTooltip ("Rename the selected user preset without losing favourite state");
    duplicateUserPreset.setComponentID ("duplicateUserPreset");
    styleButton (duplicateUserPreset, palettePurple, paletteWhite);
    duplicateUserPreset.setTooltip ("Duplicate the selected user preset under a new identity");
    editUserPresetMetadata.setComponentID ("editUserPresetMetadata");
    styleButton (editUserPresetMetadata, palettePurple, paletteWhite);
    editUserPresetMetadata.setTooltip ("Edit category and comma-separated tags for the selected user preset");
    deleteUserPreset.setComponentID ("deleteUserPreset");
    styleButton (deleteUserPreset, palettePink, paletteInk);
    deleteUserPreset.setTooltip ("Move the selected user preset to Vortisane's recoverable Trash folder");

    workflowTools.setComponentID ("workflowTools");
    workflowTools.setTooltip ("Source / purpose discovery, grouped locks and mutation focus");
    workflowTools.onClick = [this] { showWorkflowTools(); };
}

void VortisaneAudioProcessorEditor::configureVariationControls()
{
    styleButton (mutateButton, palettePurple, paletteInk);
    mutateButton.setTooltip ("Create a new configuration with a unique seed and the selected strength");

    setupHorizontalSlider (mutationStrength, 62, 26);
    mutationStrength.setRange (0.0, 100.0, 1.0);
    // The notification is asynchronous and is delivered from the message loop, after the
    // constructor has returned. The percentage is read again at each MUTATE or variant click and
    // converted there by mutationAmount.
    mutationStrength.setValue (55.0, juce::sendNotificationAsync);
    setThemedColour (mutationStrength, juce::Slider::thumbColourId, paletteTeal);
    setThemedColour (mutationStrength, juce::Slider::trackColourId, palettePurple);
    mutationStrength.setTextValueSuffix (" %");
    mutationStrength.setDoubleClickReturnValue (true, 55.0);
    mutationStrength.setTooltip ("Mutation strength: drag the slider, type a percentage, or use arrow keys");

    mutationLabel.setText ("MUTATION", juce::dontSendNotification);
    setLabelFont (mutationLabel, 9.0f);
    setThemedColour (mutationLabel, juce::Label::textColourId, paletteWhite.withAlpha (0.65f));

    // Ten digits are enough for the largest 32-bit seed, 4294967295. The filter keeps out signs,
    // spaces and letters, typed or pasted.
    seedEditor.setInputRestrictions (10, "0123456789");
    // Small enough that the longest seed, ten digits, keeps the text fields' inner padding on both
    // sides of the narrow field instead of scrolling into its edges.
    seedEditor.setFont (juce::Font (11.0f));
    // A new editor on a processor that already made or restored a sound from a seed shows that seed, so
    // that a host rebuilding the view does not replace it; otherwise it offers a fresh one.
    const auto heldSeed = processorRef.getMutationSeed();
    seedEditor.setText (heldSeed != 0 ? juce::String (heldSeed) : juce::String (juce::Time::currentTimeMillis() & 0x7FFFFFFF),
                        juce::sendNotification);
    seedEditor.setTextToShowWhenEmpty ("SEED", paletteWhite.withAlpha (0.4f));
    setThemedColour (seedEditor, juce::TextEditor::backgroundColourId, paletteInk);
    setThemedColour (seedEditor, juce::TextEditor::textColourId, paletteTeal);
    // A TextEditor keeps for each piece of text the colour it was inserted with. The seed was
    // inserted before the colour was set, so the existing digits are recoloured here.
    seedEditor.applyColourToAllText (paletteTeal);
    seedEditor.setTooltip ("Deterministic seed identifying the latest mutation configuration");

    styleButton (generateVariantsButton, paletteTeal, paletteWhite);
    generateVariantsButton.setTooltip ("Create four alternate versions without changing the current sound");
    styleButton (variantAButton, paletteTeal, paletteInk);
    variantAButton.setTooltip ("Restore the sound captured before generating variants");

    for (size_t i = 0; i < variantBButtons.size(); ++i)
    {
        // Captions count from 1 and indices from 0: the button B1 stands for variant 0. The
        // handlers and the highlight use the index.
        variantBButtons[i].setButtonText ("B" + juce::String (static_cast<int> (i) + 1));
        styleButton (variantBButtons[i], paletteTeal, paletteInk);
        variantBButtons[i].setTooltip ("Apply variation B" + juce::String (static_cast<int> (i) + 1));
    }

    styleButton (undoButton, palettePurple, paletteWhite);
    undoButton.setTooltip ("Undo the last mutation or variation change");
    styleButton (redoButton, palettePurple, paletteWhite);
    redoButton.setTooltip ("Redo the last undone mutation or variation change");
    styleButton (savePresetButton, palettePurple, paletteWhite);
    savePresetButton.setTooltip ("Save the current sound as a Vortisane preset");
    styleButton (loadPresetButton, paletteTeal, paletteWhite);
    loadPresetButton.setTooltip ("Load a Vortisane preset from disk");
}

void VortisaneAudioProcessorEditor::configureProjectAndTransportControls()
{
    const auto standalone = processorRef.isStandalone();

    saveProject.setComponentID ("saveProject");
    styleButton (saveProject, paletteMagenta, paletteInk);
    saveProject.setTooltip ("Save an exact, versioned .vortisaneproject creator session");
    loadProject.setComponentID ("loadProject");
    styleButton (loadProject, palettePurple, paletteWhite);
    loadProject.setTooltip ("Open a creator project and recover a moved source when needed");

    recentProjectsBox.setTextWhenNothingSelected ("RECENT PROJECTS");
    recentProjectsBox.setTooltip ("Open one of the ten most recent creator projects");
    // Fills the list now so that it is ready when the window opens; the timer keeps it current
    // afterwards.
    recentProjectsList.update (recentProjectsBox, getRecentProjects());

    styleButton (loadAudioButton, paletteMagenta, paletteInk);
    loadAudioButton.setTooltip ("Load an audio file for standalone playback and capture");
    styleButton (clearAudioButton, paletteDeepPurple, paletteWhite);
    clearAudioButton.setTooltip ("Cancel an active load, or unload the current sample and capture");
    styleButton (playButton, paletteTeal, paletteInk);
    playButton.setTooltip (standalone ? "Start or resume the loaded sample" : "Playback follows the DAW transport");
    styleButton (pauseButton, palettePurple, paletteWhite);
    pauseButton.setTooltip ("Pause the sample and keep its current position");
    styleButton (stopButton, palettePink, paletteInk);
    stopButton.setTooltip ("Stop the sample and return to its beginning");

    fadeBox.addItemList ({ "5 MS FADE", "12 MS FADE", "20 MS FADE", "30 MS FADE" }, 1);
    // The fade is stored in milliseconds but chosen by item id. The conversion lives in
    // TransportActions, so this line and the refresh on each standalone tick agree on the mapping.
    fadeBox.setSelectedId (TransportActions::fadeIdForMilliseconds (processorRef.getPlaybackFadeMs()), juce::dontSendNotification);
    fadeBox.setTooltip ("Equal-power loop and transport crossfade duration");

    setupRangeSlider (sourceRangeIn, "sourceRangeIn", 0.0, "Source range IN",
                      "Start of the selected source audio, as a percentage of the file");
    setupRangeSlider (sourceRangeOut, "sourceRangeOut", 100.0, "Source range OUT",
                      "End of the selected source audio, as a percentage of the file");
    // This slider has two roles. The timer moves it silently to show the playback position, and a
    // move by the user seeks, through the handler set in attachSourceActions.
    setupRangeSlider (sourceTimelinePosition, "sourceTimelinePosition", 0.0, "Source timeline and seek position",
                      "Current playback position; drag or type to seek within the source");

    // The order matches the three slider bounds in resized: IN first, then OUT, then the playback
    // position.
    static constexpr std::array<const char*, 3> rangeCaptions { "START", "END", "PLAYHEAD" };

    for (size_t i = 0; i < sourceRangeLabels.size(); ++i)
    {
        auto& label = sourceRangeLabels[i];
        label.setComponentID ("sourceRangeLabel" + juce::String (static_cast<int> (i)));
        label.setText (rangeCaptions[i], juce::dontSendNotification);
        setLabelFont (label, 10.0f);
        setThemedColour (label, juce::Label::textColourId, paletteWhite);
    }

    sourceRangeLoop.setComponentID ("sourceRangeLoop");
    sourceRangeLoop.setToggleState (true, juce::dontSendNotification);
    sourceRangeLoop.setWantsKeyboardFocus (true);
    sourceRangeLoop.setTitle ("Loop selected source range");
    sourceRangeLoop.setTooltip ("Loop inside IN/OUT; disable for one-shot range playback and capture");

    sourceRangeZeroSnap.setComponentID ("sourceRangeZeroSnap");
    sourceRangeZeroSnap.setWantsKeyboardFocus (true);
    sourceRangeZeroSnap.setTitle ("Snap source range to nearby zero crossings");
    sourceRangeZeroSnap.setTooltip ("Find the nearest zero crossing within 2,048 source samples");

    captureLengthBox.addItemList ({ "1 BAR", "2 BARS", "4 BARS", "8 BARS", "16 BARS" }, 1);
    // 4 BARS for a new processor; one that restored a project before the window opened shows its length.
    shownCaptureBars = processorRef.getCaptureBars();
    // Starts from the present count, so interruptions that happened before this window opened are
    // not announced as news. Only a count that differs later produces the message.
    toldInterruptedCaptures = processorRef.getInterruptedCaptureCount();
    // shownCaptureBars holds the value read one step earlier. The timer moves this box only when
    // the processor's length differs from it, which leaves a choice made by the user alone.
    captureLengthBox.setSelectedId (TransportActions::captureLengthIdForBars (shownCaptureBars), juce::sendNotificationAsync);
    captureLengthBox.setTooltip ("Beat-aligned capture length; a four-second effect tail is appended");

    styleButton (captureButton, palettePurple, paletteWhite);
    captureButton.setTooltip ("Capture the processed loop at the selected bar length; click again to cancel");
    styleButton (exportWavButton, paletteTeal, paletteWhite);
    exportWavButton.setTooltip ("Save the latest capture at its matched level and manual adjustment; protect peaks from clipping");
    styleButton (dragWavButton, paletteTeal, paletteInk);
    dragWavButton.setTooltip ("Prepare the latest processed capture and drag it into another app");

    transportStatus.setComponentID ("transportStatus");
    setLabelFont (transportStatus, 9.5f);
    transportStatus.setJustificationType (juce::Justification::centredLeft);
    setThemedColour (transportStatus, juce::Label::textColourId, paletteTeal.withAlpha (0.82f));
    transportStatus.setTitle ("Source and playback workflow status");

    // Cancelling is asked through audioExportActions, which holds the job slot that the social
    // export also uses. The lambda looks the group up at the click, so nothing is bound while the
    // controls are being configured.
    exportActivity.onCancel = [this]
    {
        if (audioExportActions != nullptr)
            audioExportActions->requestCancel();
    };
}

void VortisaneAudioProcessorEditor::configureMacroAndQualityControls()
{
    // Each id serves twice: as the component's id and as the name of the parameter that the slider
    // is attached to. The names below are paired with the ids by position.
    static constexpr std::array<const char*, 4> macroIds { "macroDamage", "macroFracture", "macroSpace", "macroMotion" };
    static constexpr std::array<const char*, 4> macroNames { "DAMAGE", "FRACTURE", "SPACE", "MOTION" };
    auto& state = processorRef.getParameterState();

    for (size_t i = 0; i < macroSliders.size(); ++i)
    {
        auto& slider = macroSliders[i];
        const juce::String name (macroNames[i]);
        slider.setComponentID (macroIds[i]);
        setupHorizontalSlider (slider, 72, 26);
        slider.setWantsKeyboardFocus (true);
        setThemedColour (slider, juce::Slider::trackColourId, i % 2 == 0 ? palettePurple : paletteTeal);
        setThemedColour (slider, juce::Slider::thumbColourId, paletteMagenta);
        slider.setTitle (name + " performance macro");
        slider.setTooltip ("Automatable, smoothed and lock-aware " + name.toLowerCase()
                           + " macro; zero preserves the detailed preset exactly");

        // An id the parameter state lacks leaves the slider working, unbound.
        if (state.getParameter (macroIds[i]) != nullptr)
            macroAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, macroIds[i], slider);

        auto& label = macroLabels[i];
        label.setText (name, juce::dontSendNotification);
        setLabelFont (label, 8.5f);
        setThemedColour (label, juce::Label::textColourId, paletteWhite.withAlpha (0.72f));
        label.setJustificationType (juce::Justification::centred);
    }

    matchSourceLevel.setComponentID ("matchSourceLevel");
    matchSourceLevel.setWantsKeyboardFocus (true);
    matchSourceLevel.setTitle ("Match source loudness");
    matchSourceLevel.setTooltip (
            "Match average source level during playback and capture. Peak protection may reduce very dynamic exports.");

    if (state.getParameter ("matchSourceLevel") != nullptr)
        matchSourceLevelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, "matchSourceLevel",
                                                                                                             matchSourceLevel);

    resultLevel.setComponentID ("resultLevel");
    setupHorizontalSlider (resultLevel, 88, 26);
    resultLevel.setTextValueSuffix (" dB");
    resultLevel.setDoubleClickReturnValue (true, 0.0);
    resultLevel.setWantsKeyboardFocus (true);
    resultLevel.setTitle ("Result level adjustment");
    resultLevel.setTooltip ("Manual level after source matching; 0 dB matches the source, negative values are quieter. Capture again "
                            "after changing this value.");

    // The attachment must be made first, because it installs a text function of its own that would
    // replace ours.
    if (state.getParameter ("resultLevel") != nullptr)
    {
        resultLevelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "resultLevel", resultLevel);
        // The parameter's own text carries " dB" for hosts; the slider adds its suffix itself.
        resultLevel.textFromValueFunction = [] (double value) { return juce::String (value, 1); };
        // The text was already written with the attachment's function, so it is rebuilt. A value
        // of -3 now reads -3.0 dB, with the unit once.
        resultLevel.updateText();
    }

    resultLevelLabel.setText ("RESULT LEVEL", juce::dontSendNotification);
    setLabelFont (resultLevelLabel, 10.0f);
    setThemedColour (resultLevelLabel, juce::Label::textColourId, paletteWhite);

    // The last argument 0 leaves the item open, since the parameter decides it. The items must be
    // in the box before the attachment is made, because it turns the parameter's value into an
    // item by way of the item count: with three items the middle value is the second.
    setupComboBox (autoLevelMode, "autoLevelMode", { "LEVEL OFF", "LEVEL LIGHT", "LEVEL STRONG" }, 0);
    autoLevelMode.setTitle ("Auto Level mode");
    autoLevelMode.setTooltip ("Legacy effect compensation: Off, Light, or Strong. Match Source Loudness takes precedence.");

    if (state.getParameter ("autoLevel") != nullptr)
        autoLevelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "autoLevel", autoLevelMode);

    setupComboBox (audioQualityMode, "audioQualityMode", { "AUDIO ECO", "AUDIO HQ" }, 0);
    audioQualityMode.setTitle ("Audio quality mode");
    audioQualityMode.setTooltip ("Stage-specific fold quality; HQ reduces measured fold aliasing");

    if (state.getParameter ("audioQuality") != nullptr)
        audioQualityAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, "audioQuality",
                                                                                                           audioQualityMode);

    // Unlike the two boxes above, this one has no parameter and so no attachment. It starts on
    // VISUAL AUTO, and its choice goes straight to the editor's own quality state.
    setupComboBox (visualQualityMode, "visualQualityMode", { "VISUAL AUTO", "VISUAL HIGH", "VISUAL MED", "VISUAL LOW" }, 1);
    visualQualityMode.setTitle ("Visual quality mode");
    visualQualityMode.setTooltip ("Adaptive visual geometry and frame-rate quality; audio never changes");
    visualQualityMode.onChange = [this] { applyVisualQualityChoice(); };
}

void VortisaneAudioProcessorEditor::addChildrenInOrder()
{
    const auto standalone = processorRef.isStandalone();

    const auto add = [this] (juce::Component& c) { addAndMakeVisible (c); };
    // Standalone controls become children in a plug-in too, but hidden ones. That way code which
    // sets their texts or states needs no test for the kind of host.
    const auto addStandalone = [this, standalone] (juce::Component& c)
    {
        addChildComponent (c);
        c.setVisible (standalone);
    };

    // The Quarn controls are shown here whatever the surface. setInterfaceMode, called later in
    // the constructor, hides the ones that do not belong to the surface in use.
    for (auto* c : std::initializer_list<juce::Component*> { &interfaceMode, &setupPerformanceAdvisor, &quarnPersonality, &quarnSanityChaos,
                                                             &quarnSanityChaosValue, &quarnGenerate, &quarnAgain, &dailyQuarn, &quarnBefore,
                                                             &quarnKeep, &beforeAfterCapture, &keepThat, &copyQuarnDna, &pasteQuarnDna,
                                                             &shareResult, &quarnReducedMotion })
        add (*c);

    for (auto& b : quarnVariantButtons)
        add (b);

    for (auto* c : std::initializer_list<juce::Component*> {
                 &bestMomentSuggestions, &socialAspect,        &socialDuration,         &socialBackground,     &videoArtist,
                 &videoEffectedOnly,     &presetSourceFilter,  &presetTagFilter,        &presetTextSearch,     &presetFavouriteFilter,
                 &presetLevelLock,       &recentPresets,       &revertPresetExperiment, &keepPresetExperiment, &presetBrowser,
                 &renameUserPreset,      &duplicateUserPreset, &editUserPresetMetadata, &deleteUserPreset,     &workflowTools,
                 &mutateButton,          &mutationStrength,    &mutationLabel,          &seedEditor,           &generateVariantsButton,
                 &variantAButton })
        add (*c);

    for (auto& b : variantBButtons)
        add (b);

    for (auto* c : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &savePresetButton, &loadPresetButton })
        add (*c);

    for (auto* c :
         std::initializer_list<juce::Component*> { &saveProject, &loadProject, &recentProjectsBox, &loadAudioButton, &clearAudioButton })
        addStandalone (*c);

    // Added for both kinds of host, since the plug-in shows these buttons too. There
    // applyPluginTransport describes them from the host's transport.
    for (auto* c : std::initializer_list<juce::Component*> { &playButton, &pauseButton, &stopButton })
        add (*c);

    for (auto* c : std::initializer_list<juce::Component*> { &fadeBox, &sourceRangeIn, &sourceRangeOut, &sourceTimelinePosition })
        addStandalone (*c);

    for (auto& label : sourceRangeLabels)
        addStandalone (label);

    for (auto* c : std::initializer_list<juce::Component*> { &sourceRangeLoop, &sourceRangeZeroSnap, &captureLengthBox, &captureButton,
                                                             &exportWavButton, &dragWavButton })
        addStandalone (*c);

    add (transportStatus);
    // Shares the status line's bounds and lies above it; the timer shows it while an export runs.
    addChildComponent (exportActivity);

    for (size_t i = 0; i < macroSliders.size(); ++i)
    {
        add (macroLabels[i]);
        add (macroSliders[i]);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &matchSourceLevel, &resultLevelLabel, &resultLevel, &autoLevelMode,
                                                             &audioQualityMode, &visualQualityMode })
        add (*c);
}

void VortisaneAudioProcessorEditor::addKnob (const juce::String& parameterId, const juce::String& caption, int group)
{
    // knobBank creates and keeps the knob; the editor only shows it, since adding a child passes
    // no ownership in JUCE.
    addAndMakeVisible (knobBank.addKnob (parameterId, caption, group));
}

juce::StringArray VortisaneAudioProcessorEditor::collectLockedParameterIds() const
{
    return knobBank.collectLockedParameterIds();
}

void VortisaneAudioProcessorEditor::syncMacroLockButtons()
{
    // One direction only: from the processor's locks to the toggles. A click on LOCK goes the
    // other way, through onLockToggled, so this method can run on every tick without changing any
    // state.
    knobBank.showParameters (processorRef.getMacroLocks());

    // The fader is made late in the constructor, after the groups that may call this method, so an
    // early call updates only the knobs.
    if (masterEffectFader != nullptr)
        masterEffectFader->refreshFromParameter();
}

void VortisaneAudioProcessorEditor::setNoteNameDisplay (bool on)
{
    // The editor remembers the choice because the workflow panel is built anew at each opening and
    // has to be told the current state.
    noteNameDisplay = on;
    knobBank.setShowNoteNames (on);
}

void VortisaneAudioProcessorEditor::showWorkflowTools()
{
    // The box shows the panel, so it goes first.
    workflowCallOut.reset();
    workflowPanel.reset();

    // The panel's callbacks may outlive the editor in a message already posted.
    juce::Component::SafePointer<VortisaneAudioProcessorEditor> safeThis (this);
    // The panel starts from the filter and the note display in force now, and reports changes
    // through the two callbacks. They go through a SafePointer and do nothing once the editor is
    // gone.
    auto panel = std::make_unique<WorkflowPanel> (
            workflowServicesFor (processorRef), presetBrowserActions->discoveryFilter(),
            [safeThis] (vortisane::DiscoveryFilter filter)
            {
                if (safeThis != nullptr)
                    safeThis->applyDiscoveryFilter (std::move (filter));
            },
            noteNameDisplay,
            [safeThis] (bool on)
            {
                if (safeThis != nullptr)
                    safeThis->setNoteNameDisplay (on);
            });

    // The button's area is converted to the editor's coordinates, because the editor is the box's
    // parent. The box keeps a reference to the panel; moving the unique_ptr on the next line moves
    // only the ownership and leaves the panel where it is.
    workflowCallOut = std::make_unique<juce::CallOutBox> (*panel, getLocalArea (&workflowTools, workflowTools.getLocalBounds()), this);
    workflowPanel = std::move (panel);

    // Escape or a click outside hides the box; it is not deleted until the next opening.
    workflowCallOut->enterModalState (true, nullptr, false);
}

void VortisaneAudioProcessorEditor::showRecoveryPrompt()
{
    // Counts how often the prompt was asked for, in the posted startup message or by a later call.
    ++recoveryPromptsShown;
    recoveryPrompt->show();
}

//==================================================================================================
void VortisaneAudioProcessorEditor::setInterfaceMode (bool quarn)
{
    // Set before everything else, because the layout, the painting and the keyboard shortcuts read
    // this flag, and resized below already needs the new value.
    quarnMode = quarn;
    // Silent on purpose: the box's handler calls this method, and a notification would bring it
    // straight back in.
    interfaceMode.setSelectedId (quarn ? 2 : 1, juce::dontSendNotification);

    for (size_t i = 0; i < knobBank.size(); ++i)
        knobBank.knob (i).setVisible (! quarn);

    // The fader is part of both surfaces and stays visible when the other knobs go.
    if (masterEffectFader != nullptr)
        masterEffectFader->setVisible (true);

    // Must run before the controls are hidden, since a hidden control no longer holds the focus
    // and could not be recognised afterwards. The focus moves to the surface box, which stays
    // visible. Only one control can have the focus, hence the break.
    if (quarn)
        for (auto* presetControl :
             std::initializer_list<juce::Component*> { &presetBrowser, &presetSourceFilter, &presetTagFilter, &presetFavouriteFilter })
            if (presetControl->hasKeyboardFocus (true))
            {
                interfaceMode.grabKeyboardFocus();
                break;
            }

    for (size_t i = 0; i < macroSliders.size(); ++i)
    {
        macroSliders[i].setVisible (! quarn);
        macroLabels[i].setVisible (! quarn);
    }

    // The controls of the Studio surface alone. What appears neither here nor in the Quarn list
    // below, such as the transport buttons, the level controls and the workflow button, keeps its
    // visibility on both surfaces. A new control for one surface belongs in one of the two lists.
    for (auto* c : std::initializer_list<juce::Component*> {
                 &autoLevelMode,    &audioQualityMode,    &visualQualityMode,      &mutateButton,           &mutationStrength,
                 &mutationLabel,    &seedEditor,          &generateVariantsButton, &variantAButton,         &undoButton,
                 &redoButton,       &savePresetButton,    &loadPresetButton,       &presetBrowser,          &presetSourceFilter,
                 &presetTagFilter,  &presetTextSearch,    &presetFavouriteFilter,  &revertPresetExperiment, &keepPresetExperiment,
                 &renameUserPreset, &duplicateUserPreset, &editUserPresetMetadata, &deleteUserPreset })
        c->setVisible (! quarn);

    for (auto& b : variantBButtons)
        b.setVisible (! quarn);

    for (auto* c : std::initializer_list<juce::Component*> { &quarnPersonality,   &quarnSanityChaosValue,
                                                             &quarnSanityChaos,   &quarnGenerate,
                                                             &quarnAgain,         &dailyQuarn,
                                                             &quarnReducedMotion, &quarnBefore,
                                                             &quarnKeep,          &beforeAfterCapture,
                                                             &keepThat,           &copyQuarnDna,
                                                             &pasteQuarnDna,      &bestMomentSuggestions,
                                                             &socialAspect,       &socialDuration,
                                                             &socialBackground,   &videoArtist,
                                                             &videoEffectedOnly,  &shareResult })
        c->setVisible (quarn);

    for (auto& b : quarnVariantButtons)
        b.setVisible (quarn);

    refreshQuarnVariantButtons();
    // Needed after each switch, because resized places the Quarn controls only while that surface
    // is shown and the shared controls move between the two layouts.
    resized();
    repaint();
    setStatusMessage (quarn ? quarnSurfaceStatus : studioSurfaceStatus, 105);
}

void VortisaneAudioProcessorEditor::setStatusMessage (const juce::String& text, int lifetimeTicks)
{
    // The message is only stored here; timerCallback adds it to the status line. The lifetime
    // counts ticks, so 105 lasts 3.5 s at 30 ticks a second and longer at a lower rate. A new
    // message replaces the old one at once.
    statusMessage = text;
    statusLifetimeTicks = lifetimeTicks;
}

bool VortisaneAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // The workflow call-out and JUCE's own file dialog are modal children of the editor, so the keys
    // pressed in them travel up through it. They belong to the dialog: the controls behind it must not
    // answer (switch the surface, play, open a second dialog over the first).
    if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && isParentOf (modal))
        return false;

    // A fresh set of targets is built for each key press and used up by the one call to handle.
    // The lambdas hold the editor pointer, which is valid for the length of that call.
    EditorShortcuts::Editor targets;
    targets.isQuarnShown = [this] { return quarnMode; };
    targets.setInterfaceMode = [this] (bool quarn) { setInterfaceMode (quarn); };
    targets.startQuarnGeneration = [this] (bool advance, bool daily, bool keep) { startQuarnGeneration (advance, daily, keep); };
    targets.clickCopyDna = [this] { copyQuarnDna.triggerClick(); };
    // The DNA and Keep That shortcuts press the buttons themselves, so they take the same path as
    // the mouse.
    targets.clickPasteDna = [this] { pasteQuarnDna.triggerClick(); };
    targets.clickKeepThat = [this] { keepThat.triggerClick(); };
    targets.chooseSample = [this] { chooseSample(); };
    targets.choosePresetFile = [this] (bool save) { choosePresetFile (save); };
    targets.chooseAudioExport = [this] (bool drag) { chooseAudioExport (drag); };
    targets.refreshPresetSelector = [this] (bool rescan) { refreshPresetSelector (rescan); };
    // Returns a copy of the entry rather than the pointer, so that the shortcut can still use it
    // after refreshing the preset list, which may replace what the pointer refers to.
    targets.selectedPreset = [this]() -> std::optional<PresetIndexEntry>
    {
        if (const auto* entry = selectedPresetEntry())
            return *entry;
        return std::nullopt;
    };
    return EditorShortcuts (processorRef, *this, std::move (targets)).handle (key);
}

//==================================================================================================
void VortisaneAudioProcessorEditor::timerCallback()
{
    // When the tick arrived: the pacing measures the ticks' arrival, not how long this tick's own work
    // below (a server round trip, an autosave or a preset rescan starting) kept it from measuring.
    const auto tickMilliseconds = tickClock != nullptr ? tickClock() : juce::Time::getMillisecondCounterHiRes();

    // Matching the source takes precedence over Auto Level, so that box is greyed out while
    // matching is on. It keeps its value and becomes usable again when matching is switched off.
    autoLevelMode.setEnabled (! matchSourceLevel.getToggleState());
    pollSetupAdvisor();

    // The automatic offer is told on each tick whether a modal window, a file chooser or a dialog
    // is open, so that it need not appear on top of one. The choosers are listed singly because a
    // native file window is not a JUCE modal component.
    advisorActions->advanceStartupOffer (juce::Component::getNumCurrentlyModalComponents() > 0 || sampleChooser != nullptr
                                         || activeFileChooser != nullptr || recoveredSourceChooser != nullptr
                                         || advisorActions->hasSupportBundleChooser() || presetDialog != nullptr);

    // Read back on each tick because a project load or the host can change these settings behind
    // the window. The boxes are set silently, so reading does not count as a choice by the user.
    const auto social = getSocialExportSettings();
    socialAspect.setSelectedId (social[0] + 1, juce::dontSendNotification);
    // The duration shows the stored choice, or FULL while the selection is too short for it.
    refreshSocialDurationChoices();
    socialBackground.setSelectedId (social[2] + 1, juce::dontSendNotification);

    const auto [artist, effectedOnly] = getVideoArtist();

    // Left alone while the user is typing, otherwise the stored name would overwrite the
    // unfinished one. The comparison keeps an unchanged text from being set again on each tick.
    if (! videoArtist.hasKeyboardFocus (true) && videoArtist.getText() != artist)
        videoArtist.setText (artist, juce::dontSendNotification);

    videoEffectedOnly.setToggleState (effectedOnly, juce::dontSendNotification);

    if (processorRef.isStandalone())
    {
        juce::String error;
        // Stands above the visibility test, so projects are saved in the background while the
        // window is minimised too.
        const auto ok = autosaveCreatorProjectIfNeeded (error);

        // A failing autosave can fail again on the next tick. The hold is asked before the message
        // is shown, so that it decides when a repeated failure is reported again.
        if (autosaveFailureHold.shouldReport (ok))
            setStatusMessage (error, 300);
    }

    autosaveFailureHold.tick();

    // The rate goes along because the ticks are not evenly long over time: visual quality can
    // change the timer, and a delay counted in ticks has to follow it.
    presetBrowserActions->tick (currentTimerHz);

    // Hidden, minimised, without a window or inside a window its host has hidden: nothing is drawn and
    // the visual quality measures nothing until the editor is seen again.
    const bool seen = shownOnScreen.isShown (*this, tickMilliseconds, currentTimerHz);
    tooltipPointerWatch.editorSeen (seen);

    // What stands above also runs while the editor is hidden; what follows waits. That includes
    // preparation messages, export results and the countdown of the status message, so a message
    // set while the window is hidden still has its whole lifetime when it returns.
    if (! seen)
        return;

    updateVisualQuality (tickMilliseconds);

    // The knobs' LOCK toggles follow the processor's lock word: a project or the host may restore
    // locks between two ticks, and pushing the toggles back would erase them and dirty the state.
    // A LOCK click pushes its own change.
    syncMacroLockButtons();

    presetBrowserActions->refreshSessionControls();

    // finishKeepThat is asked only while a request is pending. It returns false until the window
    // can be frozen, so the question is repeated on each tick until then.
    if (processorRef.isKeepThatPending() && processorRef.finishKeepThat())
        setStatusMessage ("EXACT BEFORE / AFTER WINDOW FROZEN / KEEP THAT READY", 105);

    // The decrement sits inside the condition, so the message appears exactly once, on the tick
    // that takes the counter from 1 to 0. A counter already at 0 is not touched.
    if (quarnRevealCountdown > 0 && --quarnRevealCountdown == 0)
        setStatusMessage ("QUARN REVEAL COMPLETE / AUDIO WAS AVAILABLE IMMEDIATELY", 105);

    pollPreparationStatus();
    pollRecentProjects();
    // Comes before refreshExportActivity, so that a job which has just finished changes the status
    // line in this same tick.
    pollExportJob();

    refreshExportActivity();
    // Asked a second time because the polls above can finish work that changes locks after the
    // first sync, and the toggles would otherwise lag a tick behind.
    syncMacroLockButtons();

    // Variants the host or a restore put in place: the window shows whichever of them sounds.
    if (const auto outside = processorRef.getOutsideVariationCount(); outside != shownOutsideVariations)
    {
        // The count is remembered, not the variant, because the same variant can be put in place
        // twice and must still take the highlight back from a later choice in the window.
        shownOutsideVariations = outside;
        activeVariant = processorRef.getSoundingVariant();
    }

    refreshVariantButtons();
    refreshQuarnVariantButtons();

    // The three levels are read together and handed to the monitor at the end of the tick.
    const auto rms = processorRef.getOutputRms();
    const auto peak = processorRef.getOutputPeak();
    const auto roughness = processorRef.getOutputRoughness();

    if (processorRef.isStandalone())
        applyStandaloneTransport();
    else
        applyPluginTransport();

    // The line is set once per tick: setting the base text first and the message after would change
    // the label twice and repaint it on every tick while a message shows.
    auto statusText = statusBaseText;

    // The message is appended to the base text, which the transport calls just above have set. A
    // lifetime of 1 therefore still shows for one tick and is gone on the next.
    if (statusLifetimeTicks > 0)
    {
        --statusLifetimeTicks;
        statusText << "  /  " << statusMessage;
    }

    if (statusText != statusLineText)
    {
        // The comparison uses the raw line kept here, not the label's text, because drawableText
        // may change the string to suit the font. Comparing with the label could then find a
        // difference on each tick.
        statusLineText = statusText;
        transportStatus.setText (drawableText (statusText, transportStatus.getFont()), juce::dontSendNotification);
    }

    // Asked on each tick because mutations, variants, Quarn actions and shortcuts can all change
    // the history.
    undoButton.setEnabled (processorRef.canUndo());
    redoButton.setEnabled (processorRef.canRedo());

    // Last in the tick, because it paints pending changes at once: the captions and positions set
    // above are then included.
    advanceActivityMonitor (rms, peak, roughness, activityTempoRatio (processorRef.getCurrentTempo()));
}

void VortisaneAudioProcessorEditor::pollPreparationStatus()
{
    const auto status = processorRef.getSourcePreparationStatus();

    // Generation 0 means that no preparation has started. Otherwise each pair of generation and
    // state is handled once; a state that comes and goes between two ticks is not seen.
    if (status.generation == 0 || (status.generation == lastPreparationGeneration && status.state == lastPreparationState))
        return;

    // Remembered before acting on it, so the dialog that may open at the end of this method is not
    // opened again on the next tick for the same failure.
    lastPreparationGeneration = status.generation;
    lastPreparationState = status.state;
    juce::String explanation;

    if (status.state == (int) SourcePreparationState::done)
    {
        refreshMomentMenu();
        explanation = processorRef.getSourceAnalysis().explanation;

        // A path means that the source arrived with a project, which brings its own locks and
        // sound. A plain audio file changes neither, so those displays are left alone.
        if (status.projectPath.isNotEmpty())
        {
            syncMacroLockButtons();
            refreshPresetSelector (true);
        }
    }

    const auto message = preparationMessageFor (status, explanation);

    // A state without a message has a lifetime of 0 and leaves the current status text in place.
    if (message.lifetimeTicks > 0)
        setStatusMessage (message.text, message.lifetimeTicks);

    // A project whose audio has moved can still be saved: while the project file itself exists,
    // the user is asked where the source is now. Without that file there is nothing to reopen, and
    // the failure message stands alone.
    if (status.state == (int) SourcePreparationState::failed && status.sourceMissing && status.projectPath.isNotEmpty())
        if (const juce::File projectFile (status.projectPath); projectFile.existsAsFile())
            chooseRecoveredProjectSource (projectFile);
}

void VortisaneAudioProcessorEditor::pollRecentProjects()
{
    // Re-listed whenever the paths differ, not only when their number does: after a reorder item n
    // must still open the n-th project.
    recentProjectsList.update (recentProjectsBox, getRecentProjects());
}

void VortisaneAudioProcessorEditor::pollExportJob()
{
    audioExportActions->pollExportJob();
}

void VortisaneAudioProcessorEditor::refreshExportActivity()
{
    // The flag is atomic and can change at any moment. Reading it once keeps the two calls
    // consistent: either the activity panel or the status label is visible in the shared place,
    // never both.
    const auto running = exportRunning.load();
    exportActivity.setActive (running);
    transportStatus.setVisible (! running);
}

void VortisaneAudioProcessorEditor::applyStandaloneTransport()
{
    // One reading serves the whole method, so the sliders, the toggles and the transport text
    // describe the same moment. Its positions are fractions: 0.25 appears as 25%.
    const auto range = processorRef.getSourceRange();

    // A slider keeps following while it merely holds the focus, so that an arrow key nudges the value
    // the program holds; it is left alone while the user drags it or types into its text box.
    for (auto [slider, value] : std::initializer_list<std::pair<juce::Slider*, double>> {
                 { &sourceRangeIn, range.start }, { &sourceRangeOut, range.end }, { &sourceTimelinePosition, range.playbackPosition } })
        if (! TransportActions::isSliderInUserHands (*slider))
            slider->setValue (value * 100.0, juce::dontSendNotification);

    // Silent as well, because both toggles share the range handler, and a notification would send
    // the range back to the processor on each tick.
    sourceRangeLoop.setToggleState (range.loop, juce::dontSendNotification);
    sourceRangeZeroSnap.setToggleState (range.snap, juce::dontSendNotification);

    // The box sets the fade in the processor and projects and recovery restore it: the box shows it.
    fadeBox.setSelectedId (TransportActions::fadeIdForMilliseconds (processorRef.getPlaybackFadeMs()), juce::dontSendNotification);

    // The capture length is read from the box when a capture starts; a project or recovery that brings
    // its own length (or a capture that recorded one) shows in the box. The user's choice in between
    // stays until then.
    if (const auto bars = processorRef.getCaptureBars(); bars != shownCaptureBars)
    {
        // The new length is stored before the box is set, so one change moves the box once and the
        // next tick finds nothing to do.
        shownCaptureBars = bars;
        captureLengthBox.setSelectedId (TransportActions::captureLengthIdForBars (bars), juce::dontSendNotification);
    }

    // A capture that the audio device's restart ended would otherwise just vanish from the window.
    if (const auto interrupted = processorRef.getInterruptedCaptureCount(); interrupted != toldInterruptedCaptures)
    {
        // The difference is what counts, not its size: several restarts between two ticks give one
        // message.
        toldInterruptedCaptures = interrupted;
        setStatusMessage ("CAPTURE CANCELLED / THE AUDIO DEVICE RESTARTED", 105);
    }

    // The asterisk marks unsaved changes. The caption is set on each tick, since a knob, the host
    // or a finished save can change the state at any time.
    saveProject.setButtonText (processorRef.isStateDirty() ? "SAVE PROJECT *" : "SAVE PROJECT");

    // A source that went (CLEAR AUDIO, a restore without one) takes its moments with it.
    const auto hasSample = processorRef.hasLoadedSample();

    // Rebuilt only when a source appears or disappears, so an open or selected menu is not
    // disturbed on each tick. A source replaced by another is covered by pollPreparationStatus,
    // which refreshes the menu when a preparation is done.
    if (hasSample != momentMenuHasSource)
    {
        momentMenuHasSource = hasSample;
        refreshMomentMenu();
    }

    // The decisions are made on plain values: this method only collects them,
    // describeStandaloneTransport turns them into captions, colours and enabled states, and
    // applyTransportDisplay puts those on the controls.
    StandaloneTransportInputs in;
    in.hasSample = hasSample;
    in.playing = processorRef.isSourcePlaying();
    in.paused = TransportActions::isPausedAwayFromRangeStart (processorRef.isSourcePaused(), range.playbackPosition, range.start,
                                                              processorRef.loadedSampleInfo().frames);
    in.capturing = processorRef.isCapturing();
    in.captureReady = processorRef.isCaptureComplete();
    // Uses the state that pollPreparationStatus stored earlier in this tick. The test is a range,
    // so it relies on the loading states lying next to each other in the enum, from reading to
    // publishing.
    in.loading = lastPreparationState >= (int) SourcePreparationState::reading
            && lastPreparationState <= (int) SourcePreparationState::publishing;
    in.exporting = exportRunning.load();
    in.captureProgress = processorRef.getCaptureProgress();
    in.sampleName = processorRef.getLoadedSampleName();
    in.rangeStart = range.start;
    in.rangeEnd = range.end;
    in.loop = range.loop;
    in.audioDeviceRunning = processorRef.isAudioDeviceRunning();

    applyTransportDisplay (describeStandaloneTransport (in), true);
}

void VortisaneAudioProcessorEditor::applyPluginTransport()
{
    // In a host the playback belongs to the host, so its playing state is all that the display
    // needs. The second argument keeps the standalone controls out of it.
    applyTransportDisplay (describePluginTransport (processorRef.isHostPlaying()), false);
}

void VortisaneAudioProcessorEditor::applyTransportDisplay (const TransportDisplay& d, bool standalone)
{
    // Caption and enabled state are set together, so a button never shows the caption of one state
    // while it reacts like another.
    const auto apply = [] (juce::Button& button, const ButtonDisplay& display)
    {
        button.setEnabled (display.enabled);
        button.setButtonText (display.caption);
    };

    apply (playButton, d.play);
    apply (pauseButton, d.pause);
    apply (stopButton, d.stop);
    setThemedColour (playButton, juce::TextButton::buttonColourId, d.playColour);

    // In a plug-in these controls are hidden and the display is made without them, so their fields
    // are not applied.
    if (standalone)
    {
        apply (clearAudioButton, d.clear);
        apply (captureButton, d.capture);
        apply (exportWavButton, d.exportWav);
        apply (dragWavButton, d.dragWav);
        captureLengthBox.setEnabled (d.captureLengthEnabled);

        for (auto* c : std::initializer_list<juce::Component*> { &sourceRangeIn, &sourceRangeOut, &sourceTimelinePosition, &sourceRangeLoop,
                                                                 &sourceRangeZeroSnap })
            c->setEnabled (d.rangeControlsEnabled);

        setThemedColour (pauseButton, juce::TextButton::buttonColourId, d.pauseColour);
        setThemedColour (stopButton, juce::TextButton::buttonColourId, d.stopColour);
        setThemedColour (captureButton, juce::TextButton::buttonColourId, d.captureColour);
    }

    setThemedColour (transportStatus, juce::Label::textColourId, d.statusTextColour);
    // Only stored. timerCallback builds the visible line from it afterwards, which is why the
    // transport step has to come before the status step.
    statusBaseText = d.baseText;
}

//==================================================================================================
void VortisaneAudioProcessorEditor::applyVisualQualityChoice()
{
    // Changes the quality state only. If the new choice asks for another frame rate, the next
    // updateVisualQuality sees the difference and restarts the timer.
    visualQuality = chooseVisualQuality (visualQuality, visualQualityMode.getSelectedId());
}

void VortisaneAudioProcessorEditor::advisorButtonClicked()
{
    advisorActions->advisorButtonClicked();
}

//==================================================================================================
// The setup advisor: thin entries into advisorActions.
bool VortisaneAudioProcessorEditor::isAdvisorAcknowledgedForThisVersion() const
{
    // Used by the constructor to decide whether the startup offer is armed at all.
    return advisorActions->isAdvisorAcknowledgedForThisVersion();
}
vortisane::SetupAdvisorRequest VortisaneAudioProcessorEditor::makeAdvisorRequest() const
{
    return advisorActions->makeAdvisorRequest();
}
void VortisaneAudioProcessorEditor::launchSetupAdvisor (bool confirmFirst)
{
    // confirmFirst is passed on as it is; the group decides how to ask.
    advisorActions->launchSetupAdvisor (confirmFirst);
}
void VortisaneAudioProcessorEditor::pollSetupAdvisor()
{
    advisorActions->pollSetupAdvisor();
}
void VortisaneAudioProcessorEditor::showSetupAdvisorResult (const vortisane::SetupAdvisorReport& report)
{
    advisorActions->showSetupAdvisorResult (report);
}
void VortisaneAudioProcessorEditor::exportAdvisorSupportBundle()
{
    advisorActions->exportAdvisorSupportBundle();
}
void VortisaneAudioProcessorEditor::supportBundleChosen (const juce::File& chosen)
{
    advisorActions->supportBundleChosen (chosen);
}

void VortisaneAudioProcessorEditor::updateVisualQuality (double tickMilliseconds)
{
    // Measures the time between two tick arrivals, so the previous time must be replaced only
    // after this call. The result is a new state that carries the frame rate to use.
    visualQuality = advanceVisualQuality (visualQuality, lastTickMilliseconds, tickMilliseconds, currentTimerHz);
    lastTickMilliseconds = tickMilliseconds;

    // Starting a running timer also restarts its current interval, so it is done only when the
    // rate really differs.
    if (visualQuality.framesPerSecond != currentTimerHz)
    {
        currentTimerHz = visualQuality.framesPerSecond;

        // A stopped timer stays stopped (the owner stopped it); the new rate applies when it starts.
        if (isTimerRunning())
            startTimerHz (currentTimerHz);
    }
}

void VortisaneAudioProcessorEditor::smoothMeterValues()
{
    vortisane::ScopeVisualInputs targets;

    // Parameters are read as their normalised values, 0..1. One that was not found in the
    // constructor counts as 0 and does not stop the others.
    for (size_t i = 0; i < scopeParameters.size(); ++i)
        targets[(int) i] = scopeParameters[i] != nullptr ? scopeParameters[i]->getValue() : 0.0f;

    const auto activity = processorRef.getEngineActivity();
    // The order is fixed: value i lands at firstActivityIndex + i, directly by position. A new
    // activity value needs its place in this list, in the loop's count and in the inputs.
    const float activityValues[] = { activity.spectralLevel,   activity.resonatorLevel, activity.fractureFlash,
                                     activity.reverseActivity, activity.delayMotion,    activity.dimensionMotion,
                                     activity.outputPeak,      activity.sparkActivity,  activity.instability };

    for (int i = 0; i < 9; ++i)
        targets[vortisane::ScopeVisualInputs::firstActivityIndex + i] = activityValues[i];

    // The shown inputs move towards the targets and do not jump there, so the drawing stays calm
    // when a preset changes many knobs at once. The social export reads these same eased values.
    easeScopeInputs (activityMonitor.scopeInputs, targets);
}

void VortisaneAudioProcessorEditor::advanceActivityMonitor (float rms, float peak, float roughness, float tempoRatio)
{
    // The inputs are eased first, because the step below works on the monitor that holds them.
    // That step needs its leading colons: without them the name would mean this method.
    smoothMeterValues();
    ::advanceActivityMonitor (activityMonitor, rms, peak, roughness, tempoRatio);

    // Controls that changed in this tick (a moving playback position, a new caption) are painted now,
    // on their own: left pending, the window would paint them together with the monitor in one pass
    // over the bounds of both, which draws the whole monitor anew over a copy of the background
    // instead of the cheap monitor-only paint.
    paintPendingRepaintsNow (*this);

    // Only the monitor's area is marked for painting, which lets paint take the cheaper path that
    // leaves the rest of the window alone.
    repaint (activityMonitorBounds());
}

juce::Rectangle<int> VortisaneAudioProcessorEditor::activityMonitorSquare() const
{
    // Computed anew from the present size and surface at each call, so there is no stored
    // rectangle that could be out of date after a resize or a switch.
    return computePanelGeometry (getWidth(), getHeight(), quarnMode).monitorSquare;
}

juce::Rectangle<int> VortisaneAudioProcessorEditor::activityMonitorBounds() const
{
    return computePanelGeometry (getWidth(), getHeight(), quarnMode).monitorBounds;
}

void VortisaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    // A window that comes back into view is painted first; the next tick asks whether it is seen.
    shownOnScreen.notePainted();

    // The painter receives plain values and two pointers. Size, surface and quality are copies for
    // this paint, while the monitor state and the stored backdrop are the editor's own objects and
    // last from one paint to the next.
    EditorPaintInput input;
    input.width = getWidth();
    input.height = getHeight();
    input.quarnSurface = quarnMode;
    input.theme = themeIndexOfComponent (this);
    input.visualQuality = visualQuality;
    input.monitor = &activityMonitor;
    input.backdrop = &monitorBackdrop;

    // The painter decides by itself whether the whole window or just the monitor is drawn. The
    // counters record its choice, which shows whether the cheap path is really taken.
    if (editor_paint::paint (g, input) == EditorPaintKind::full)
        ++paintCounts.full;
    else
        ++paintCounts.monitorOnly;
}

//==================================================================================================
void VortisaneAudioProcessorEditor::resized()
{
    // The layout is computed apart from the components: it gets sizes and flags and returns
    // rectangles, and this method only hands them out.
    EditorLayoutInput input;
    input.width = getWidth();
    input.height = getHeight();
    input.quarnSurface = quarnMode;
    input.standalone = processorRef.isStandalone();
    input.hasAppearanceSelector = appearanceSelector != nullptr;
    // The layout knows the knobs only by their groups, in the order of the bank. It returns their
    // bounds in the same order, so the index is the only link between the two.
    for (size_t k = 0; k < knobBank.size(); ++k)
        input.knobGroups.push_back (knobBank.group (k));
    const auto l = computeEditorLayout (input);

    using Placement = std::pair<juce::Component*, juce::Rectangle<int>>;
    // Takes pairs of component and rectangle, so the lists below read as a table and a control
    // cannot get its neighbour's bounds through a shifted index.
    const auto place = [] (std::initializer_list<Placement> placements)
    {
        for (const auto& [component, bounds] : placements)
            component->setBounds (bounds);
    };

    if (appearanceSelector != nullptr)
        appearanceSelector->setBounds (l.appearanceSelector);

    // The status label and the export panel share one rectangle, and refreshExportActivity decides
    // which of them is seen. Studio controls are placed on the Quarn surface as well, where they
    // are merely hidden.
    place ({ { &interfaceMode, l.interfaceMode },
             { &setupPerformanceAdvisor, l.setupPerformanceAdvisor },
             { &workflowTools, l.workflowTools },
             { &presetBrowser, l.presetBrowser },
             { &presetFavouriteFilter, l.presetFavouriteFilter },
             { &presetTagFilter, l.presetTagFilter },
             { &presetSourceFilter, l.presetSourceFilter },
             { &presetTextSearch, l.presetTextSearch },
             { &renameUserPreset, l.renameUserPreset },
             { &duplicateUserPreset, l.duplicateUserPreset },
             { &editUserPresetMetadata, l.editUserPresetMetadata },
             { &deleteUserPreset, l.deleteUserPreset },
             { &presetLevelLock, l.presetLevelLock },
             { &keepPresetExperiment, l.keepPresetExperiment },
             { &revertPresetExperiment, l.revertPresetExperiment },
             { &recentPresets, l.recentPresets },
             { &matchSourceLevel, l.matchSourceLevel },
             { &resultLevelLabel, l.resultLevelLabel },
             { &resultLevel, l.resultLevel },
             { &seedEditor, l.seedEditor },
             { &mutationLabel, l.mutationLabel },
             { &mutationStrength, l.mutationStrength },
             { &mutateButton, l.mutateButton },
             { &generateVariantsButton, l.generateVariantsButton },
             { &variantAButton, l.variantAButton },
             { &undoButton, l.undoButton },
             { &redoButton, l.redoButton },
             { &savePresetButton, l.savePresetButton },
             { &loadPresetButton, l.loadPresetButton },
             { &stopButton, l.stopButton },
             { &pauseButton, l.pauseButton },
             { &playButton, l.playButton },
             { &transportStatus, l.statusLine },
             { &exportActivity, l.statusLine },
             { &autoLevelMode, l.autoLevelMode },
             { &audioQualityMode, l.audioQualityMode },
             { &visualQualityMode, l.visualQualityMode } });

    // Covers three rows of four in one loop: the variants B1 to B4 and the macro labels with their
    // sliders.
    for (size_t i = 0; i < 4; ++i)
    {
        variantBButtons[i].setBounds (l.variantBButtons[i]);
        macroLabels[i].setBounds (l.macroLabels[i]);
        macroSliders[i].setBounds (l.macroSliders[i]);
    }

    // In the plug-in the standalone-only controls stay hidden and get no bounds at all.
    if (input.standalone)
    {
        place ({ { &recentProjectsBox, l.recentProjectsBox },
                 { &saveProject, l.saveProject },
                 { &loadProject, l.loadProject },
                 { &sourceRangeLoop, l.sourceRangeLoop },
                 { &sourceRangeZeroSnap, l.sourceRangeZeroSnap },
                 { &sourceRangeIn, l.sourceRangeSliders[0] },
                 { &sourceRangeOut, l.sourceRangeSliders[1] },
                 { &sourceTimelinePosition, l.sourceRangeSliders[2] },
                 { &loadAudioButton, l.loadAudioButton },
                 { &clearAudioButton, l.clearAudioButton },
                 { &dragWavButton, l.dragWavButton },
                 { &exportWavButton, l.exportWavButton },
                 { &captureButton, l.captureButton },
                 { &captureLengthBox, l.captureLengthBox },
                 { &fadeBox, l.fadeBox } });

        // Label i stands with slider i: START, END and PLAYHEAD.
        for (size_t i = 0; i < 3; ++i)
            sourceRangeLabels[i].setBounds (l.sourceRangeLabels[i]);
    }

    // Limited by both counts, so a layout that returns fewer rectangles than there are knobs
    // leaves the remaining knobs where they were.
    for (size_t k = 0; k < knobBank.size() && k < l.knobs.size(); ++k)
        knobBank.knob (k).setBounds (l.knobs[k]);

    // setSize in the constructor comes after the fader is made, but a resize before that finds
    // none.
    if (masterEffectFader != nullptr)
        masterEffectFader->setBounds (l.masterEffectFader);

    // On the Studio surface the Quarn controls are hidden and keep their old bounds.
    // setInterfaceMode calls this method at each switch, so they are placed before they are seen.
    if (! quarnMode)
        return;

    place ({ { &quarnPersonality, l.quarnPersonality },
             { &quarnSanityChaosValue, l.quarnSanityChaosValue },
             { &quarnSanityChaos, l.quarnSanityChaos },
             { &quarnGenerate, l.quarnGenerate },
             { &quarnAgain, l.quarnAgain },
             { &dailyQuarn, l.dailyQuarn },
             { &quarnReducedMotion, l.quarnReducedMotion },
             { &copyQuarnDna, l.copyQuarnDna },
             { &pasteQuarnDna, l.pasteQuarnDna },
             { &beforeAfterCapture, l.beforeAfterCapture },
             { &keepThat, l.keepThat },
             { &bestMomentSuggestions, l.bestMomentSuggestions },
             { &socialAspect, l.socialAspect },
             { &socialDuration, l.socialDuration },
             { &socialBackground, l.socialBackground },
             { &videoArtist, l.videoArtist },
             { &videoEffectedOnly, l.videoEffectedOnly },
             { &shareResult, l.shareResult },
             { &quarnBefore, l.quarnBefore },
             { &quarnKeep, l.quarnKeep } });

    for (size_t i = 0; i < 4; ++i)
        quarnVariantButtons[i].setBounds (l.quarnVariants[i]);
}

//==================================================================================================
// Projects, recovery and the social settings, as the processor keeps them.
void VortisaneAudioProcessorEditor::checkRecoveryAtStartup()
{
    processorRef.checkRecoveryAtStartup();
}

// Called by the destructor, and only in the standalone program.
void VortisaneAudioProcessorEditor::markCleanShutdown()
{
    processorRef.markCleanShutdown();
}

bool VortisaneAudioProcessorEditor::autosaveCreatorProjectIfNeeded (juce::String& error)
{
    // Called on each tick in the standalone program. The processor judges whether a save is due
    // and puts the reason for a failure into error.
    return processorRef.autosaveCreatorProjectIfNeeded (error);
}

juce::StringArray VortisaneAudioProcessorEditor::getRecentProjects() const
{
    return processorRef.getRecentProjects();
}

std::array<int, 3> VortisaneAudioProcessorEditor::getSocialExportSettings() const
{
    // Three zero-based choices: aspect, duration and background, in this order.
    return processorRef.getSocialExportSettings();
}

std::pair<juce::String, bool> VortisaneAudioProcessorEditor::getVideoArtist() const
{
    return processorRef.getVideoArtist();
}

//==================================================================================================
// The preset panel: thin entries into presetBrowserActions.
bool VortisaneAudioProcessorEditor::isPresetExperimentActive() const
{
    return presetBrowserActions->isPresetExperimentActive();
}
void VortisaneAudioProcessorEditor::refreshPresetLibrary()
{
    presetBrowserActions->refreshPresetLibrary();
}
const PresetIndexEntry* VortisaneAudioProcessorEditor::selectedPresetEntry() const
{
    // The pointer belongs to the preset library behind the group, and is null when nothing is
    // selected. Do not keep it across a refresh; keyPressed copies the entry for that reason.
    return presetBrowserActions->selectedPresetEntry();
}
void VortisaneAudioProcessorEditor::refreshPresetSelector (bool selectCurrentProgram)
{
    // Every rebuild selects the entry the sound came from, which is the current program whenever a
    // program was applied last; both forms rebuild alike.
    juce::ignoreUnused (selectCurrentProgram);
    presetBrowserActions->refreshPresetSelector();
}
void VortisaneAudioProcessorEditor::applyDiscoveryFilter (vortisane::DiscoveryFilter filter)
{
    presetBrowserActions->applyDiscoveryFilter (std::move (filter));
}
void VortisaneAudioProcessorEditor::attachPresetBrowserActions()
{
    presetBrowserActions->attachPresetBrowserActions();
}
void VortisaneAudioProcessorEditor::presetBrowserChanged()
{
    presetBrowserActions->presetBrowserChanged();
}
void VortisaneAudioProcessorEditor::showRecentPresets()
{
    presetBrowserActions->showRecentPresets();
}
void VortisaneAudioProcessorEditor::writePresetLevelLock()
{
    presetBrowserActions->writePresetLevelLock();
}
void VortisaneAudioProcessorEditor::revertPresetAudition()
{
    presetBrowserActions->revertPresetAudition();
}
void VortisaneAudioProcessorEditor::keepPresetAudition()
{
    presetBrowserActions->keepPresetAudition();
}
void VortisaneAudioProcessorEditor::userPresetAction (int action)
{
    presetBrowserActions->userPresetAction (action);
}
void VortisaneAudioProcessorEditor::finishUserPresetAction (int action, const juce::String& id, int result, const juce::AlertWindow* dialog)
{
    presetBrowserActions->finishUserPresetAction (action, id, result, dialog);
}

//==================================================================================================
// The variation row. The processor builds and keeps the variants and the history; the editor keeps
// which one is highlighted.
void VortisaneAudioProcessorEditor::attachVariationActions()
{
    // The button handlers name only what was asked. The processor carries it out, variationOutcome
    // turns the result into a status text and a highlight, and showVariationOutcome displays them.
    mutateButton.onClick = [this] { mutateCurrentSound(); };
    generateVariantsButton.onClick = [this] { generateFourVariants(); };
    variantAButton.onClick = [this]
    { showVariationOutcome (variationOutcome (VariationCommand::baseline, processorRef.restoreBaseline())); };

    // The index is captured by value, because the loop variable no longer exists when the button
    // is clicked.
    for (size_t i = 0; i < variantBButtons.size(); ++i)
        variantBButtons[i].onClick = [this, index = (int) i]
        { showVariationOutcome (variationOutcome (VariationCommand::variant, processorRef.selectVariant (index), index)); };

    // Undo and redo hand over the processor's result, so a call with nothing to undo leaves the
    // highlight and the status text as they are.
    undoButton.onClick = [this] { showVariationOutcome (variationOutcome (VariationCommand::undo, processorRef.undo())); };
    redoButton.onClick = [this] { showVariationOutcome (variationOutcome (VariationCommand::redo, processorRef.redo())); };
}

void VortisaneAudioProcessorEditor::mutateCurrentSound()
{
    // The seed moves first, so the field names the sound that results.
    const auto seed = advanceMutationSeed();
    // The strength is converted from the slider's percentage, and the locked ids go along so that
    // the processor knows which parameters the user wants to keep.
    processorRef.mutate (seed, mutationAmount (mutationStrength.getValue()), collectLockedParameterIds());
    syncMacroLockButtons();
    // The sound no longer is what the selected preset gave, so the preset list is rebuilt and
    // selects anew. The locks and the variant highlight are brought up to date in the same step.
    refreshPresetSelector (true);
    showVariationOutcome (variationOutcome (VariationCommand::mutate, true));
    repaint();
}

void VortisaneAudioProcessorEditor::generateFourVariants()
{
    // The field is not advanced: the same seed text always offers the same four variants.
    processorRef.generateVariants (currentMutationSeed(), mutationAmount (mutationStrength.getValue()), collectLockedParameterIds());
    // Uses the constant true because generating has no result to test. The buttons B1 to B4 become
    // usable through refreshVariantButtons at the end of showVariationOutcome.
    showVariationOutcome (variationOutcome (VariationCommand::generate, true));
}

void VortisaneAudioProcessorEditor::showVariationOutcome (const VariationOutcome& outcome)
{
    // A command that changed nothing, such as an undo with an empty history, must not move the
    // highlight or replace a message that is still showing.
    if (! outcome.changed)
        return;

    // Set before the buttons are refreshed, since the refresh reads it to decide which one lights
    // up.
    activeVariant = outcome.activeVariant;
    setStatusMessage (outcome.status, 105);
    refreshVariantButtons();
}

void VortisaneAudioProcessorEditor::refreshVariantButtons()
{
    // No variants means no baseline to return to, so A is disabled as well. An activeVariant of -1
    // stands for A: with four variants, -1 lights A and 2 lights B3.
    const auto n = processorRef.getVariantCount();
    variantAButton.setEnabled (n > 0);
    variantAButton.setToggleState (n > 0 && activeVariant == -1, juce::dontSendNotification);

    for (size_t i = 0; i < variantBButtons.size(); ++i)
    {
        variantBButtons[i].setEnabled (static_cast<int> (i) < n);
        variantBButtons[i].setToggleState (static_cast<int> (i) == activeVariant, juce::dontSendNotification);
    }
}

// The Quarn surface and SHARE RESULT live in their own classes; these entries keep the editor's names.
void VortisaneAudioProcessorEditor::attachQuarnSurfaceActions()
{
    quarnActions->attachQuarnSurfaceActions();
}
void VortisaneAudioProcessorEditor::pushSocialChoices()
{
    // Sends the choices in the social boxes to the processor, the opposite way to the reading in
    // timerCallback.
    quarnActions->pushSocialChoices();
}
void VortisaneAudioProcessorEditor::pushVideoArtist()
{
    quarnActions->pushVideoArtist();
}
void VortisaneAudioProcessorEditor::startQuarnGeneration (bool advanceSeed, bool daily, bool keepBaseline)
{
    quarnActions->startQuarnGeneration (advanceSeed, daily, keepBaseline);
}
uint32_t VortisaneAudioProcessorEditor::currentMutationSeed() const
{
    // Reads the seed without changing it, so a repeated call gives the same number.
    // advanceMutationSeed is the one that moves on.
    return quarnActions->currentMutationSeed();
}
uint32_t VortisaneAudioProcessorEditor::advanceMutationSeed()
{
    return quarnActions->advanceMutationSeed();
}
void VortisaneAudioProcessorEditor::updateSanityChaosCaptions()
{
    quarnActions->updateSanityChaosCaptions();
}
void VortisaneAudioProcessorEditor::refreshQuarnVariantButtons()
{
    // Also reached while the constructor builds the controls, before the action groups exist.
    if (quarnActions != nullptr)
        quarnActions->refreshQuarnVariantButtons();
}
void VortisaneAudioProcessorEditor::restoreQuarnBefore()
{
    quarnActions->restoreQuarnBefore();
}
void VortisaneAudioProcessorEditor::auditionQuarnVariantButton (int index)
{
    quarnActions->auditionQuarnVariantButton (index);
}
void VortisaneAudioProcessorEditor::keepSelectedQuarnVariant()
{
    quarnActions->keepSelectedQuarnVariant();
}
void VortisaneAudioProcessorEditor::requestKeepThatWindow (int bars, const juce::String& label)
{
    quarnActions->requestKeepThatWindow (bars, label);
}
void VortisaneAudioProcessorEditor::selectSuggestedMoment()
{
    quarnActions->selectSuggestedMoment();
}
void VortisaneAudioProcessorEditor::copyDnaToClipboard()
{
    quarnActions->copyDnaToClipboard();
}
void VortisaneAudioProcessorEditor::pasteDnaFromClipboard()
{
    quarnActions->pasteDnaFromClipboard();
}

void VortisaneAudioProcessorEditor::chooseSocialExport()
{
    socialExport->chooseSocialExport();
}
void VortisaneAudioProcessorEditor::startSocialExportJob (const juce::File& resultFolder)
{
    socialExport->startSocialExportJob (resultFolder);
}
void VortisaneAudioProcessorEditor::refreshSocialDurationChoices()
{
    // socialExport is made late in the constructor. A call before that is dropped without harm,
    // because the timer asks again on each tick.
    if (socialExport != nullptr)
        socialExport->refreshSocialDurationChoices();
}

//==================================================================================================
// Source, transport, capture, project and export actions: the controls' entries into their groups.
void VortisaneAudioProcessorEditor::createActionGroups()
{
    // The groups get references to the editor's controls and chooser slots, and the editor keeps
    // the ownership. It can therefore see in timerCallback whether a group has a file chooser
    // open. The groups must not be used after the editor's members are gone.
    sourceActions = std::make_unique<SourceActions> (
            processorRef, editorSettings, *this, SourceActions::Controls { *this, bestMomentSuggestions, captureLengthBox, sampleChooser });
    transportActions = std::make_unique<TransportActions> (processorRef, *this, [this] { refreshMomentMenu(); });
    // The hooks call presetBrowserActions, which is created further down. That works because they
    // run only after a project or preset action, when the constructor has long finished.
    projectActions = std::make_unique<ProjectActions> (
            processorRef, editorSettings, *this, ProjectActions::Controls { *this, activeFileChooser, recoveredSourceChooser },
            ProjectActions::PresetHooks { [this]
                                          {
                                              syncMacroLockButtons();
                                              // A sound loaded from a file is none of the
                                              // generated variants, so the highlight goes back to
                                              // -1 before the buttons are refreshed.
                                              activeVariant = -1;
                                              refreshVariantButtons();
                                          },
                                          [this] (bool rescan) { refreshPresetSelector (rescan); },
                                          [this] (const juce::File& saved) { presetBrowserActions->presetSaved (saved); } });
    // Takes references to the same slots as the social export, which is what keeps the two from
    // working on separate jobs without knowing of each other.
    audioExportActions = std::make_unique<AudioExportActions> (
            processorRef, editorSettings, *this, *this, dragWavButton,
            AudioExportActions::Slots { exportRunning, exportJob, dragExportPending, activeFileChooser },
            [this] { refreshExportActivity(); });
    recoveryPrompt = std::make_unique<RecoveryPrompt> (processorRef, *this);
    // The advisor works with the visual quality box and the state behind it. The callback applies
    // a choice that the group has set in the box.
    advisorActions = std::make_unique<AdvisorActions> (
            processorRef, editorSettings, *this,
            AdvisorActions::Controls { *this, setupPerformanceAdvisor, visualQualityMode, captureLengthBox, visualQuality },
            [this] { applyVisualQualityChoice(); });
    presetBrowserActions = std::make_unique<PresetBrowserActions> (
            processorRef, *this,
            PresetBrowserActions::Controls { *this, presetBrowser, presetSourceFilter, presetTagFilter, presetTextSearch,
                                             presetFavouriteFilter, presetLevelLock, recentPresets, revertPresetExperiment,
                                             keepPresetExperiment, renameUserPreset, duplicateUserPreset, editUserPresetMetadata,
                                             deleteUserPreset, workflowTools, presetDialog },
            activeVariant,
            PresetBrowserActions::EditorCalls { [this] { syncMacroLockButtons(); }, [this] { refreshVariantButtons(); },
                                                [this] { refreshQuarnVariantButtons(); } });
    // These pointers lead into the editor's own look and feel. They are set before any dialog can
    // open: the recovery prompt waits for a message, and preset dialogs need a click.
    recoveryPrompt->dialogLook = &lookAndFeel.getDialogLookAndFeel();
    presetBrowserActions->dialogLook = &lookAndFeel.getDialogLookAndFeel();
}

void VortisaneAudioProcessorEditor::attachSourceActions()
{
    loadAudioButton.onClick = [this] { chooseSample(); };
    captureButton.onClick = [this] { toggleCapture(); };
    // One button for two cases: it cancels a load that is still running, or else unloads the
    // sample. The repaint removes what was drawn for the old source.
    clearAudioButton.onClick = [this]
    {
        transportActions->clearOrCancelLoad();
        repaint();
    };
    playButton.onClick = [this] { transportActions->play(); };
    pauseButton.onClick = [this] { transportActions->pause(); };
    stopButton.onClick = [this] { transportActions->stop(); };
    fadeBox.onChange = [this] { transportActions->fadeChosen (fadeBox.getSelectedId()); };

    // An end the user did not move keeps the exact value the program holds, not the slider's rounding.
    const auto rangeChanged = [this]
    {
        // The handler reads both ends and both toggles each time, so one lambda serves four
        // controls. If the program holds 0.123456 the IN slider shows 12.35; moving OUT then
        // leaves IN at 0.123456 instead of 0.1235.
        const auto held = processorRef.getSourceRange();
        transportActions->rangeChanged (TransportActions::rangeEndFromSlider (sourceRangeIn, held.start),
                                        TransportActions::rangeEndFromSlider (sourceRangeOut, held.end), sourceRangeLoop.getToggleState(),
                                        sourceRangeZeroSnap.getToggleState());
    };
    sourceRangeIn.onValueChange = rangeChanged;
    sourceRangeOut.onValueChange = rangeChanged;
    sourceRangeLoop.onClick = rangeChanged;
    sourceRangeZeroSnap.onClick = rangeChanged;
    // Only moves by the user or an arrow key arrive here. The timer sets this slider silently,
    // otherwise playback would seek to its own position on each tick.
    sourceTimelinePosition.onValueChange = [this] { transportActions->seek (sourceTimelinePosition.getValue()); };

    saveProject.onClick = [this] { chooseProjectFile (true); };
    loadProject.onClick = [this] { chooseProjectFile (false); };
    // The id counts from 1 in the order of the list, which is why pollRecentProjects rebuilds the
    // box when the order changes.
    recentProjectsBox.onChange = [this] { projectActions->openRecentProject (recentProjectsBox.getSelectedId()); };
    savePresetButton.onClick = [this] { choosePresetFile (true); };
    loadPresetButton.onClick = [this] { choosePresetFile (false); };

    exportWavButton.onClick = [this] { chooseAudioExport (false); };
    // The drag button has its own entry because a drag needs a prepared file: the click starts the
    // preparation or continues with its result.
    dragWavButton.onClick = [this] { audioExportActions->dragButtonClicked(); };
}

bool VortisaneAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // JUCE asks this while files hover over the window, and calls filesDropped only if the answer
    // is true.
    return SourceActions::isInterestedInFileDrag (files);
}

void VortisaneAudioProcessorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The place of the drop does not matter: the whole window takes the file as the new source.
    juce::ignoreUnused (x, y);
    sourceActions->fileDropped (files);
    repaint();
}

void VortisaneAudioProcessorEditor::showMessageBox (bool warning, const juce::String& title, const juce::String& text)
{
    // Keeps the last title and text, so that what was shown can still be read after the box is
    // closed.
    lastMessageBox = { title, text };
    // Returns at once, and the caller goes on while the box is still open. With a single OK button
    // there is no answer to wait for, so no callback is given.
    juce::AlertWindow::showAsync (
            juce::MessageBoxOptions()
                    .withIconType (warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon)
                    .withTitle (title)
                    .withMessage (text)
                    .withButton ("OK")
                    .withAssociatedComponent (this),
            nullptr);
}

void VortisaneAudioProcessorEditor::chooseSample()
{
    sourceActions->chooseSample();
}

void VortisaneAudioProcessorEditor::loadSampleFile (const juce::File& file)
{
    // Takes a file that is already known, while chooseSample asks the user for one first.
    sourceActions->loadSampleFile (file);
}

void VortisaneAudioProcessorEditor::refreshMomentMenu()
{
    // Reached when a source is ready, when one disappears and from the transport and Quarn groups,
    // so all of them fill the menu in the same way.
    sourceActions->refreshMomentMenu();
}

void VortisaneAudioProcessorEditor::toggleCapture()
{
    // The same button starts a capture and cancels a running one; its caption follows on the next
    // tick through applyStandaloneTransport.
    sourceActions->toggleCapture();
}

void VortisaneAudioProcessorEditor::chooseAudioExport (bool drag)
{
    // With drag false the capture goes to a file the user chooses; with drag true it is prepared
    // for dragging into another program.
    audioExportActions->chooseAudioExport (drag);
}

void VortisaneAudioProcessorEditor::chooseProjectFile (bool save)
{
    // One entry for both directions: true saves the session and false opens one.
    projectActions->chooseProjectFile (save);
}

void VortisaneAudioProcessorEditor::openProjectFile (const juce::File& file)
{
    projectActions->openProjectFile (file);
}

void VortisaneAudioProcessorEditor::choosePresetFile (bool save)
{
    // Used by the two preset buttons and by the shortcuts, so that both reach the same dialog.
    projectActions->choosePresetFile (save);
}

void VortisaneAudioProcessorEditor::chooseRecoveredProjectSource (const juce::File& projectFile)
{
    // Called by pollPreparationStatus when a project could not find its audio. The project file
    // goes along, since the new source has to be joined with that project and not with the one in
    // use.
    projectActions->chooseRecoveredProjectSource (projectFile);
}
