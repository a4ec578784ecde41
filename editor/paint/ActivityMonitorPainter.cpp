/*
 * Draws the round activity face layer by layer: shadow, halo, face, still picture, then the moving
 * arcs, sweep, outline and dots. The state is first scaled by the wet amount in derive. The
 * colours and alphas of the frame and the still part come from pictureInputs, and the cache key is
 * built from the same values, so key and pixels follow the same numbers. paint draws the moving
 * part on every call, while its layers argument says which lower layers are already on the target.
 * The state is only read; what lasts between calls is kept in a StillPartCache.
 */
#include "editor/paint/ActivityMonitorPainter.h"

#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"
#include "editor/paint/ShapeFiller.h"

#include <cmath>

namespace activity_monitor
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

float clamp01 (float x) noexcept
{
    return juce::jlimit (0.0f, 1.0f, x);
}

// The numbers index both scopeInputs and Derived::p, so the order has to stay that of
// scopeParameterIds, from input = 0 to mix = 23. A name moved or inserted here would make the
// terms below read another parameter's value without any error.
enum Param
{
    input,
    drive,
    crush,
    reduce,
    ring,
    ringFreq,
    resonance,
    resFreq,
    resDecay,
    glitch,
    division,
    reverse,
    delay,
    delayTime,
    feedback,
    tone,
    spectralWave,
    spectralRate,
    dimension,
    fold,
    spark,
    chaos,
    output,
    mix
};

// Values the whole picture shares: the drive, each parameter scaled by the wet amount, and the glow.
struct Derived
{
    vortisane::VisualDrive d;
    // Each entry is the parameter times the wet amount: 0.8 at a wet amount of 0.5 acts as 0.4
    // wherever x (...) is read. Code that needs the unscaled value goes to scopeInputs.
    std::array<float, 24> p {};
    float glow = 0.0f;

    float operator() (Param id) const noexcept { return p[(size_t) id]; }
};

// The drive comes first because the scaling of the parameters and the glow both need its wet
// amount. The drive and the parameters follow the scope inputs alone; only the glow also reads the
// meters.
Derived derive (const ActivityMonitorState& s)
{
    Derived x;
    x.d = vortisane::mapAnalysisToVisualDrive (s.scopeInputs);

    for (int i = 0; i < 24; ++i)
        x.p[(size_t) i] = s.scopeInputs[i] * x.d.wet;

    const auto& m = s.meterEase;
    // The weights let modest levels light the face: a peak of 0.2, an rms of 0.1 and a roughness
    // of 0.1 give 0.18 + 0.28 + 0.07 = 0.53. Louder signals saturate at 1.
    const auto energy = clamp01 (m.peak * 0.9f + m.rms * 2.8f + m.roughness * 0.7f);
    // x (input) and x (output) already carry the wet amount, so it acts on them twice here. With
    // nothing wet the glow is still 0.12 of the energy; with no energy it is 0 whatever the
    // parameters are.
    x.glow = ((x (input) * 0.18f + 0.58f + x (output) * 0.12f) * x.d.wet + 0.12f) * energy;
    return x;
}

// Rounds halves away from zero, as the shape's frequencies are meant to.
int nearest (float v) noexcept
{
    return static_cast<int> (std::round (v));
}

// Caps the inset at half the width, so that a large one shrinks the square onto its centre instead
// of moving it past.
juce::Rectangle<float> insetSquare (juce::Rectangle<float> s, float by)
{
    return s.reduced (juce::jmin (by, s.getWidth() / 2.0f));
}
} // namespace

juce::String caption (int squareWidth, const VisualQualityState& quality)
{
    // The limit is inclusive: 259 pixels still give the short text, 260 the long one.
    if (squareWidth <= 259)
        return "DSP ACTIVITY";

    const auto tierName = quality.tier == 0 ? "HIGH" : quality.tier == 1 ? "MED" : "LOW";
    return juce::String ("DSP ACTIVITY MONITOR  /  VIS ") + tierName + " " + juce::String (quality.framesPerSecond) + " FPS";
}

