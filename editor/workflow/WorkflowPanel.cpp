/*
 * Builds the three tabs of the workflow panel and connects their controls to the services handed
 * in, each of which may be absent. The constructor fills the pages from the state at that moment.
 * After that, handlers push choices out through callbacks and services, while parameter
 * attachments keep the delay choice and the tempo slider in step with the parameter state. A timer
 * works out the readout and the selectable divisions from the current tempo. Lock toggles and
 * focus go out together, and a group restore is followed by a fresh change report.
 */
#include "editor/workflow/WorkflowPanel.h"

#include "editor/workflow/DelayTiming.h"
#include "processor/parameters/LockWord.h"

#include <cmath>
#include <tuple>

namespace
{
constexpr int refreshIntervalMs = 200;
const juce::Colour tabColour { 0xFF555555 };

// Help text is never squeezed: it wraps from the top left.
void makeHelp (juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
{
    label.setText (text, juce::dontSendNotification);
    label.setMinimumHorizontalScale (1.0f);
    label.setJustificationType (juce::Justification::topLeft);
    label.setBounds (bounds);
}

void placeLabel (juce::Component& parent, juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds)
{
    label.setText (text, juce::dontSendNotification);
    label.setBounds (bounds);
    parent.addAndMakeVisible (label);
}
} // namespace

WorkflowPanel::WorkflowPanel (WorkflowServices servicesToUse, vortisane::DiscoveryFilter initialFilter,
                              std::function<void (vortisane::DiscoveryFilter)> onFilterChanged, bool showNoteNames,
                              std::function<void (bool)> onNoteNamesChanged)
    : services (std::move (servicesToUse)), filter (std::move (initialFilter))
{
    setSize (panelWidth, 390);

    // The builder adds its controls to the panel itself, because configureChoice does so; the loop
    // below then moves them to their page. This has to happen before the tabs become a child, or
    // the tabs would be moved into their own page.
    buildDiscoverPage (std::move (onFilterChanged));

    // Everything built so far belongs to the first tab.
    const auto builtSoFar = getChildren();

    // builtSoFar is a copy of the child list, since removeChildComponent changes the live list
    // while the loop runs. Bounds are relative to the parent, so the controls keep their places on
    // the new page.
    for (auto* child : builtSoFar)
    {
        removeChildComponent (child);
        discoverPage.addAndMakeVisible (child);
    }

    // The last argument, false, leaves ownership with this panel: the pages are members, and the
    // tabs must not delete them.
    tabs.addTab ("Discover / Protect", tabColour, &discoverPage, false);
    tabs.addTab ("Changes / Tuning", tabColour, &changesPage, false);
    tabs.addTab ("Delay / Tempo", tabColour, &delayPage, false);
    addAndMakeVisible (tabs);
    setSize (panelWidth, panelHeight);
    tabs.setBounds (0, 0, panelWidth, panelHeight);

    // These two builders add to their own page directly, so they can run after the controls have
    // been moved.
    buildChangesPage (showNoteNames, std::move (onNoteNamesChanged));
    buildDelayPage();

    // The first refresh runs at once, otherwise the readout would stay empty until the timer first
    // fires.
    timerCallback();
    startTimer (refreshIntervalMs);
}

// The parameter state must still exist when the panel is destroyed, because the attachments
// unregister from it here.
WorkflowPanel::~WorkflowPanel()
{
    // The attachments talk to their controls when they let go, so they go first.
    tempoAttachment.reset();
    delaySyncAttachment.reset();
}

//==================================================================================================
void WorkflowPanel::buildDiscoverPage (std::function<void (vortisane::DiscoveryFilter)> onFilterChanged)
{
    placeLabel (*this, titleLabel, "FIND A TREATMENT", { 12, 8, 620, 26 });

    const char* const headings[] { "Source (manual)", "Purpose", "Intensity" };

    // The headings start at x = 12, 220 and 428, the same positions as the three boxes below them.
    for (int i = 0; i < 3; ++i)
        placeLabel (*this, choiceHeadingLabels[(size_t) i], headings[i], { 12 + 208 * i, 34, 198, 18 });

    configureChoice (sourceChoice, "Source (manual)", { "All", "Vocal", "Guitar", "Drums", "Bass", "Pad", "Full mix", "Unknown" }, 12, 56,
                     198);
    configureChoice (purposeChoice, "Purpose", { "All", "Warmth", "Width", "Motion", "Texture", "Destruction", "Unknown" }, 220, 56, 198);
    configureChoice (intensityChoice, "Intensity",
                     { "All intensities", "Subtle: 0-30", "Character: 31-65", "Extreme: 66-100", "Unknown intensity" }, 428, 56, 210);

    // Exact text for source and purpose, so a filter spelt otherwise opens with nothing selected.
    const auto selectText = [] (juce::ComboBox& box, const juce::String& text)
    {
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                box.setSelectedItemIndex (i, juce::dontSendNotification);
    };

    selectText (sourceChoice, filter.source);
    selectText (purposeChoice, filter.purpose);

    // The filter stores intensity as an item index, 0 to 4 here; a value outside that leaves the
    // box without a selection.
    if (filter.intensity >= 0 && filter.intensity < intensityChoice.getNumItems())
        intensityChoice.setSelectedItemIndex (filter.intensity, juce::dontSendNotification);

    // The lambda holds its own copy of the callback, because the parameter is gone once this
    // builder returns. All three boxes share it, as publishFilter reads them all anyway.
    const auto publish = [this, onFilterChanged] { publishFilter (onFilterChanged); };
    sourceChoice.onChange = publish;
    purposeChoice.onChange = publish;
    intensityChoice.onChange = publish;

    makeHelp (discoveryHelpLabel,
              "Manual source choice works in every host. Unknown keeps untagged presets discoverable. Choose a result in the main "
              "preset browser; Keep / Revert remain available.",
              { 12, 94, 626, 48 });
    addAndMakeVisible (discoveryHelpLabel);

    // The lock word as it is now; changes made elsewhere while the panel is open are not followed.
    const auto word = services.lockWord != nullptr ? services.lockWord() : uint64_t { 0 };

    // The toggle and label arrays hold three elements, so numLockGroups must not exceed 3 unless
    // they grow with it.
    for (int i = 0; i < numLockGroups; ++i)
    {
        const auto y = 153 + 46 * i;
        auto& toggle = groupLockButtons[(size_t) i];
        toggle.setButtonText ("Lock " + lockGroupNames()[i]);
        toggle.setBounds (12, y, 190, 30);
        // Group i owns bit firstLockGroupBit + i of the lock word. Setting the toggle without
        // notification keeps the opening of the panel from writing the locks back.
        toggle.setToggleState (((word >> (firstLockGroupBit + i)) & 1u) != 0, juce::dontSendNotification);
        toggle.onClick = [this] { applyLockGroups(); };
        addAndMakeVisible (toggle);

        // The ids beside the toggle come from the group's mask, so the text follows the lock table
        // when its members change.
        auto& members = groupMemberLabels[(size_t) i];
        placeLabel (*this, members, parameterIdsFromMask (lockGroups[(size_t) i].mask).joinIntoString (", "), { 205, y, 433, 30 });
        members.setMinimumHorizontalScale (1.0f);
    }

    configureChoice (focusChoice, "Mutation focus", mutationFocusNames(), 12, 298, 310);
    // The focus is a small field in the lock word and combo ids start at 1, so a field value of 2
    // selects id 3. applyLockGroups sends the item index, which is 2 again.
    focusChoice.setSelectedId (static_cast<int> ((word >> mutationFocusShift) & mutationFocusBits) + 1, juce::dontSendNotification);
    focusChoice.onChange = [this] { applyLockGroups(); };

    makeHelp (groupHelpLabel,
              "Group unlock removes only that group. Individual locks stay set. Focus protects controls outside the chosen group during "
              "mutation, QUARN and macros; it does not guarantee whole-chain pitch or transient preservation.",
              { 12, 334, 626, 52 });
    addAndMakeVisible (groupHelpLabel);
}

void WorkflowPanel::buildChangesPage (bool showNoteNames, std::function<void (bool)> onNoteNamesChanged)
{
    noteNamesButton.setButtonText ("Show resonator / ring tuning as note names");
    noteNamesButton.setBounds (12, 10, 620, 28);
    noteNamesButton.setToggleState (showNoteNames, juce::dontSendNotification);
    // The button has already flipped its state when onClick runs, so the handler reports the new
    // setting.
    noteNamesButton.onClick = [this, onNoteNamesChanged]
    {
        if (onNoteNamesChanged != nullptr)
            onNoteNamesChanged (noteNamesButton.getToggleState());
    };
    changesPage.addAndMakeVisible (noteNamesButton);

    makeHelp (tuningHelpLabel,
              "Double-click the ring/resonator value to enter Hz, C#4, Bb3 or a note with cents. A4 = 440 Hz; middle C = C4. Storage "
              "and host automation remain in Hz.",
              { 12, 42, 626, 52 });
    changesPage.addAndMakeVisible (tuningHelpLabel);

    changeReport.setMultiLine (true, true);
    changeReport.setReadOnly (true);
    changeReport.setScrollbarsShown (true);
    changeReport.setComponentID ("quarnChangeExplanation");
    changeReport.setText (services.describeChanges != nullptr ? services.describeChanges() : juce::String(), true);
    changeReport.setBounds (12, 102, 626, 230);
    changesPage.addAndMakeVisible (changeReport);

    // Decided once: a result that arrives while the panel is open shows at the next opening.
    const auto restorable = services.hasCompleteQuarnResult != nullptr && services.hasCompleteQuarnResult();
    const char* const captions[] { "RESTORE TONE", "RESTORE RHYTHM", "RESTORE SPACE" };

    // The index doubles as the group number handed to the service, so the order of the captions
    // has to match the processor's group order.
    for (unsigned i = 0; i < restoreButtons.size(); ++i)
    {
        auto& button = restoreButtons[i];
        button.setButtonText (captions[i]);
        // Buttons 204 wide at a pitch of 211 start at x = 12, 223 and 434 and end at 638, level
        // with the report above.
        button.setBounds (12 + 211 * (int) i, 345, 204, 32);
        button.setTooltip (
                "Restore this group's controls from Before; protected and unrelated controls stay unchanged. Undo is available.");
        button.setEnabled (restorable);
        button.onClick = [this, i] { restoreGroup (i); };
        changesPage.addAndMakeVisible (button);
    }
}

void WorkflowPanel::buildDelayPage()
{
    placeLabel (delayPage, delayTitleLabel, "DELAY TIMING", { 12, 10, 620, 28 });

    auto* parameters = services.parameters;
    // A missing parameter state, a missing parameter or one that is not a choice all end in null;
    // the box then stays empty and unattached.
    auto* sync = parameters != nullptr ? dynamic_cast<juce::AudioParameterChoice*> (parameters->getParameter ("delaySync")) : nullptr;

    // Ids start at 1, so choice index 0 (milliseconds) has id 1 and division k has id k + 1.
    // timerCallback relies on this offset.
    if (sync != nullptr)
        delaySyncChoice.addItemList (sync->choices, 1);

    delaySyncChoice.setTitle ("Delay timing");
    delaySyncChoice.setComponentID ("delaySyncMode");
    delaySyncChoice.setBounds (12, 48, 300, 32);
    delayPage.addAndMakeVisible (delaySyncChoice);

    // Attached only after the items are in, because the attachment selects the current value at
    // once and needs an item to select.
    if (sync != nullptr)
        delaySyncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (*parameters, "delaySync",
                                                                                                        delaySyncChoice);

    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, 28);
    tempoSlider.setTitle ("Standalone tempo (BPM)");
    tempoSlider.setTextValueSuffix (" BPM");
    tempoSlider.setBounds (12, 104, 400, 32);
    // A plug-in follows its host's tempo; it shows the stored value on a disabled slider.
    tempoSlider.setEnabled (services.standalone);
    delayPage.addAndMakeVisible (tempoSlider);

