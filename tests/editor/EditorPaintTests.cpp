#include "editor/layout/PanelGeometry.h"
#include "editor/paint/ActivityMonitorPainter.h"
#include "editor/paint/EditorPainter.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;
using Rect = juce::Rectangle<int>;

namespace
{
ActivityMonitorState busyMonitor (float mix)
{
    ActivityMonitorState s;
    juce::Random random (7);

    for (int i = 0; i < vortisane::ScopeVisualInputs::numValues; ++i)
        s.scopeInputs[i] = random.nextFloat();

    s.scopeInputs[vortisane::ScopeVisualInputs::mixIndex] = mix;
    s.meterEase = { 0.8f, 0.9f, 0.7f, 1.3f };
    s.activityHistory.fill (1.0f);
    return s;
}

// Paints into an image with the graphics clipped to clip; returns the kind the painter chose.
EditorPaintKind paintClipped (const EditorPaintInput& input, Rect clip)
{
    juce::Image image (juce::Image::ARGB, input.width, input.height, true);
    juce::Graphics g (image);
    g.reduceClipRegion (clip);
    return editor_paint::paint (g, input);
}
} // namespace

TEST (EditorPaint, OnlyAClipInsideTheMonitorBoundsIsAMonitorOnlyPaint)
{
    const auto monitor = busyMonitor (1.0f);
    EditorPaintInput input;
    input.width = 1180;
    input.height = 720;
    input.monitor = &monitor;
    const auto bounds = computePanelGeometry (1180, 720, false).monitorBounds;

    struct Case
    {
        const char* name;
        Rect clip;
        EditorPaintKind kind;
    };

    const Case cases[] = {
        { "the monitor bounds", bounds, EditorPaintKind::monitorOnly },
        { "inside them", bounds.reduced (20), EditorPaintKind::monitorOnly },
        { "one pixel left", bounds.withLeft (bounds.getX() - 1), EditorPaintKind::full },
        { "one pixel above", bounds.withTop (bounds.getY() - 1), EditorPaintKind::full },
        { "one pixel right", bounds.withRight (bounds.getRight() + 1), EditorPaintKind::full },
        { "one pixel below", bounds.withBottom (bounds.getBottom() + 1), EditorPaintKind::full },
        { "the whole editor", { 0, 0, 1180, 720 }, EditorPaintKind::full },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (editor_paint::kindFor (c.clip, bounds), c.kind) << c.name;
        EXPECT_EQ (paintClipped (input, c.clip), c.kind) << c.name;
    }

    EXPECT_EQ (editor_paint::kindFor ({}, bounds), EditorPaintKind::full);
    EXPECT_EQ (editor_paint::kindFor ({ 500, 300, 0, 0 }, bounds), EditorPaintKind::full);
}

TEST (EditorPaint, FullPaintDrawsHeaderAndPanelsThatAMonitorPaintLeavesAlone)
{
    const auto monitor = busyMonitor (1.0f);
    EditorPaintInput input;
    input.width = 1180;
    input.height = 720;
    input.monitor = &monitor;

    juce::Image full (juce::Image::ARGB, 1180, 720, true);
    {
        juce::Graphics g (full);
        EXPECT_EQ (editor_paint::paint (g, input), EditorPaintKind::full);
    }

    // The "ZEMK" badge is magenta to purple, the title bar of a side panel is lit, the ground is dark.
    const auto badge = full.getPixelAt (30, 20);
    EXPECT_GT (badge.getRed(), 150) << badge.toDisplayString (true);
    EXPECT_GT (full.getPixelAt (60, 180).getBrightness(), full.getPixelAt (60, 400).getBrightness());

    // A monitor-only paint over a full one changes nothing outside the monitor bounds.
    const auto bounds = computePanelGeometry (1180, 720, false).monitorBounds;
    auto repainted = full.createCopy();
    {
        juce::Graphics g (repainted);
        g.reduceClipRegion (bounds);
        EXPECT_EQ (editor_paint::paint (g, input), EditorPaintKind::monitorOnly);
    }

    for (const auto& p : { juce::Point<int> (30, 20), { 60, 180 }, { bounds.getX() - 1, bounds.getCentreY() }, { 1170, 710 } })
        EXPECT_EQ (repainted.getPixelAt (p.x, p.y), full.getPixelAt (p.x, p.y)) << p.toString();
}