// Walks once around the face and sums a radius factor f for each point. The effects' waves are
// weighted by their parameter, so an effect at 0 leaves no wave, while the two-lobed motion wave
// and the history term keep a small constant share. The phase moves the waves; r scales the
// result. paint joins the points in this order and sets its nodes on them.
std::vector<juce::Point<float>> shapePoints (const ActivityMonitorState& state, float cx, float cy, float r)
{
    const auto x = derive (state);
    const auto& d = x.d;
    const auto phi = state.meterEase.phase;
    const auto rough = state.meterEase.roughness;

    // Rounding gives these four a whole number of waves per turn, so each meets itself where the
    // outline ends. A scaled ringFreq of 0.46 gives 4.6, rounded to 5, so n1 is 7. While a
    // parameter eases, its count changes in whole steps.
    const auto n1 = static_cast<float> (nearest (x (ringFreq) * 10.0f) + 2);
    const auto n2 = static_cast<float> (nearest (x (resFreq) * 7.0f) + 1);
    const auto n3 = static_cast<float> (nearest (x (division) * 17.0f) + 5);
    const auto n4 = static_cast<float> (nearest (x (spectralRate) * 14.0f) + 3);
    // These three are not rounded: their waves change smoothly with the parameter and need not
    // meet at the outline's ends.
    const auto n5 = x (dimension) * 9.0f + 2.0f;
    const auto n6 = x (fold) * 23.0f + 7.0f;
    const auto n7 = x (spark) * 31.0f + 15.0f;
    const auto baseRadius = (d.damage * 0.05f + 0.4f + x (resonance) * 0.12f + x (delay) * 0.045f) * r;

    std::vector<juce::Point<float>> points;
    points.reserve (shapePointCount);

    for (int k = 0; k < shapePointCount; ++k)
    {
        // Dividing by 79 rather than by the 80 points puts the last point a full turn on, at the
        // angle of the first, so the outline comes round without a closing segment.
        const auto v = twoPi * static_cast<float> (k) / 79.0f;
        auto f = 1.0f;
        f += std::sin (n1 * v + 2.1f * phi) * x (ring) * 0.18f;
        f += std::sin (n2 * v - 0.61f * phi) * x (resonance) * (x (resDecay) * 0.09f + 0.07f);
        // Rounding the sine to fifths turns the wave into steps: 0.47 becomes 2.35, then 2, then
        // 0.4.
        f += static_cast<float> (nearest (std::sin ((x (reduce) * 20.0f + 4.0f) * v + phi) * 5.0f)) / 5.0f * x (crush) * 0.1f;
        // The high power leaves narrow outward spikes: a sine of 1 stays 1, but 0.9 drops to about
        // 0.25. Since the sign is taken off first, there are two spikes for each of the n3 waves.
        f += std::pow (std::abs (std::sin (n3 * v - 3.0f * phi)), 13.0f) * x (glitch) * 0.24f;
        f += (std::sin (4.7f * phi + 13.0f * v) + std::sin (23.0f * v - 2.9f * phi)) * x (chaos) * 0.045f;
        f += std::sin (n4 * v - (x (spectralRate) * 4.0f + 2.5f) * phi) * x (spectralWave) * (rough * 0.12f + 0.07f);
        f += std::sin (n5 * v + (x (dimension) * 2.0f + 1.3f) * phi) * x (dimension) * 0.055f;
        f += std::sin (n6 * v - 2.1f * phi) * x (fold) * 0.045f;
        f += std::sin (n7 * v + 3.7f * phi) * x (spark) * 0.025f;
        f += std::sin (2.0f * v + (d.motion * 1.8f + 0.7f) * phi)
                * (d.motion * 0.025f + 0.008f + x (chaos) * 0.035f + x (spectralWave) * 0.035f);
        // Spreads the 96 history entries over the 80 points: point 0 takes entry 0, the oldest,
        // point 40 takes 3800 / 79 = 48 and point 79 takes 95, the newest. The integer division
        // never passes 95, the last valid index.
        f += ((x (input) * 0.12f + 0.08f) * x.glow + 0.012f) * state.activityHistory[(size_t) (95 * k / 79)];

        // However many waves add up, the outline stays between 0.16 r and 0.93 r. clipToSmallFace
        // relies on the upper limit when it skips the clip.
        const auto radius = juce::jlimit (0.16f * r, 0.93f * r, f * baseRadius);
        // Reverse sways the points along the circle in three waves, and above 0.5 also runs the
        // outline the other way round. The value compared is the wet-scaled one: 0.8 at a wet
        // amount of 0.6 is 0.48 and does not flip.
        const auto angle = std::sin (3.0f * v + phi) * x (reverse) * 0.35f + (x (reverse) > 0.5f ? -v : v);
        // Angle 0 is the top of the face and angles grow clockwise, because y runs downwards.
        points.emplace_back (cx + std::sin (angle) * radius, cy - std::cos (angle) * radius);
    }

    return points;
}