    if (parameters != nullptr && parameters->getParameter ("standaloneTempo") != nullptr)
    {
        // The attachment sets the slider's range and installs its own text functions, so the
        // replacement below has to come after it.
        tempoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*parameters, "standaloneTempo",
                                                                                                  tempoSlider);
        // The parameter's own text carries " BPM" for hosts; the slider adds its suffix itself.
        tempoSlider.textFromValueFunction = [] (double value) { return juce::String (value, 1); };
        // The text box still shows what the attachment's function wrote; this redraws it with the
        // new one.
        tempoSlider.updateText();
    }

    placeLabel (delayPage, tempoCaptionLabel,
                services.standalone ? "Standalone tempo" : "Host supplies tempo (standalone control unavailable)", { 12, 86, 626, 18 });

    delayReadoutLabel.setMinimumHorizontalScale (1.0f);
    delayReadoutLabel.setBounds (12, 150, 626, 70);
    delayPage.addAndMakeVisible (delayReadoutLabel);

    makeHelp (delayHelpLabel,
              "Milliseconds preserves the existing Delay Time control. Sync uses the host tempo in a plug-in (120 BPM when the host "
              "supplies none), or the standalone tempo above.\n\nStraight, dotted and triplet divisions use the existing "
              "click-resistant delay transition. Divisions above the 1.8-second engine limit are unavailable. If tempo automation "
              "makes a selected division unsupported, delay wet fades out until it is supported again; other effects continue.",
              { 12, 228, 626, 160 });
    delayPage.addAndMakeVisible (delayHelpLabel);
}

