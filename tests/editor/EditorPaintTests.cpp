#include "editor/layout/PanelGeometry.h"
#include "editor/paint/ActivityMonitorPainter.h"
#include "editor/paint/EditorPainter.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/HostedEditor.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

// The largest difference of one channel (alpha too) between two images over area.
int worstChannelDifference (const juce::Image& a, const juce::Image& b, Rect area)
{
    int worst = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }

    return worst;
}

// One paint of input as the window makes it for a repaint of area: into a cleared image of the area's
// size, with the area's top left as the origin.
juce::Image windowPaint (const EditorPaintInput& input, Rect area, juce::Image::PixelFormat format)
{
    juce::Image image (format, area.getWidth(), area.getHeight(), true);
    juce::LowLevelGraphicsSoftwareRenderer context (image, -area.getPosition(), juce::RectangleList<int> (area.withZeroOrigin()));
    juce::Graphics g (context);
    editor_paint::paint (g, input);
    return image;
}

// One paint of input into a fresh image of the given format, clipped to clip, with scale applied first.
juce::Image paintedImage (const EditorPaintInput& input, Rect clip, juce::Image::PixelFormat format, float scale = 1.0f)
{
    juce::Image image (format, juce::roundToInt ((float) input.width * scale), juce::roundToInt ((float) input.height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.reduceClipRegion (clip);
    editor_paint::paint (g, input);
    return image;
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

// A control that changes in a tick (the playback position moves while a source plays) is painted on
// its own: painted together with the monitor, the window's one pass over the bounds of both would
// draw the whole monitor anew instead of the per-tick monitor paint.
TEST (EditorPaint, AControlChangedInATickIsPaintedApartFromTheMonitor)
{
    auto processor = makePluginProcessor();
    EditorWindow window (*processor);
    auto access = window.access();
    auto* status = window.editor().findChildWithID ("transportStatus");
    ASSERT_NE (status, nullptr);

    for (int settled = 0, rounds = 0; settled < 3 && rounds < 60; ++rounds)
    {
        const auto before = access.fullPaints();
        window.tick();
        pumpMessages (100);
        settled = access.fullPaints() == before ? settled + 1 : 0;
    }

    const auto monitorBefore = access.monitorPaints();
    constexpr int ticks = 8;

    for (int i = 0; i < ticks; ++i)
    {
        status->repaint();
        window.tick();
        pumpMessages (40);
    }

    // The window holds a paint back while the X server has not confirmed the last image; a loaded
    // machine may do that now and then, and the two are painted together then.
    EXPECT_GE (access.monitorPaints() - monitorBefore, ticks / 2);
    EXPECT_TRUE (window.screenshot ("monitor-after-ticks-with-a-control-changing").existsAsFile());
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
            input.backdrop = backdrop;
            return windowPaint (input, bounds, juce::Image::ARGB);
        };

        MonitorBackdrop backdrop;
        const auto drawn = monitorPaint (nullptr);
        monitorPaint (&backdrop); // builds the backdrop
        const auto cached = monitorPaint (&backdrop);
        ASSERT_FALSE (backdrop.image.isNull());
        EXPECT_EQ (worstChannelDifference (drawn, cached, bounds.withZeroOrigin()), 0) << w << "x" << h << " theme " << theme;

        // A new size or theme draws a new backdrop.
        input.theme = (theme + 1) % 3;
        monitorPaint (&backdrop);
        EXPECT_EQ (backdrop.theme, input.theme);
    }
}

// A host that keeps the plug-in's view but hides the window it embedded the view into (as some hosts
// do when the user closes the plug-in window): JUCE still calls the editor showing. However the editor
// stops being seen, its ticks draw nothing, advance nothing and measure nothing, and all of it
// resumes once it is seen again.
TEST (EditorPaint, NothingIsDrawnOrMeasuredWhileTheEditorIsNotSeen)
{
    auto processor = makePluginProcessor();
    HostedEditor view (*processor);
    ASSERT_TRUE (view.isOpen());
    auto& host = view.host;
    auto& editor = view.editor();
    auto access = view.access();

    struct Snapshot
    {
        int64_t frames, lateFrames, monitorPaints;
        float phase;
    };
    const auto snapshot = [&]
    {
        return Snapshot { access.visualQuality().frames, access.visualQuality().lateFrames, access.monitorPaints(),
                          access.activityMonitor().meterEase.phase };
    };

    struct Case
    {
        const char* name;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        { "the host hides its window", [&] { host.setVisible (false); }, [&] { host.setVisible (true); } },
        { "the editor is hidden", [&] { editor.setVisible (false); }, [&] { editor.setVisible (true); } },
        { "the editor's window is gone", [&] { editor.removeFromDesktop(); }, [&] { view.embed(); } },
    };

    for (const auto& c : cases)
    {
        view.tickAndPump (4);
        const auto shown = snapshot();
        ASSERT_GT (shown.frames, 0) << c.name;
        ASSERT_GT (shown.monitorPaints, 0) << c.name;

        c.hide();
        pumpMessages (100);
        const auto hidden = snapshot();
        view.tickAndPump (12);
        const auto after = snapshot();
        EXPECT_EQ (after.frames, hidden.frames) << c.name;
        EXPECT_EQ (after.lateFrames, hidden.lateFrames) << c.name;
        EXPECT_EQ (after.monitorPaints, hidden.monitorPaints) << c.name;
        EXPECT_EQ (after.phase, hidden.phase) << c.name;

        c.show();
        pumpMessages (100);
        view.tickAndPump (4);
        const auto again = snapshot();
        EXPECT_GT (again.frames, after.frames) << c.name;
        EXPECT_NE (again.phase, after.phase) << c.name;

        // Painted again once seen (a window that came back may be painted in full first).
        for (int i = 0; i < 50 && access.monitorPaints() == after.monitorPaints; ++i)
            view.tickAndPump (1);
        EXPECT_GT (access.monitorPaints(), after.monitorPaints) << c.name;
    }
}


// The paint keeps what stands still between paints (the editor's background, the monitor's backdrop
// and, while the monitor's inputs rest, its picture base) and copies it: the pixels must be those of
// drawing everything anew, phase by phase, also right after the inputs moved.
TEST (EditorPaint, CopiedLayersGiveThePixelsOfDrawingAnew)
{
    struct Case
    {
        int w, h;
        bool quarn;
        int theme, frameStep;
        juce::Image::PixelFormat format;
    };
    const Case cases[] = {
        { 1180, 720, false, 0, 1, juce::Image::ARGB }, { 1180, 720, false, 0, 1, juce::Image::RGB }, { 1100, 700, true, 2, 2, juce::Image::ARGB },
        { 1680, 1020, false, 1, 4, juce::Image::ARGB }, { 1920, 1080, true, 0, 1, juce::Image::RGB },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.w) + "x" + juce::String (c.h) + (c.quarn ? " quarn" : " studio") + " theme " + juce::String (c.theme)
                        + (c.format == juce::Image::RGB ? " RGB" : " ARGB");
        auto monitor = busyMonitor (0.9f);
        EditorPaintInput input;
        input.width = c.w;
        input.height = c.h;
        input.quarnSurface = c.quarn;
        input.theme = c.theme;
        input.visualQuality.frameStep = c.frameStep;
        input.monitor = &monitor;
        const auto geometry = computePanelGeometry (c.w, c.h, c.quarn);
        const auto bounds = geometry.monitorBounds;
        MonitorBackdrop backdrop;

        // A tick is painted as the window paints it, into an image of the monitor bounds whose origin
        // is their top left, and compared with drawing the monitor anew there; a full paint is
        // compared with drawing the whole editor anew (a clip's edge may round a pixel of a gradient
        // differently, so the clipped direct paint is no reference). Where the monitor is drawn
        // under a clip across its edge, that edge may round by up to three.
        const auto compareTick = [&] (const juce::String& what)
        {
            input.backdrop = nullptr;
            const auto drawn = windowPaint (input, bounds, c.format);
            input.backdrop = &backdrop;
            const auto copied = windowPaint (input, bounds, c.format);
            EXPECT_EQ (worstChannelDifference (drawn, copied, bounds.withZeroOrigin()), 0) << name << ": " << what;
        };
        const auto compare = [&] (Rect clip, const juce::String& what, int tolerance)
        {
            input.backdrop = nullptr;
            const auto drawn = paintedImage (input, Rect (0, 0, c.w, c.h), c.format);
            input.backdrop = &backdrop;
            const auto copied = paintedImage (input, clip, c.format);
            EXPECT_LE (worstChannelDifference (drawn, copied, clip), tolerance) << name << ": " << what;
        };

        // Ticks at resting inputs: the first ones draw the picture base, later ones copy it.
        for (int tick = 0; tick < 4; ++tick)
        {
            compareTick ("tick " + juce::String (tick));
            monitor.meterEase.phase += 0.37f;
        }
        EXPECT_FALSE (backdrop.pictureBase.isNull()) << name;

        // The inputs move: what was copied for the old ones must not show.
        monitor.scopeInputs[vortisane::ScopeVisualInputs::mixIndex] = 0.3f;
        monitor.meterEase.roughness = 0.2f;
        compareTick ("moved inputs");
        EXPECT_TRUE (backdrop.pictureBase.isNull()) << name;
        compareTick ("moved inputs, second tick");
        compareTick ("moved inputs, third tick");
        EXPECT_FALSE (backdrop.pictureBase.isNull()) << name;

        // Inputs that move while the halo's colour holds (audio playing): the frame is copied and the
        // picture's still part drawn over it.
        for (int tick = 0; tick < 3; ++tick)
        {
            monitor.scopeInputs[vortisane::ScopeVisualInputs::mixIndex] = 0.4f + 0.1f * static_cast<float> (tick);
            monitor.meterEase.phase += 0.37f;
            compareTick ("still part moving, tick " + juce::String (tick));
            EXPECT_NE (backdrop.frames.find (activity_monitor::pictureBaseKey (geometry.monitorSquare, monitor, input.visualQuality, c.theme).halo),
                       nullptr)
                    << name;
            EXPECT_TRUE (backdrop.pictureBase.isNull()) << name;
        }

        // Full paints: the whole editor, a child's area beside the monitor and one across its edge.
        compare ({ 0, 0, c.w, c.h }, "full", 0);
        compare ({ 20, c.h - 60, 300, 30 }, "a child in the strip", 0);
        compare (bounds.withWidth (bounds.getWidth() / 2).translated (-bounds.getWidth() / 4, 0), "across the monitor's edge", 3);
        EXPECT_FALSE (backdrop.background.isNull()) << name;

        // The halo's colour comes back to earlier ones (audio playing, its roughness moving): each
        // colour's frame is drawn once it held for two paints and copied whenever the colour returns;
        // beyond the kept few, the one used longest ago is given up and drawn again when it returns.
        // Which frame a tick copies does not depend on the size, so the large sizes skip this part
        // (it is the slowest of the test under the sanitizers).
        if (c.w > 1180)
            continue;

        const float roughness[] = { 0.2f, 0.6f, 0.9f, 0.35f, 0.75f };

        for (int k = 0; k < 5; ++k)
        {
            monitor.meterEase.roughness = roughness[k];
            compareTick ("halo " + juce::String (k) + ", first tick");
            compareTick ("halo " + juce::String (k) + ", second tick");
        }

        for (int k = 5; --k >= 0;)
        {
            monitor.meterEase.roughness = roughness[k];
            monitor.meterEase.phase += 0.37f;
            compareTick ("halo " + juce::String (k) + " back");
        }

        EXPECT_EQ (backdrop.frames.size(), MonitorFrames::capacity) << name;
    }
}

// Under a scaled context one editor pixel is not one image pixel: nothing is copied then.
TEST (EditorPaint, AScaledPaintDrawsEverythingAnew)
{
    auto monitor = busyMonitor (0.9f);
    EditorPaintInput input;
    input.width = 1180;
    input.height = 720;
    input.monitor = &monitor;
    const auto bounds = computePanelGeometry (1180, 720, false).monitorBounds;
    MonitorBackdrop backdrop;

    for (const auto& clip : { bounds, bounds, bounds, Rect (0, 0, 1180, 720) })
    {
        input.backdrop = nullptr;
        const auto drawn = paintedImage (input, clip, juce::Image::ARGB, 0.75f);
        input.backdrop = &backdrop;
        const auto painted = paintedImage (input, clip, juce::Image::ARGB, 0.75f);
        EXPECT_EQ (worstChannelDifference (drawn, painted, { 0, 0, drawn.getWidth(), drawn.getHeight() }), 0);
    }

    EXPECT_TRUE (backdrop.image.isNull());
    EXPECT_TRUE (backdrop.background.isNull());
}
