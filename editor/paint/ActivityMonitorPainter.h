#pragma once

#include "editor/pacing/VisualQuality.h"
#include "editor/paint/ActivityMonitorState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Draws the DSP activity monitor: a round face whose rings, arcs, sweep and an 80-point shape show what
// the effect is doing, thinned by the visual quality's frame step. Message thread (the editor's paint).
namespace activity_monitor
{
inline constexpr int shapePointCount = 80;

// The caption under the face: the long form only where the square is wide enough to hold it.
juce::String caption (int squareWidth, const VisualQualityState& quality);

// The 80 points of the shape for the face of radius r around (cx, cy).
std::vector<juce::Point<float>> shapePoints (const ActivityMonitorState& state, float cx, float cy, float r);

// The layers of the monitor that never move: the face's shadow, the face with its two outlines and the
// dark disc the picture is drawn on.
void paintStillLayers (juce::Graphics& g, juce::Rectangle<int> square, int theme);

// Frame, picture, caption and orbit for the monitor square, in the given theme. With stillLayersDrawn
// the still layers are taken as already painted (from a cached backdrop).
void paint (juce::Graphics& g, juce::Rectangle<int> square, const ActivityMonitorState& state, const VisualQualityState& quality, int theme,
            bool stillLayersDrawn = false);
} // namespace activity_monitor