// Adds a titled combo box to the panel itself, with ids from 1 in list order. The title also
// becomes the component id, so rewording it changes what a lookup by id finds.
void WorkflowPanel::configureChoice (juce::ComboBox& box, const juce::String& title, const juce::StringArray& items, int x, int y,
                                     int width)
{
    box.addItemList (items, 1);
    box.setTitle (title);
    box.setComponentID (title);
    box.setBounds (x, y, width, 30);
    box.setWantsKeyboardFocus (true);
    addAndMakeVisible (box);
}

//==================================================================================================
void WorkflowPanel::publishFilter (const std::function<void (vortisane::DiscoveryFilter)>& onFilterChanged)
{
    // The whole filter is read again from the boxes whichever one changed, so the callback
    // receives a complete filter and not a difference.
    filter.source = sourceChoice.getText();
    filter.purpose = purposeChoice.getText();
    filter.intensity = intensityChoice.getSelectedItemIndex();

    if (onFilterChanged != nullptr)
        onFilterChanged (filter);
}

// Sends all group toggles and the focus in one call, whichever control was clicked, since the
// service takes them together.
void WorkflowPanel::applyLockGroups()
{
    unsigned groupBits = 0;

    // Bit i stands for group i counted from 0, without the lock word's offset: the first and third
    // toggles give binary 101, which is 5.
    for (unsigned i = 0; i < groupLockButtons.size(); ++i)
        if (groupLockButtons[i].getToggleState())
            groupBits |= 1u << i;

    if (services.setLockGroups != nullptr)
        services.setLockGroups (groupBits, focusChoice.getSelectedItemIndex());
}