TEST (EditorPaint, PanelTitlesFollowTheSurface)
{
    EXPECT_EQ (editor_paint::panelTitles (false),
               (std::array<juce::String, 3> { "A  /  MANGLE BANK", "B/C  /  RESONATE + FRACTURE", "D  /  SPECTRAL + SPACE + OUTPUT" }));
    EXPECT_EQ (editor_paint::panelTitles (true),
               (std::array<juce::String, 3> { "QUARN  /  SHAPE", "QUARN  /  SIGNAL + TOTAL EFFECT", "QUARN  /  REVIEW + EXPORT" }));
}

TEST (ActivityMonitor, CaptionShowsTierAndRateOnlyWhenTheSquareHoldsIt)
{
    const auto quality = [] (int id) { return chooseVisualQuality ({}, id); };

    struct Case
    {
        int width;
        VisualQualityState q;
        const char* caption;
    };

    const Case cases[] = {
        { 163, quality (2), "DSP ACTIVITY" },
        { 259, quality (2), "DSP ACTIVITY" },
        { 260, quality (2), "DSP ACTIVITY MONITOR  /  VIS HIGH 60 FPS" },
        { 307, quality (3), "DSP ACTIVITY MONITOR  /  VIS MED 40 FPS" },
        { 307, quality (4), "DSP ACTIVITY MONITOR  /  VIS LOW 24 FPS" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (activity_monitor::caption (c.width, c.q), juce::String (c.caption)) << c.width;

    // At the opening size the square is 163 wide, at the largest size 307.
    EXPECT_EQ (activity_monitor::caption (computePanelGeometry (1180, 720, false).monitorSquare.getWidth(), {}), "DSP ACTIVITY");
    EXPECT_EQ (activity_monitor::caption (computePanelGeometry (1680, 1020, false).monitorSquare.getWidth(), {}),
               "DSP ACTIVITY MONITOR  /  VIS HIGH 60 FPS");
}

TEST (ActivityMonitor, ShapeIsANearCircleWithoutEffectAndMovesWithIt)
{
    const auto deviation = [] (const ActivityMonitorState& s)
    {
        float worst = 0.0f;

        for (const auto& p : activity_monitor::shapePoints (s, 100.0f, 100.0f, 80.0f))
            worst = juce::jmax (worst, std::abs (p.getDistanceFrom ({ 100.0f, 100.0f }) / (0.4f * 80.0f) - 1.0f));

        return worst;
    };

    const auto dry = busyMonitor (0.0f);
    EXPECT_EQ ((int) activity_monitor::shapePoints (dry, 0, 0, 10).size(), activity_monitor::shapePointCount);
    EXPECT_LT (deviation (dry), 0.03f);
    EXPECT_GT (deviation (busyMonitor (1.0f)), 0.1f);
}

TEST (ActivityMonitor, MetersEaseFastUpSlowDownAndThePhaseFollowsTheTempo)
{
    ActivityMonitorState s;
    advanceActivityMonitor (s, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ (s.meterEase.rms, 0.55f);
    EXPECT_FLOAT_EQ (s.meterEase.peak, 0.72f);
    EXPECT_FLOAT_EQ (s.meterEase.roughness, 0.48f);
    EXPECT_NEAR (s.activityHistory.back(), 0.55f * 0.55f + 0.72f * 0.3f + 0.48f * 0.4f, 1.0e-6f);
    EXPECT_FLOAT_EQ (s.activityHistory[94], 0.0f);
    // Without effect (mix 0) only the constant part of the phase step is left.
    EXPECT_NEAR (s.meterEase.phase, 0.004f, 1.0e-7f);

    const auto firstLevel = s.activityHistory.back();
    advanceActivityMonitor (s, 0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_NEAR (s.meterEase.rms, 0.55f * 0.88f, 1.0e-6f);
    EXPECT_NEAR (s.meterEase.peak, 0.72f * 0.84f, 1.0e-6f);
    EXPECT_FLOAT_EQ (s.activityHistory[94], firstLevel);
    EXPECT_NEAR (s.meterEase.phase, 0.004f + 0.008f, 1.0e-7f);

    for (const auto& [bpm, ratio] : { std::pair { 30.0, 0.25f }, { 60.0, 0.5f }, { 120.0, 1.0f }, { 600.0, 2.5f }, { 0.0, 0.25f } })
        EXPECT_FLOAT_EQ (activityTempoRatio (bpm), ratio) << bpm;

    vortisane::ScopeVisualInputs inputs, targets;
    targets[0] = 1.0f;
    targets[32] = 0.5f;
    easeScopeInputs (inputs, targets);
    EXPECT_FLOAT_EQ (inputs[0], 0.22f);
    EXPECT_FLOAT_EQ (inputs[32], 0.11f);
}

TEST (ActivityMonitor, VisualDriveIsSilentWithoutMixAndSaturatesAtFull)
{
    vortisane::ScopeVisualInputs all;
    all.values.fill (1.0f);
    all[vortisane::ScopeVisualInputs::mixIndex] = 0.0f;
    const auto dry = vortisane::mapAnalysisToVisualDrive (all);

    for (const auto v : { dry.wet, dry.energy, dry.motion, dry.heat, dry.damage })
        EXPECT_EQ (v, 0.0f);

    all[vortisane::ScopeVisualInputs::mixIndex] = 1.0f;
    const auto wet = vortisane::mapAnalysisToVisualDrive (all);

    for (const auto v : { wet.wet, wet.energy, wet.motion, wet.heat, wet.damage })
        EXPECT_FLOAT_EQ (v, 1.0f);
}

TEST (EditorPaint, EachTickRepaintsOnlyTheMonitorInARealWindow)
{
    auto processor = makePluginProcessor();
    EditorWindow window (*processor);
    auto access = window.access();

    // The first ticks fill the captions, texts and enabled states the constructor left unset.
    for (int i = 0; i < 6; ++i)
    {
        window.tick();
        pumpMessages (30);
    }

    // A loaded machine may deliver the window's first expose late: wait until full paints stop.
    for (int settled = 0, rounds = 0; settled < 3 && rounds < 60; ++rounds)
    {
        const auto before = access.fullPaints();
        pumpMessages (100);
        settled = access.fullPaints() == before ? settled + 1 : 0;
    }

    const auto fullBefore = access.fullPaints();
    const auto monitorBefore = access.monitorPaints();

    for (int i = 0; i < 5; ++i)
    {
        window.tick();
        pumpMessages (30);
    }

    EXPECT_EQ (access.fullPaints(), fullBefore);
    EXPECT_GE (access.monitorPaints() - monitorBefore, 3);

    window.editor().repaint();
    pumpMessages (50);
    EXPECT_GT (access.fullPaints(), fullBefore);
}

TEST (EditorPaint, CachedStillLayersLookLikeTheLayersDrawnEachTime)
{
    for (const auto& [w, h, quarn, theme] : { std::tuple { 1180, 720, false, 0 }, { 1100, 700, true, 2 }, { 1680, 1020, false, 1 } })
    {
        const auto monitor = busyMonitor (0.9f);
        EditorPaintInput input;
        input.width = w;
        input.height = h;
        input.quarnSurface = quarn;
        input.theme = theme;
        input.monitor = &monitor;
        const auto bounds = computePanelGeometry (w, h, quarn).monitorBounds;

        const auto monitorPaint = [&] (MonitorBackdrop* backdrop)
        {
            juce::Image image (juce::Image::ARGB, w, h, true);
            juce::Graphics g (image);
            g.reduceClipRegion (bounds);
            input.backdrop = backdrop;
            EXPECT_EQ (editor_paint::paint (g, input), EditorPaintKind::monitorOnly);
            return image;
        };

        MonitorBackdrop backdrop;
        const auto drawn = monitorPaint (nullptr);
        monitorPaint (&backdrop); // builds the backdrop
        const auto cached = monitorPaint (&backdrop);
        ASSERT_FALSE (backdrop.image.isNull());

        int worst = 0;

        for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
            for (int x = bounds.getX(); x < bounds.getRight(); ++x)
            {
                const auto a = drawn.getPixelAt (x, y), b = cached.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()));
            }

        EXPECT_LE (worst, 3) << w << "x" << h << " theme " << theme;

        // A new size or theme draws a new backdrop.
        input.theme = (theme + 1) % 3;
        monitorPaint (&backdrop);
        EXPECT_EQ (backdrop.theme, input.theme);
    }
}
