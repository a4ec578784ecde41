#pragma once

#include "editor/pacing/VisualQuality.h"
#include "editor/paint/ActivityMonitorState.h"
#include "editor/paint/RadialGradientIndex.h"
#include "editor/paint/SteadyOutlines.h"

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

// The one layer of the monitor that never moves: the face's shadow, drawn first.
void paintShadow (juce::Graphics& g, juce::Rectangle<int> square, int theme);

// What a paint of the monitor starts from.
enum class Layers
{
    everything,     // nothing of the monitor is painted yet
    overShadow,     // the shadow is (from a cached backdrop)
    overFrame,      // the shadow and the frame are (from a cached image)
    overPictureBase // the shadow, the frame and the picture's still part are (from a cached image)
};

// The frame: the four halo rings over the shadow, then the face with its two outlines and the dark
// disc the picture is drawn on. Of the monitor's inputs it follows only the halo's colour.
void paintFrame (juce::Graphics& g, juce::Rectangle<int> square, const ActivityMonitorState& state, int theme);

// The picture's still part over the frame: the face's glow, rings and spokes. They follow the inputs
// but not the phase.
void paintPictureStill (juce::Graphics& g, juce::Rectangle<int> square, const ActivityMonitorState& state, const VisualQualityState& quality,
                        int theme);

// The picture base is the frame and the picture's still part. While the inputs rest (an idle editor)
// a cached image of it stands for all of them; its key changes whenever one of the values they are
// drawn from does (halo is the frame's colour, the rest the still part's).
struct PictureBaseKey
{
    juce::Rectangle<int> square;
    int theme = -1, step = 0;
    juce::uint32 halo = 0, body = 0;
    float gradientAlpha = 0.0f, inset = 0.0f, ringAlpha = 0.0f;

    bool operator== (const PictureBaseKey& other) const noexcept;
    bool operator!= (const PictureBaseKey& other) const noexcept { return ! operator== (other); }
};

PictureBaseKey pictureBaseKey (juce::Rectangle<int> square, const ActivityMonitorState& state, const VisualQualityState& quality,
                               int theme);

// What the picture's still part keeps from one paint to the next where it is drawn on every paint
// (while the inputs move): its rings' and spokes' outlines, which follow only the square and the frame
// step, and its glow's gradient indices, which follow only the square.
struct StillPartCache
{
    SteadyOutlines outlines;
    RadialGradientIndex glow;
};

// Frame, picture, caption and orbit for the monitor square, in the given theme, over what layers says
// is already there. With a cache (the per-tick paint) the still part, when drawn, keeps what it can in
// it, and every shape of the picture has its edge table made over its own bounds: the same pixels.
void paint (juce::Graphics& g, juce::Rectangle<int> square, const ActivityMonitorState& state, const VisualQualityState& quality, int theme,
            Layers layers = Layers::everything, StillPartCache* cache = nullptr);
} // namespace activity_monitor