void WorkflowPanel::restoreGroup (unsigned group)
{
    // Nothing to restore is no failure here: the report says what differs either way. The knobs
    // follow at the editor's next tick.
    if (services.restoreGroup != nullptr)
        services.restoreGroup (group);

    // Fetched after the restore, so that the report describes the state the restore left behind.
    if (services.describeChanges != nullptr)
        changeReport.setText (services.describeChanges(), true);
}

void WorkflowPanel::timerCallback()
{
    auto* parameters = services.parameters;

    if (parameters == nullptr)
        return;

    // Reads the live parameter value through its atomic; an id that does not exist reads as 0.
    const auto rawValue = [parameters] (const char* parameterId) -> double
    {
        const auto* value = parameters->getRawParameterValue (parameterId);
        return value != nullptr ? static_cast<double> (value->load()) : 0.0;
    };

    // These defaults stay in force for a plug-in panel without a host tempo service: 120 BPM,
    // treated as known.
    double tempo = 120.0;
    bool tempoKnown = true;

    // The standalone tempo counts as known whatever its value; whether a division fits is still
    // checked against it below.
    if (services.standalone)
        tempo = rawValue ("standaloneTempo");
    else if (services.hostTempo != nullptr)
        std::tie (tempo, tempoKnown) = services.hostTempo();

    // Division k sits at item id k + 1. The loop starts at 1, so the milliseconds item at id 1 is
    // never disabled. A selected division that stops fitting stays selected, and the readout then
    // says that the echo is muted.
    for (int k = 1; k <= vortisane::workflow::numDelayDivisions; ++k)
        delaySyncChoice.setItemEnabled (k + 1, vortisane::workflow::isDelayDivisionAvailable (k, tempo, tempoKnown));

    // The choice index is stored as a float, so it is rounded: 2.9999 becomes 3, where a plain
    // cast would give 2.
    const auto syncIndex = static_cast<int> (std::lround (rawValue ("delaySync")));
    delayReadoutLabel.setText (vortisane::workflow::delayTimingReadout (syncIndex, tempo, tempoKnown, rawValue ("delayTime")),
                               juce::dontSendNotification);
}
