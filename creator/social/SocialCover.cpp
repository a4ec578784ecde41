/*
 * Paints a still picture from audio and control values, each layer over the ones before it. The
 * picture size becomes a Frame, whose unit and margins follow the shorter side, and the opening of
 * the audio becomes one level. Both go to the drawing helpers, which keep no state between calls.
 * A higher level makes the visuals more opaque and larger, while the waveform strip reads the
 * samples directly.
 */
#include "creator/social/SocialCover.h"

#include "creator/social/SocialExportProfile.h"

#include <cmath>

namespace
{
const juce::Colour gradientStart (0xFF040519);
const juce::Colour gradientEnd (0xFF190F46);
const juce::Colour cyan (0xFF12E5ED);
const juce::Colour magenta (0xFFFF23C5);
const juce::Colour violet (0xFF7C37FF);
const juce::Colour titleText (0xFFF4EBFF);
const juce::Colour accentBar (0xFFFF23C5);

constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The alpha byte JUCE gives a float alpha: 0 at or below 0, 255 at or above 1, else rounded.
juce::Colour withAlpha (juce::Colour colour, float alpha)
{
    return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}

// Without a typeface in the options this falls back to a lookup by name, which goes through JUCE's
// shared typefaces, so that path belongs on the message thread.
juce::Font boldFont (const vortisane::SocialExportOptions& options, float height)
{
    const auto limited = juce::jlimit (0.1f, 10000.0f, height);

    if (options.coverTypeface != nullptr)
        return juce::Font (options.coverTypeface).withHeight (limited);

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", limited);
}

// Picture width and height, the shorter side m, the unit u (m / 1080, so 1.0 for all three picture
// sizes) and the centre. There are no defaults: renderSocialCover must fill all six before a
// helper reads them.
struct Frame
{
    float w, h, m, u, cx, cy;
};

// Eight triangles share an apex at 8% of the height and stand on the bottom edge. On a 1080 wide
// picture the bases are 135 apart but 226.8 wide, so neighbours overlap and their faint alphas add
// up. Rays 0, 3 and 6 are cyan.
void drawRays (juce::Graphics& g, const Frame& f, float level)
{
    for (int i = 0; i < 8; ++i)
    {
        const float b = ((float) i + 0.5f) * f.w / 8.0f;
        juce::Path ray;
        ray.addTriangle (f.cx, 0.08f * f.h, b - 0.105f * f.m, f.h, b + 0.105f * f.m, f.h);
        g.setColour (withAlpha (i % 3 == 0 ? cyan : magenta, 0.035f + 0.035f * level));
        g.fillPath (ray);
    }
}

// 48 bars centred on the middle line. At 1080 wide the step is 22.5 and a bar 19.5, leaving a gap
// of 3. With level 0 the bars span 0.24 to 0.58 of the height; the limits matter once level adds
// its own share.
void drawSpectralFlux (juce::Graphics& g, const Frame& f, const vortisane::ScopeVisualInputs& v, float level)
{
    const float step = f.w / 48.0f;
    const float barWidth = juce::jmax (1.0f, step - 3.0f * f.u);
    const juce::Colour colours[] { cyan, violet, magenta };

    for (int i = 0; i < 48; ++i)
    {
        const float shape = std::abs (std::sin ((5.0f * v[17] + 2.0f) * twoPi * (float) i / 48.0f)) * 0.34f + 0.24f
                + (0.22f * std::sin (31.0f * (float) i / 48.0f) + 0.16f) * level;
        const float height = juce::jlimit (0.08f, 0.72f, shape) * f.h;
        g.setColour (withAlpha (colours[i % 3], 0.11f + 0.08f * level));
        g.fillRect (juce::Rectangle<float> ((float) i * step, f.cy - height / 2.0f, barWidth, height));
    }
}

void drawVectorBloom (juce::Graphics& g, const Frame& f, const vortisane::ScopeVisualInputs& v, float level, float radius)
{
    for (int k = 0; k < 7; ++k)
    {
        juce::Path curve;

        for (int j = 0; j <= 360; ++j)
        {
            const float t = twoPi * (float) j / 360.0f;
            const float x = f.cx + std::sin ((3.0f * v[10] + 2.0f) * t + 0.37f * (float) k) * radius * (0.72f + 0.045f * (float) k);
            const float y = f.cy + std::sin ((4.0f * v[5] + 3.0f) * t - 1.3f * 0.37f * (float) k) * radius * (0.72f + 0.3f * level);

            if (j == 0)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);
        }

        g.setColour (withAlpha (k % 2 == 1 ? magenta : cyan, 0.12f + 0.08f * level));
        g.strokePath (curve, juce::PathStrokeType ((2.0f + 0.35f * (float) k) * f.u));
    }
}