// The disc lies off centre: it reaches 7 pixels out on the left and 5 at the top, but 11 on the
// right and 13 at the bottom. That makes it fall down and to the right.
void paintShadow (juce::Graphics& g, juce::Rectangle<int> square, int theme)
{
    const auto s = square.toFloat();
    g.setColour (themedColour (theme, paletteInk).withAlpha (0.48f));
    g.fillEllipse (s.getX() - 7.0f, s.getY() - 5.0f, s.getWidth() + 18.0f, s.getWidth() + 18.0f);
}

namespace
{
// What the picture's still part is drawn from, besides the square and theme.
struct PictureInputs
{
    juce::Colour halo, body;
    float gradientAlpha = 0.0f, inset = 0.0f, ringAlpha = 0.0f;
};

// Nothing here reads the phase, which is what allows the frame and the still part to be cached.
// Only the halo takes a meter, the roughness; the other values follow the scope inputs, the theme
// and, for the inset, the radius.
PictureInputs pictureInputs (const ActivityMonitorState& state, const Derived& x, float r, int theme)
{
    const auto themed = [theme] (juce::Colour c) { return themedColour (theme, c); };
    const auto teal = themed (paletteTeal), magenta = themed (paletteMagenta), pink = themed (palettePink);
    const auto& m = state.meterEase;
    const auto& d = x.d;

    PictureInputs p;
    p.halo = teal.interpolatedWith (magenta, clamp01 (m.roughness * 0.7f + 0.18f)).withAlpha (m.roughness * 0.018f + 0.035f);
    const auto warm = pink.interpolatedWith (magenta, clamp01 (x (tone) * 0.25f + x (drive) * 0.35f + 0.2f + x (spectralWave) * 0.2f));
    p.body = teal.darker (0.62f).interpolatedWith (warm, clamp01 (d.energy * 1.35f));
    p.gradientAlpha = d.heat * 0.24f + 0.025f;
    // Damage widens the glow: the inset shrinks from 0.11 r at no damage to 0.06 r at full damage.
    p.inset = ((1.0f - d.damage) * 0.05f + 0.06f) * r;
    // Reads the unscaled mix, so the rings do not fade with the wet amount as the x (...) terms
    // do.
    p.ringAlpha = state.scopeInputs[mix] * 0.16f + 0.1f;
    return p;
}

// The face clip of a small monitor: everything of the picture stays within 0.93 r plus half the widest
// stroke (3.75 px), so on a face of radius 54 or more the round clip cuts nothing; it is skipped there
// because clipping every stroke to a path costs more than the rest of the picture.
void clipToSmallFace (juce::Graphics& g, juce::Rectangle<float> s)
{
    // At r = 54 the margin outside 0.93 r is 3.78 pixels, just over the 3.75 of half the widest
    // stroke. The clip stays on g until the caller's saved state is restored, so callers open a
    // ScopedSaveState first.
    if (s.getWidth() / 2.0f < 54.0f)
    {
        juce::Path face;
        face.addEllipse (s);
        g.reduceClipRegion (face);
    }
}

// The four halo rings, n = 3 down to 0: they lie between the shadow and the face, which hides the two
// inner ones.
void paintHalo (juce::Graphics& g, juce::Rectangle<float> s, juce::Colour halo)
{
    g.setColour (halo);

    for (int n = 3; n >= 0; --n)
    {
        // The pads are 12, 9, 6 and 3 pixels, and the strokes widen inwards from 1.45 to 2.2. The
        // ring at 6 ends at 6.975, just inside the 7 pixels the face's disc reaches.
        const auto pad = static_cast<float> (3 * n + 3);
        g.drawEllipse (s.getX() - pad, s.getY() - pad, s.getWidth() + 2.0f * pad, s.getWidth() + 2.0f * pad,
                       2.2f - 0.25f * static_cast<float> (n));
    }
}

// The face over the halo: its gradient disc, two outlines and the dark disc the picture is drawn on.
void paintFace (juce::Graphics& g, juce::Rectangle<float> s, int theme)
{
    const auto themed = [theme] (juce::Colour c) { return themedColour (theme, c); };
    const auto x0 = s.getX(), y0 = s.getY(), w = s.getWidth(), r = w / 2.0f;
    const auto cx = s.getCentreX(), cy = s.getCentreY();

    g.setGradientFill (
            juce::ColourGradient (themed (palettePurple).brighter (0.2f), cx - r, cy - r, themed (paletteInk), cx + r, cy + r, false));
    // Reaches 7 pixels past the square. The ink disc drawn last covers the square itself, so the
    // gradient remains as a rim with the two outlines on it, 3 and 5 pixels out.
    g.fillEllipse (x0 - 7.0f, y0 - 7.0f, w + 14.0f, w + 14.0f);
    g.setColour (themed (paletteTeal).withAlpha (0.48f));
    g.drawEllipse (x0 - 3.0f, y0 - 3.0f, w + 6.0f, w + 6.0f, 1.6f);
    g.setColour (themed (paletteMagenta).withAlpha (0.7f));
    g.drawEllipse (x0 - 5.0f, y0 - 5.0f, w + 10.0f, w + 10.0f, 0.8f);
    g.setColour (themed (paletteInk));
    g.fillEllipse (s);
}

// The picture's layers that follow the inputs but not the phase: the face's glow, its rings and spokes.
// With a cache the same shapes are filled from what it keeps, with the same pixels.
void paintPictureStill (juce::Graphics& g, juce::Rectangle<float> s, const PictureInputs& p, int step, StillPartCache* cache)
{
    const auto r = s.getWidth() / 2.0f;
    const auto cx = s.getCentreX(), cy = s.getCentreY();
    juce::Graphics::ScopedSaveState saved (g);
    clipToSmallFace (g, s);

    constexpr int rings = 5;
    // The five rings lie a sixth of the radius apart, from 5/6 r for j = 1 down to 1/6 r for j =
    // 5.
    const auto ringArea = [&] (int j) { return insetSquare (s, static_cast<float> (j) * r / 6.0f); };
    const auto ringThickness = [] (int j) { return j == 3 ? 1.1f : 0.75f; };
    // One of 24 spokes, 15 degrees apart. Even ones are longer and thicker than odd ones, so an
    // even frame step leaves only the strong spokes. The cached and the direct drawing both take
    // their lines from here and so stay alike.
    const auto spoke = [&] (int i)
    {
        const auto theta = static_cast<float> (i) * twoPi / 24.0f;
        const auto even = i % 2 == 0;
        const auto ri = (even ? 0.08f : 0.16f) * r, ro = (even ? 0.94f : 0.88f) * r;
        return std::pair (juce::Line<float> (cx + ri * std::sin (theta), cy + ri * std::cos (theta), cx + ro * std::sin (theta),
                                             cy + ro * std::cos (theta)),
                          even ? 0.75f : 0.45f);
    };

    // Set before the branch because the cached fill is handed no gradient of its own. It fades
    // from the body colour at the centre to nothing at the face's edge.
    g.setGradientFill (juce::ColourGradient (p.body.withAlpha (p.gradientAlpha), cx, cy, p.body.withAlpha (0.0f), cx + r, cy, true));

    if (cache != nullptr)
    {
        juce::Path glow;
        glow.addEllipse (insetSquare (s, p.inset));
        cache->glow.fillPath (g, glow, s);

        // Outlines 0 to 4 are the rings, then the spokes drawn at this frame step.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The spoke count is 24 / step rounded up, to match the loop below: a step of 5 gives 28 /
        // 5 = 5, for spokes 0, 5, 10, 15 and 20.
        cache->outlines.prepare (s, step, rings + (24 + step - 1) / step,
                                 [&] (int k)
                                 {
                                     if (k < rings)
                                         return ShapeFiller::ellipseOutline (ringArea (k + 1), ringThickness (k + 1), scale);

                                     // Undoes the numbering used when filling: at a step of 2,
                                     // spoke 4 is outline 5 + 4 / 2 = 7, and outline 7 gives (7 -
                                     // 5) * 2 = 4 again. Change one only together with the other.
                                     const auto [line, thickness] = spoke ((k - rings) * step);
                                     return ShapeFiller::lineOutline (line, thickness);
                                 });
    }
    else
    {
        g.fillEllipse (insetSquare (s, p.inset));
    }

    g.setColour (p.body.withAlpha (p.ringAlpha));

    for (int j = 1; j <= rings; ++j)
    {
        if (cache != nullptr)
            cache->outlines.fill (g, j - 1);
        else
            g.drawEllipse (ringArea (j), ringThickness (j));
    }

    for (int i = 0; i < 24; i += step)
    {
        g.setColour (p.body.withAlpha (i % 2 == 0 ? 0.1f : 0.045f));

        if (cache != nullptr)
        {
            cache->outlines.fill (g, rings + i / step);
        }
        else
        {
            const auto [line, thickness] = spoke (i);
            g.drawLine (line, thickness);
        }
    }
}
} // namespace

