#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Where every control of the editor sits at one window size. The layout does not scale: controls keep
// fixed pixel heights and, apart from a few elastic parts, fixed widths; the window size only decides
// how much room the elastic parts get. Pure; computed on the message thread for each resize and surface.
struct EditorLayoutInput
{
    int width = 0, height = 0;
    bool quarnSurface = false;
    // The standalone-only controls (project, source range, audio file and capture) are placed only
    // in the standalone program.
    bool standalone = false;
    // The theme selector is created last and is placed only once it exists.
    bool hasAppearanceSelector = false;
    // The panel group (0 left, 1 and 2 the lower centre panels, 3 right) of each knob, in creation order.
    std::vector<int> knobGroups;
};

struct EditorLayout
{
    using Rect = juce::Rectangle<int>;

    // Header row 1 and row 2.
    Rect appearanceSelector, interfaceMode, setupPerformanceAdvisor, workflowTools, recentProjectsBox;
    Rect presetBrowser, presetFavouriteFilter, presetTagFilter, presetSourceFilter;
    Rect presetTextSearch, renameUserPreset, duplicateUserPreset, editUserPresetMetadata, deleteUserPreset;

    // Bottom band, rows A to E.
    Rect presetLevelLock, keepPresetExperiment, revertPresetExperiment, recentPresets;
    Rect matchSourceLevel, resultLevelLabel, resultLevel;
    Rect seedEditor, mutationLabel, mutationStrength, mutateButton, generateVariantsButton, variantAButton;
    std::array<Rect, 4> variantBButtons;
    Rect undoButton, redoButton, savePresetButton, loadPresetButton;
    Rect saveProject, loadProject;
    Rect sourceRangeLoop, sourceRangeZeroSnap;
    std::array<Rect, 3> sourceRangeLabels, sourceRangeSliders; // in, out, timeline position
    Rect stopButton, pauseButton, playButton;
    Rect loadAudioButton, clearAudioButton, dragWavButton, exportWavButton, captureButton, captureLengthBox, fadeBox;
    Rect statusLine; // shared by the status label and the export overlay

    // Quality selectors, macros, knob panels and the total effect fader.
    Rect autoLevelMode, audioQualityMode, visualQualityMode;
    std::array<Rect, 4> macroLabels, macroSliders;
    std::vector<Rect> knobs; // parallel to the input's knobGroups
    Rect masterEffectFader;

    // Quarn surface, filled only while it is shown.
    Rect quarnPersonality, quarnSanityChaosValue, quarnSanityChaos, quarnGenerate, quarnAgain, dailyQuarn, quarnReducedMotion, copyQuarnDna,
            pasteQuarnDna;
    Rect beforeAfterCapture, keepThat, bestMomentSuggestions, socialAspect, socialDuration, socialBackground, videoArtist,
            videoEffectedOnly, shareResult;
    Rect quarnBefore, quarnKeep;
    std::array<Rect, 4> quarnVariants;
};

EditorLayout computeEditorLayout (const EditorLayoutInput& input);