void drawQuarnRings (juce::Graphics& g, const Frame& f, const vortisane::ScopeVisualInputs& v, float level, float radius)
{
    const float halo = radius + 0.05f * f.m;
    g.setColour (withAlpha (magenta, 0.11f + 0.18f * level));
    g.fillEllipse (f.cx - halo, f.cy - halo, 2.0f * halo, 2.0f * halo);

    g.setColour (withAlpha (cyan, 0.16f + 0.24f * level));
    g.drawEllipse (f.cx - radius, f.cy - radius, 2.0f * radius, 2.0f * radius, 8.0f * f.u);

    juce::Path ring;

    for (int i = 0; i <= 320; ++i)
    {
        const float a = twoPi * (float) i / 320.0f;
        // Three ripples on the base radius: two shaped by the controls and one with 17 lobes that
        // vanishes when level is 0.
        const float r = radius + std::sin (a * (10.0f * v[5] + 3.0f + 7.0f * v[17])) * f.m * (0.032f + 0.07f * v[16])
                + std::sin (a * (18.0f * v[10] + 8.0f)) * v[9] * f.m * 0.035f + std::sin (17.0f * a) * level * f.m * 0.054f;
        const float x = f.cx + r * std::cos (a), y = f.cy + r * std::sin (a);

        if (i == 0)
            ring.startNewSubPath (x, y);
        else
            ring.lineTo (x, y);
    }

    // The control ripples may not complete whole turns, so the radius at the last point can differ
    // from the first; closing the path bridges that step with a line.
    ring.closeSubPath();
    g.setColour (withAlpha (magenta, 0.22f + 0.32f * level));
    // The same path is stroked twice, wide and faint first, so the narrow bright line lies on top
    // of its own glow.
    g.strokePath (ring, juce::PathStrokeType (18.0f * f.u));
    g.setColour (withAlpha (cyan, 0.76f + 0.24f * level));
    g.strokePath (ring, juce::PathStrokeType (5.0f * f.u));
}

// Draws one point per pixel of the text column from channel 0, picking single samples rather than
// peaks, so short spikes between picks do not show. Silent or empty audio gives a flat line at 78%
// of the height.
void drawWaveformStrip (juce::Graphics& g, const Frame& f, const juce::AudioBuffer<float>& audio, int x0, int textWidth)
{
    const int n = juce::jmax (1, textWidth);
    const int samples = audio.getNumSamples();
    const bool silent = samples == 0 || audio.getNumChannels() == 0 || audio.hasBeenCleared();
    juce::Path strip;

    for (int i = 0; i < n; ++i)
    {
        float value = 0.0f;

        if (! silent)
        {
            // With 1000 samples and 500 points, point 499 reads sample 997, since the division is
            // by n and not n - 1. The double keeps the product from overflowing an int on long
            // audio.
            const auto s = (int) std::llround ((double) juce::jmax (samples - 1, 0) * i / n);
            value = audio.getSample (0, juce::jlimit (0, samples - 1, s));
        }

        const float x = (float) (x0 + i), y = 0.78f * f.h + value * f.m * 0.1f;

        if (i == 0)
            strip.startNewSubPath (x, y);
        else
            strip.lineTo (x, y);
    }

    g.setColour (juce::Colour (0x597C37FF));
    g.strokePath (strip, juce::PathStrokeType (9.0f * f.u));
    g.setColour (juce::Colour (0xCC12E5ED));
    g.strokePath (strip, juce::PathStrokeType (2.0f * f.u));
}
} // namespace

