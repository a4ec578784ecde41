#pragma once

#include "editor/status/EditorFeedback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class VortisaneAudioProcessor;

// The Quarn surface's actions: generation, the Before and variant buttons of the Quarn row, Keep That,
// DNA copy and paste, the suggested moments and the social choices, and the refresh that keeps those
// controls in line with the processor's Quarn session. The editor owns one and forwards its entries
// here. Message thread only: the control callbacks, the editor's timer and its shortcuts call it.
class QuarnSurfaceActions
{
public:
    struct Controls
    {
        juce::ComboBox& personality;
        juce::Slider& sanityChaos;
        juce::Label& sanityChaosValue;
        juce::TextButton &generate, &again, &daily;
        juce::ToggleButton& reducedMotion;
        juce::TextButton& before;
        std::array<juce::TextButton, 4>& variantButtons;
        juce::TextButton &keep, &beforeAfterCapture, &keepThat, &copyDna, &pasteDna, &shareResult;
        juce::ComboBox& captureLength;
        juce::ComboBox& bestMoments;
        juce::ComboBox &socialAspect, &socialDuration, &socialBackground;
        juce::TextEditor& videoArtist;
        juce::ToggleButton& videoEffectedOnly;
        juce::TextEditor& seed;
    };

    // Editor state the actions read and write.
    struct EditorState
    {
        int& activeVariant;
        bool& quarnMode;
        int& revealCountdown;
        const std::atomic<bool>& exportRunning;
        // The clock DAILY reads; null reads the wall clock.
        const std::function<juce::Time()>& currentTime;
    };

    // Editor operations the actions use. Unset entries do nothing.
    struct EditorCalls
    {
        std::function<juce::StringArray()> collectLockedParameterIds;
        std::function<void()> syncMacroLockButtons, refreshMomentMenu, refreshSocialDurationChoices, chooseSocialExport;
    };

    QuarnSurfaceActions (VortisaneAudioProcessor& processor, Controls controls, EditorState state, EditorCalls calls,
                         EditorFeedback& feedback);

    // Gives the Quarn controls their actions.
    void attachQuarnSurfaceActions();

    void pushSocialChoices();
    void pushVideoArtist();
    void startQuarnGeneration (bool advanceSeed, bool daily, bool keepBaseline);
    uint32_t currentMutationSeed() const;
    uint32_t advanceMutationSeed();
    void updateSanityChaosCaptions();
    void refreshQuarnVariantButtons();
    void restoreQuarnBefore();
    void auditionQuarnVariantButton (int index);
    void keepSelectedQuarnVariant();
    void requestKeepThatWindow (int bars, const juce::String& label);
    void selectSuggestedMoment();
    void copyDnaToClipboard();
    void pasteDnaFromClipboard();

private:
    VortisaneAudioProcessor& processor;
    Controls c;
    EditorState state;
    EditorCalls calls;
    EditorFeedback& feedback;
    // The baseline of the session last shown, compared by identity.
    juce::ValueTree shownQuarnTree;

    JUCE_DECLARE_NON_COPYABLE (QuarnSurfaceActions)
};