bool PictureBaseKey::operator== (const PictureBaseKey& o) const noexcept
{
    // The floats are compared exactly, so any change in them, however small, makes a new key. Halo
    // and body are 8-bit colours, so a slight drift of the roughness can leave the halo equal.
    return square == o.square && theme == o.theme && step == o.step && halo == o.halo && body == o.body
        && gradientAlpha == o.gradientAlpha && inset == o.inset && ringAlpha == o.ringAlpha;
}

PictureBaseKey pictureBaseKey (juce::Rectangle<int> square, const ActivityMonitorState& state, const VisualQualityState& quality,
                               int theme)
{
    // The values come from the function the painting uses, with the same radius. A new input to
    // the frame or the still part has to go into PictureInputs and into the key, or a cached image
    // would outlive it.
    const auto p = pictureInputs (state, derive (state), static_cast<float> (square.getWidth()) / 2.0f, theme);
    PictureBaseKey k;
    k.square = square;
    k.theme = theme;
    k.step = juce::jmax (1, quality.frameStep);
    k.halo = p.halo.getARGB();
    k.body = p.body.getARGB();
    k.gradientAlpha = p.gradientAlpha;
    k.inset = p.inset;
    k.ringAlpha = p.ringAlpha;
    return k;
}

void paintFrame (juce::Graphics& g, juce::Rectangle<int> square, const ActivityMonitorState& state, int theme)
{
    if (square.isEmpty())
        return;

    const auto s = square.toFloat();
    paintHalo (g, s, pictureInputs (state, derive (state), s.getWidth() / 2.0f, theme).halo);
    paintFace (g, s, theme);
}