namespace vortisane
{
float socialCoverLevel (const juce::AudioBuffer<float>& audio, double sampleRate) noexcept
{
    // Written as a negated comparison so that a NaN sample rate also yields 0.
    if (audio.getNumSamples() < 1 || ! (sampleRate > 0.0) || audio.hasBeenCleared())
        return 0.0f;

    // At 48000 Hz the window is 2400 samples, or the whole buffer if that is shorter. Rates below
    // 10 Hz round to an empty window, which leaves the peak at 0.
    const auto window = (int) juce::jmin<double> (audio.getNumSamples(), std::round (0.05 * sampleRate));
    float peak = 0.0f;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        if (window > 0)
            peak = juce::jmax (peak, audio.getMagnitude (channel, 0, window));

    // A peak of 0.5 gives 0.85; from about 0.59 upwards the level stays at 1.
    return juce::jlimit (0.0f, 1.0f, peak * 1.7f);
}

juce::Image renderSocialCover (const juce::AudioBuffer<float>& audio, double sampleRate, const ScopeVisualInputs& visuals,
                               const SocialExportOptions& options)
{
    const auto [width, height] = socialPictureSize (options.aspect);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    Frame f;
    f.w = (float) width;
    f.h = (float) height;
    f.m = (float) juce::jmin (width, height);
    f.u = f.m / 1080.0f;
    f.cx = f.w / 2.0f;
    f.cy = f.h / 2.0f;

    g.setGradientFill (juce::ColourGradient (gradientStart, 0.0f, 0.0f, gradientEnd, f.w, f.h, false));
    g.fillAll();

    const float level = socialCoverLevel (audio, sampleRate);
    // For a shorter side of 1080 the radius runs from 275.4 at level 0 to 334.8 at level 1.
    const float radius = (0.255f + 0.055f * level) * f.m;

    drawRays (g, f, level);

    // Any background value other than 1 or 2 draws the rings, matching the name that
    // makeSocialExportProfile gives it.
    if (options.background == 1)
        drawSpectralFlux (g, f, visuals, level);
    else if (options.background == 2)
        drawVectorBloom (g, f, visuals, level, radius);
    else
        drawQuarnRings (g, f, visuals, level, radius);

    // The margin comes from the shorter side: 92 pixels at 1080, which leaves a text column of 896
    // in portrait and 1736 in landscape. The waveform strip uses the same column.
    const int x0 = juce::roundToInt (0.085f * f.m);
    const int textWidth = width - 2 * x0;

    g.setColour (titleText);
    g.setFont (boldFont (options, 72.0f * f.u));
    g.drawFittedText (options.title.isNotEmpty() ? options.title : juce::String ("VORTISANE"),
                      juce::Rectangle<int> (x0, juce::roundToInt (0.055f * f.h), textWidth, juce::roundToInt (0.1f * f.h)),
                      juce::Justification::centred, 2);

    g.setColour (juce::Colour (0xD912E5ED));
    g.setFont (boldFont (options, 34.0f * f.u));
    g.drawFittedText (options.creator.trim(),
                      juce::Rectangle<int> (x0, juce::roundToInt (0.165f * f.h), textWidth, juce::roundToInt (80.0f * f.u)),
                      juce::Justification::centred, 2);

    drawWaveformStrip (g, f, audio, x0, textWidth);

    g.setColour (juce::Colour (0xBFF4EBFF));
    g.setFont (boldFont (options, 27.0f * f.u));
    g.drawText ("RECOMBINANT SIGNAL PROCESSOR",
                juce::Rectangle<int> (x0, juce::roundToInt (0.87f * f.h), textWidth, juce::roundToInt (60.0f * f.u)),
                juce::Justification::centred, true);

    g.setColour (accentBar);
    g.fillRect (juce::Rectangle<float> (0.37f * f.w, 0.92f * f.h, 0.26f * f.w, juce::jmax (5.0f * f.u, 2.0f)));
    return image;
}

// The height of 12 does not affect the cover, because boldFont sets its own height on the
// typeface.
juce::Typeface::Ptr makeCoverTypeface()
{
    // Made anew, never taken from JUCE's typeface cache, which the editor's text shares.
    return juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 12.0f));
}
} // namespace vortisane