void paintPictureStill (juce::Graphics& g, juce::Rectangle<int> square, const ActivityMonitorState& state, const VisualQualityState& quality,
                        int theme)
{
    if (square.isEmpty())
        return;

    const auto s = square.toFloat();
    // Draws without a cache, since the result is meant to be kept as an image. The frame step is
    // raised to at least 1 here, as in the key.
    paintPictureStill (g, s, pictureInputs (state, derive (state), s.getWidth() / 2.0f, theme), juce::jmax (1, quality.frameStep), nullptr);
}

// Adds the layers the caller has not drawn yet, then the moving part. The order matters because
// most layers are translucent: a layer drawn twice would come out too strong, so the layers
// argument has to match what is on the target.
void paint (juce::Graphics& g, juce::Rectangle<int> squareInt, const ActivityMonitorState& state, const VisualQualityState& quality,
            int theme, Layers layers, StillPartCache* cache)
{
    if (squareInt.isEmpty())
        return;

    const auto themed = [theme] (juce::Colour c) { return themedColour (theme, c); };
    const auto teal = themed (paletteTeal), purple = themed (palettePurple), white = themed (paletteWhite),
               magenta = themed (paletteMagenta);

    // A step of 0 would keep the loops below from ever ending.
    const auto step = juce::jmax (1, quality.frameStep);
    const auto s = squareInt.toFloat();
    const auto r = s.getWidth() / 2.0f;
    const auto cx = s.getCentreX(), cy = s.getCentreY();
    const auto& m = state.meterEase;
    const auto x = derive (state);
    const auto& d = x.d;
    const auto p = pictureInputs (state, x, r, theme);

    if (layers == Layers::everything)
        paintShadow (g, squareInt, theme);

    if (layers == Layers::everything || layers == Layers::overShadow)
    {
        paintHalo (g, s, p.halo);
        paintFace (g, s, theme);
    }

    // Runs for all starting points but overPictureBase, the only one whose image already holds the
    // still part.
    if (layers != Layers::overPictureBase)
        paintPictureStill (g, s, p, step, cache);

    const auto body = p.body;
    const auto glow = x.glow;
    const ShapeFiller fill (g, cache != nullptr);

    // The moving part of the picture, inside the face only.
    {
        juce::Graphics::ScopedSaveState saved (g);
        clipToSmallFace (g, s);

        const auto q = (d.motion * 0.35f + 0.16f) * m.phase;
        const juce::PathStrokeType arcStroke (d.heat * 0.8f + 1.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        for (int i = 0; i < 4; ++i)
        {
            // Neighbouring arcs turn in opposite directions, the odd ones at 0.7 of the speed.
            // They start 1.7 radians apart, on radii from 0.72 r to 0.885 r, and glitch lengthens
            // them.
            const auto start = q * (i % 2 == 0 ? 1.0f : -0.7f) + 1.7f * static_cast<float> (i);
            const auto end = start + 0.38f + x (glitch) * 0.42f;
            const auto radius = (0.72f + 0.055f * static_cast<float> (i)) * r;
            juce::Path arc;
            arc.addCentredArc (cx, cy, radius, radius, 0.0f, start, end, true);
            g.setColour ((i % 2 == 0 ? teal : magenta).withAlpha (d.heat * 0.16f + 0.18f + glow * 0.08f));
            fill.strokePath (arc, arcStroke);
        }

        const auto sweepRadius = r * (glow * 0.12f + 0.77f);

        for (int k = 0; k <= 4; k += step)
        {
            const auto angle = (x (spectralRate) * 2.4f + 1.15f) * m.phase - 0.055f * static_cast<float> (k);
            g.setColour (body.withAlpha ((1.0f - static_cast<float> (k) / 5.0f) * (glow * 0.13f + 0.13f)));
            fill.drawLine ({ cx, cy, cx + std::sin (angle) * sweepRadius, cy - std::cos (angle) * sweepRadius }, k == 0 ? 1.8f : 1.0f);
        }

        const auto points = shapePoints (state, cx, cy, r);
        juce::Path shape;

        for (int k = 0; k < shapePointCount; ++k)
        {
            // Starting a new subpath drops the segment leading to that point. With glitch at 0.5
            // and division at 0, a cut falls where the remainder by 18 is below 0.9: at phase 0 on
            // points 18, 36, 54 and 72. The phase moves the cuts along, and division brings them
            // closer, down to every 8 points.
            const auto breaks = x (glitch) > 0.18f
                    && std::fmod (9.0f * m.phase + static_cast<float> (k), 18.0f - x (division) * 10.0f) < x (glitch) * 1.8f;

            if (k == 0 || breaks)
                shape.startNewSubPath (points[(size_t) k]);
            else
                shape.lineTo (points[(size_t) k]);
        }

        // Strokes the same outline turned about the face's centre, so the echoes need no points of
        // their own. The butt ends keep the cuts from being covered by rounded caps.
        const auto strokeRotated = [&] (float angle, juce::Colour colour, float width)
        {
            g.setColour (colour);
            fill.strokePath (shape, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt),
                             juce::AffineTransform::rotation (angle, cx, cy));
        };

        const auto thinAlpha = x (spectralWave) * 0.06f + 0.045f;
        const auto thinTurn = x (spectralRate) * 0.025f + 0.018f;
        // Three faint copies, one turned to each side and one in place, go underneath the strong
        // strokes.
        strokeRotated (-thinTurn, body.interpolatedWith (teal, 0.58f).withAlpha (thinAlpha), 1.0f);
        strokeRotated (0.0f, body.withAlpha (thinAlpha), 1.0f);
        strokeRotated (thinTurn, body.interpolatedWith (purple, 0.58f).withAlpha (thinAlpha), 1.0f);

        // Below this limit the first echo's alpha is at most 0.18 * 0.01 = 0.0018, under half a
        // step of an 8-bit alpha, so stroking it would show nothing.
        if (x (delay) > 0.01f)
        {
            const auto e = x (delayTime) * 0.16f + 0.025f;
            strokeRotated (-e, body.withAlpha ((x (feedback) * 0.1f + 0.08f) * x (delay)), 2.4f);
            // The second echo lies twice as far back as the first, 0.21 radians against 0.105 at a
            // delayTime of 0.5, and without feedback it is fully transparent.
            strokeRotated (-2.0f * e, body.withAlpha (x (feedback) * x (delay) * 0.075f), 1.8f);
        }

        // The widest stroke of the picture: 7.5 pixels at full drive, whose half is the 3.75 that
        // clipToSmallFace counts with. Widening it means raising the radius limit there.
        strokeRotated (0.0f, body.withAlpha (d.heat * 0.24f + 0.12f + glow * 0.12f), x (drive) * 2.5f + 5.0f);
        strokeRotated (0.0f, body.brighter (d.heat * 0.2f + 0.04f + x (output) * 0.12f + glow * 0.22f).withAlpha (1.0f),
                       x (drive) * 1.1f + 1.35f);

        const auto nodeSize = d.heat * 1.6f + 1.5f + glow * 1.3f;
        const auto nodeAlpha = d.heat * 0.25f + 0.26f + glow * 0.12f;

        // Ten nodes at a step of 1, on points 0, 8 and so on to 72, in alternating colours. At a
        // step of 2 only multiples of 16 remain, so all are magenta.
        for (int k = 0; k < shapePointCount; k += 8 * step)
        {
            g.setColour ((k % 16 == 0 ? magenta : teal).withAlpha (nodeAlpha));
            fill.fillEllipse (juce::Rectangle<float> (nodeSize, nodeSize).withCentre (points[(size_t) k]));
        }

        const auto core = d.heat * 0.8f + 1.0f + glow * 0.7f;
        const juce::Point<float> centre (cx, cy);
        g.setColour (purple.withAlpha (d.heat * 0.1f + 0.1f));
        // The centre is built from large to small, so that the smaller discs stay visible: a soft
        // halo, the body dot, then a white point of fixed size.
        fill.fillEllipse (juce::Rectangle<float> (26.0f * core, 26.0f * core).withCentre (centre));
        g.setColour (body.withAlpha (d.heat * 0.25f + 0.5f));
        fill.fillEllipse (juce::Rectangle<float> (6.0f * core, 6.0f * core).withCentre (centre));
        g.setColour (white.withAlpha ((juce::uint8) 0xB8));
        fill.fillEllipse (juce::Rectangle<float> (2.2f, 2.2f).withCentre (centre));
    }

    g.setColour (white.withAlpha ((juce::uint8) 0x73));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    // Drawn after the clip has been restored, so a small face does not cut the text. withHeight
    // keeps the square's top edge, which puts the caption in its top 28 pixels.
    g.drawText (caption (squareInt.getWidth(), quality), squareInt.withHeight (juce::jmin (squareInt.getWidth(), 28)),
                juce::Justification::centred, true);

    // The orbit's angle, which the satellites below take up as well. Motion, delayTime and
    // spectralRate each make it turn faster.
    const auto a = (d.motion * 1.4f + 0.3f + x (delayTime) * 1.3f + x (spectralRate) * 1.8f) * m.phase;
    const auto orbitRadius = r * (x (feedback) * 0.12f + 0.74f);
    const auto orbitSize = d.heat * 4.0f + 4.0f + glow * 4.0f;
    g.setColour (body.brighter (0.35f));
    fill.fillEllipse (juce::Rectangle<float> (orbitSize, orbitSize)
                              .withCentre ({ cx + std::sin (a) * orbitRadius, cy - std::cos (a) * orbitRadius }));

    const auto satelliteSize = d.heat * 1.6f + 1.4f;

    for (int i = 0; i < 4; i += step)
    {
        const auto odd = i % 2 == 1;
        // Satellites start about a quarter turn apart; the odd ones follow the orbiting dot at
        // 0.42 of its angle, the even ones run against it at 0.58.
        const auto angle = static_cast<float> (i) * 1.57f + a * (odd ? 0.42f : -0.58f);
        const auto radius = (0.52f + 0.095f * static_cast<float> (i % 3)) * r;
        g.setColour ((odd ? teal : magenta).withAlpha (d.heat * 0.2f + 0.32f));
        fill.fillEllipse (juce::Rectangle<float> (satelliteSize, satelliteSize)
                                  .withCentre ({ cx + std::sin (angle) * radius, cy - std::cos (angle) * radius }));
    }
}
} // namespace activity_monitor
