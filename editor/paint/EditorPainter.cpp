/*
 * Paints the editor's own surface: ground, header, section panels, bottom strip, corner marks and
 * the activity monitor. The clip decides between a full paint and the cheaper monitor-only paint
 * made on each tick. Where the caller hands in a backdrop and the context is unscaled, still
 * layers are drawn once into images and copied afterwards; otherwise the same helper functions
 * draw straight to the target. The cached and the direct ways have to show the same picture, so a
 * layer added to one belongs in the other as well.
 */
#include "editor/paint/EditorPainter.h"

#include "editor/layout/PanelGeometry.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"
#include "editor/paint/ActivityMonitorPainter.h"

#include <functional>
#include <utility>

namespace editor_paint
{
namespace
{
struct Themed
{
    int theme;
    juce::Colour operator() (juce::Colour c) const { return themedColour (theme, c); }
};

// Takes the size as floats because the shapes are placed in fractions of it; the whole layer is
// translucent and relies on the ground below it.
void paintLightRaysGlowAndScanLines (juce::Graphics& g, float w, float h, Themed themed)
{
    static constexpr float rayPositions[] = { -0.08f, 0.08f, 0.2f, 0.34f, 0.5f, 0.66f, 0.8f, 0.93f, 1.08f };

    for (int j = 0; j < 9; ++j)
    {
        const auto f = rayPositions[j];
        juce::Path ray;
        // Each ray is a triangle from a 4 pixel wide top near the header to a 68 pixel wide foot
        // on the bottom edge. The outer positions lie beyond 0 and 1, so those rays run out
        // through the sides.
        ray.addTriangle (0.52f * w - 2.0f, 54.0f, f * w - 34.0f, h, f * w + 34.0f, h);
        g.setColour (j % 3 == 0 ? themed (paletteTeal).withAlpha (0.022f) : themed (paletteMagenta).withAlpha (0.032f));
        g.fillPath (ray);
    }

    const auto magenta = themed (paletteMagenta);
    g.setGradientFill (juce::ColourGradient (magenta.withAlpha (0.13f), 0.52f * w, 84.0f, magenta.withAlpha (0.0f), 0.84f * w,
                                             0.42f * h + 54.0f, true));
    g.fillEllipse (0.2f * w, 54.0f - 0.18f * h, 0.64f * w, 0.58f * h);

    g.setColour (themed (paletteTeal).withAlpha (0.018f));

    // One pixel row in three is tinted, from row 2 on.
    for (int y = 2; y < static_cast<int> (h); y += 3)
        g.fillRect (0, y, static_cast<int> (w), 1);
}

void paintHeader (juce::Graphics& g, int w, int h, Themed themed)
{
    const auto hh = juce::jmin (h, 96);
    g.setGradientFill (juce::ColourGradient (themed (paletteInk), 0.0f, 0.0f, themed (paletteNavy).brighter (0.12f), static_cast<float> (w),
                                             96.0f, false));
    g.fillRect (0, 0, w, hh);
    g.setColour (themed (paletteMagenta).withAlpha (0.52f));
    g.fillRect (0, hh - 1, w, 1);

    auto avail = juce::jmax (0, w - 44);
    auto x = 22;
    const auto ch = juce::jmin (40, juce::jmax (0, hh - 16));
    // Hands out widths from left to right and cuts each to what is left, so the header's items
    // shrink to nothing instead of running past the right margin. At w = 200 there are 156 pixels:
    // 58 for the badge, 12 for the gap and 86 of the name's 185; all later items get 0. The calls
    // have to stay in visual order.
    const auto take = [&avail, &x] (int width)
    {
        const auto taken = juce::jmin (width, avail);
        const auto left = x;
        avail -= taken;
        x += taken;
        return std::make_pair (left, taken);
    };

    const auto [badgeX, badgeW] = take (58);
    const juce::Rectangle<float> badge (static_cast<float> (badgeX), 17.0f, static_cast<float> (badgeW),
                                        static_cast<float> (juce::jmax (0, ch - 18)));
    g.setGradientFill (
            juce::ColourGradient (themed (paletteMagenta), badge.getTopLeft(), themed (palettePurple), badge.getBottomRight(), false));
    g.fillRoundedRectangle (badge, 3.5f);
    g.setColour (themed (paletteInk));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("ZEMK", badge.toNearestInt(), juce::Justification::centred, true);

    // A gap: the result is dropped, but the position moves on.
    take (12);
    const auto [nameX, nameW] = take (185);
    g.setColour (themed (paletteWhite));
    g.setFont (juce::Font (25.0f, juce::Font::bold));
    g.drawText ("VORTISANE", juce::Rectangle<int> (nameX, 8, nameW, ch), juce::Justification::centredLeft, true);

    const auto [barX, barW] = take (3);
    g.setColour (themed (paletteMagenta));
    g.fillRect (barX, 14, barW, juce::jmax (0, ch - 12));

    take (12);
    const auto [modelX, modelW] = take (70);
    g.setColour (themed (paletteWhite).withAlpha (0.52f));
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    g.drawText ("VX-01", juce::Rectangle<int> (modelX, 8, modelW, ch), juce::Justification::centredLeft, true);
}

void paintBottomStrip (juce::Graphics& g, int w, int h, Themed themed)
{
    // The strip takes the bottom 168 pixels, or the whole height of a lower editor, with 4 pixels
    // free above and below. monitorClearOfStripAndCorners repeats the 168.
    const auto sh = juce::jmin (h, 168);
    const auto sw = juce::jmax (0, w - 24);
    const auto fsw = static_cast<float> (sw);
    juce::Rectangle<int> strip (12, h - sh + 4, sw, juce::jmax (0, sh - 8));

    g.setColour (themed (paletteInk).withAlpha ((juce::uint8) 0xAD));
    g.fillRoundedRectangle (strip.toFloat(), 7.0f);
    g.setColour (themed (palettePurple).withAlpha ((juce::uint8) 0x8F));
    g.drawRoundedRectangle (12.5f, static_cast<float> (strip.getY()) + 0.5f, juce::jmax (0.0f, fsw - 1.0f),
                            juce::jmax (0.0f, static_cast<float> (strip.getHeight()) - 1.0f), 7.0f, 1.0f);

    // removeFromTop gives no more than is left, so on a low editor the lower rows shrink first. At
    // h = 100 the strip is 92 high: after 34 + 32 + 4, row2 gets 22 of its 30 and row3 and row4
    // get 0. The jmax calls below keep such rows from turning into negative sizes.
    auto rows = strip;
    rows.removeFromTop (34); // the level row sits on the strip itself
    const auto row1 = rows.removeFromTop (32);
    rows.removeFromTop (4);
    const auto row2 = rows.removeFromTop (30);
    rows.removeFromTop (4);
    const auto row3 = rows.removeFromTop (32);
    rows.removeFromTop (3);
    const auto row4 = rows.removeFromTop (21);
    const auto row5 = rows;

    const auto fillOf = [fsw] (juce::Rectangle<int> row)
    {
        return juce::Rectangle<float> (13.0f, static_cast<float> (row.getY()) + 1.0f, juce::jmax (0.0f, fsw - 2.0f),
                                       juce::jmax (0.0f, static_cast<float> (row.getHeight()) - 2.0f));
    };
    // The half pixel puts a line of width 1 exactly on whole pixels, so the outline stays sharp;
    // fillOf lies one pixel inside the row for the same reason.
    const auto outlineOf = [fsw] (juce::Rectangle<int> row)
    {
        return juce::Rectangle<float> (12.5f, static_cast<float> (row.getY()) + 0.5f, juce::jmax (0.0f, fsw - 1.0f),
                                       juce::jmax (0.0f, static_cast<float> (row.getHeight()) - 1.0f));
    };

    const auto navy = themed (paletteNavy);
    g.setColour (navy.withAlpha ((juce::uint8) 0xAD));
    g.fillRoundedRectangle (fillOf (row1), 4.0f);

    // The line starts at 20 and ends at sw + 4, which is 8 pixels in from both ends of the strip.
    // Without the check a narrow editor would give it a width of 0 or less.
    if (sw + 4 > 20)
    {
        g.setColour (themed (paletteTeal).withAlpha ((juce::uint8) 0x29));
        g.fillRect (20, row1.getBottom(), sw + 4 - 20, 1);
    }

    g.setColour (navy.withAlpha ((juce::uint8) 0x7A));
    g.fillRoundedRectangle (fillOf (row2), 4.0f);
    g.setColour (themed (paletteMagenta).withAlpha ((juce::uint8) 0x33));
    g.drawRoundedRectangle (outlineOf (row2), 4.0f, 1.0f);

    g.setColour (navy.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (fillOf (row3), 4.0f);

    g.setColour (themed (paletteInk).withAlpha ((juce::uint8) 0xE0));
    g.fillRoundedRectangle (13.0f, static_cast<float> (row4.getY()) + 0.5f, juce::jmax (0.0f, fsw - 2.0f),
                            juce::jmax (0.0f, static_cast<float> (row4.getHeight()) - 1.0f), 3.0f);
    g.setColour (themed (paletteTeal).withAlpha ((juce::uint8) 0x3D));
    g.drawRoundedRectangle (outlineOf (row4), 3.0f, 0.8f);

    if (row5.getHeight() > 6)
    {
        g.setColour (themed (paletteWhite).withAlpha ((juce::uint8) 0x2E));
        g.fillRect (334, row5.getY() + 3, 1, row5.getHeight() - 6);
    }
}

// Every pixel the monitor may draw on: its shadow and halo reach 13 pixels past the square.
juce::Rectangle<int> monitorPaintedArea (const PanelGeometry& geometry)
{
    // Has to grow with anything the monitor draws farther out: the full paint skips the monitor
    // when the clip misses this area.
    return geometry.monitorSquare.expanded (16);
}

// Tells whether the strip and the corner marks can be baked into the background beneath the
// monitor. The corner boxes reach 8 pixels from the same four centres that paint uses, more than a
// mark's farthest 6 pixels, and the strip is tested as the full-width band it lies in.
bool monitorClearOfStripAndCorners (const PanelGeometry& geometry, int w, int h)
{
    const auto area = monitorPaintedArea (geometry);
    const auto sh = juce::jmin (h, 168);
    const juce::Rectangle<int> strip (0, h - sh, w, sh);
    const auto corner = [] (int x, int y) { return juce::Rectangle<int> (x - 8, y - 8, 16, 16); };

    return ! area.intersects (strip) && ! area.intersects (corner (12, 12)) && ! area.intersects (corner (w - 12, 12))
        && ! area.intersects (corner (12, h - 12)) && ! area.intersects (corner (w - 12, h - 12));
}
} // namespace

EditorPaintKind kindFor (juce::Rectangle<int> clip, juce::Rectangle<int> monitorBounds) noexcept
{
    // The clip has to lie wholly within the monitor bounds: one pixel outside makes it a full
    // paint, and so does an empty clip.
    return ! clip.isEmpty() && monitorBounds.contains (clip) ? EditorPaintKind::monitorOnly : EditorPaintKind::full;
}

// The entries are in the order left, middle, right, which paint relies on when it picks them by
// index.
std::array<juce::String, 3> panelTitles (bool quarnSurface)
{
    if (quarnSurface)
        return { "QUARN  /  SHAPE", "QUARN  /  SIGNAL + TOTAL EFFECT", "QUARN  /  REVIEW + EXPORT" };

    return { "A  /  MANGLE BANK", "B/C  /  RESONATE + FRACTURE", "D  /  SPECTRAL + SPACE + OUTPUT" };
}

// Returns which kind of paint was done. There are three ways through: the tick with a backdrop,
// the full paint with a backdrop, and direct drawing for the rest, such as a scaled context, no
// backdrop, or a monitor that touches the strip or a corner mark.
EditorPaintKind paint (juce::Graphics& g, const EditorPaintInput& in)
{
    const Themed themed { in.theme };
    const auto w = in.width, h = in.height;
    const auto fw = static_cast<float> (w), fh = static_cast<float> (h);
    const auto geometry = computePanelGeometry (w, h, in.quarnSurface);

    const auto kind = kindFor (g.getClipBounds(), geometry.monitorBounds);
    const auto full = kind == EditorPaintKind::full;
    const auto titles = panelTitles (in.quarnSurface);

    // Takes its target as an argument, like the two lambdas below, so the same drawing can go to
    // the window or into a cached image.
    const auto paintGround = [&] (juce::Graphics& target)
    {
        target.setGradientFill (juce::ColourGradient (themed (paletteInk), 0.0f, 0.0f, themed (paletteDeepPurple), fw, fh, false));
        target.fillAll();
    };

    const auto paintBackground = [&] (juce::Graphics& target)
    {
        paintGround (target);
        paintLightRaysGlowAndScanLines (target, fw, fh, themed);
        paintHeader (target, w, h, themed);
        drawSectionPanel (target, geometry.leftPanel, titles[0], in.theme);
        drawSectionPanel (target, geometry.rightPanel, titles[2], in.theme);
        drawSectionPanel (target, geometry.middlePanel, titles[1], in.theme);
    };
    const auto paintStripAndCorners = [&] (juce::Graphics& target)
    {
        paintBottomStrip (target, w, h, themed);

        for (const auto& corner : { juce::Point<float> (12.0f, 12.0f), juce::Point<float> (fw - 12.0f, 12.0f),
                                    juce::Point<float> (12.0f, fh - 12.0f), juce::Point<float> (fw - 12.0f, fh - 12.0f) })
            drawCornerMark (target, corner, in.theme);
    };

    // The caches hold pixels of the editor's own size: under a scaled context they would be stretched.
    const auto cacheable = in.backdrop != nullptr && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;

    if (cacheable)
    {
        auto& b = *in.backdrop;

        if (b.width != w || b.height != h || b.theme != in.theme || b.quarnSurface != in.quarnSurface)
        {
            // Starting from a fresh backdrop drops the images, the frames, the last key and the
            // still part's cache together. The frames are looked up by halo colour alone, so
            // without this reset one made for another size or theme could be found again.
            b = MonitorBackdrop();
            b.bounds = geometry.monitorBounds;
            b.width = w;
            b.height = h;
            b.theme = in.theme;
            b.quarnSurface = in.quarnSurface;
        }
    }

    if (! full && cacheable && in.monitor != nullptr)
    {
        // The per-tick paint: the still layers come from the backdrop, drawn exactly as below once.
        auto& b = *in.backdrop;

        if (b.image.isNull())
        {
            // Opaque (the ground covers it all), so each tick copies it instead of blending it. It is
            // drawn with the origin a per-tick paint has in the window (whose repaint area starts at
            // the monitor bounds), so that every layer is rasterised exactly as drawing it anew would.
            b.image = juce::Image (juce::Image::RGB, juce::jmax (1, b.bounds.getWidth()), juce::jmax (1, b.bounds.getHeight()), true);
            juce::Graphics bg (b.image);
            // Shifts the origin so that the helpers can draw in editor coordinates although the
            // image holds only the monitor bounds.
            bg.setOrigin (-b.bounds.getPosition());
            paintGround (bg);
            drawSectionPanel (bg, geometry.middlePanel, titles[1], in.theme);
            activity_monitor::paintShadow (bg, geometry.monitorSquare, in.theme);
        }

        // Each cached layer is made once what it is drawn from held still for two paints: a frame
        // (which follows only the halo's colour) into a copy of the backdrop, kept for the last few
        // halo colours, the picture base (the frame and the picture's still part, which follow all
        // the inputs) into a copy of its frame. While the inputs rest (an idle editor) a tick copies
        // the picture base; while they move (audio playing), the frame of the halo's colour.
        const auto key = activity_monitor::pictureBaseKey (geometry.monitorSquare, *in.monitor, in.visualQuality, in.theme);
        const auto drawnOver = [&] (const juce::Image& from, const std::function<void (juce::Graphics&)>& draw)
        {
            // Copying a juce::Image shares its pixels, so a real copy is needed: drawing into a
            // shared one would alter the layer it starts from.
            auto image = from.createCopy();
            juce::Graphics ig (image);
            ig.setOrigin (-b.bounds.getPosition());
            draw (ig);
            return image;
        };

        // Points into b.frames. At most one frame is added per tick, and that happens before the
        // pointer is used for drawing.
        const auto* frame = b.frames.find (key.halo);

        // A new halo colour is only noted on its first tick and gets its frame on the second. So a
        // colour that changes on every tick costs no image copies.
        if (frame == nullptr && key.halo == b.lastSeenKey.halo)
            frame = &b.frames.add (key.halo, drawnOver (b.image, [&] (juce::Graphics& fg)
                                                        { activity_monitor::paintFrame (fg, geometry.monitorSquare, *in.monitor, in.theme); }));

        if (b.pictureBase.isNull() || b.pictureBaseKey != key)
        {
            // Dropped as soon as the key differs, because the choice below only asks whether the
            // image exists; an old one would be shown with outdated rings and glow.
            b.pictureBase = {};

            // Equal keys have equal halos, so the frame has been found or made by now. When
            // everything comes to rest at once, the second tick therefore makes both the frame and
            // the picture base and already draws from the latter.
            if (key == b.lastSeenKey && frame != nullptr)
            {
                b.pictureBase = drawnOver (*frame, [&] (juce::Graphics& pg)
                                           { activity_monitor::paintPictureStill (pg, geometry.monitorSquare, *in.monitor, in.visualQuality, in.theme); });
                b.pictureBaseKey = key;
            }
        }

        // Set only after both comparisons. Any earlier, and every key would look as if it had held
        // still since the last paint.
        b.lastSeenKey = key;

        using activity_monitor::Layers;
        using Cached = std::pair<const juce::Image*, Layers>;
        // Picks the most complete image there is, paired with the Layers value that tells the
        // monitor's paint what it holds. A wrong pair would draw translucent layers twice or leave
        // some out.
        const auto [cached, layers] = ! b.pictureBase.isNull() ? Cached (&b.pictureBase, Layers::overPictureBase)
                                    : frame != nullptr         ? Cached (frame, Layers::overFrame)
                                                               : Cached (&b.image, Layers::overShadow);
        g.drawImageAt (*cached, b.bounds.getX(), b.bounds.getY());
        // The cache speeds up the still part on ticks where it is not in the copied image, which
        // is the usual case while the inputs move.
        activity_monitor::paint (g, geometry.monitorSquare, *in.monitor, in.visualQuality, in.theme, layers, &b.still);
        return kind;
    }

    if (full && cacheable && monitorClearOfStripAndCorners (geometry, w, h))
    {
        // A full paint (a child repainting, an expose) copies all that stands still; only the monitor
        // is drawn, and only where the clip reaches it. The strip and the corner marks, drawn after
        // the monitor otherwise, never touch it, so drawing them first changes no pixel.
        auto& b = *in.backdrop;

        // Made on the first full paint and kept until the size, theme or surface changes. It holds
        // everything but the monitor, whose picture changes from tick to tick.
        if (b.background.isNull())
        {
            b.background = juce::Image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
            juce::Graphics bg (b.background);
            paintBackground (bg);
            paintStripAndCorners (bg);
        }

        g.drawImageAt (b.background, 0, 0);

        if (in.monitor != nullptr && g.clipRegionIntersects (monitorPaintedArea (geometry)))
            activity_monitor::paint (g, geometry.monitorSquare, *in.monitor, in.visualQuality, in.theme);

        return kind;
    }

    if (full)
    {
        paintBackground (g);
    }
    else
    {
        // Draws only the ground and the middle panel, as the backdrop image does. Anything added
        // to the full background that shows within the monitor bounds has to be added in both
        // places, or ticks and full paints would differ.
        paintGround (g);
        drawSectionPanel (g, geometry.middlePanel, titles[1], in.theme);
    }

    if (in.monitor != nullptr)
        activity_monitor::paint (g, geometry.monitorSquare, *in.monitor, in.visualQuality, in.theme);

    // Comes after the monitor, so that the strip and the marks lie on top where they overlap it.
    if (full)
        paintStripAndCorners (g);

    return kind;
}

// Also draws into cached images, so it takes the theme as an argument and depends on nothing but
// what it is given.
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, int theme)
{
    const Themed themed { theme };
    const auto r = bounds.toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setGradientFill (
            juce::ColourGradient (themed (paletteNavy).brighter (0.08f), x, y, themed (paletteInk).brighter (0.08f), x + w, y + h, false));
    g.fillRoundedRectangle (r, 7.0f);

    g.setColour (themed (palettePurple).withAlpha ((juce::uint8) 0x85));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 7.0f, 1.2f);
    g.setColour (themed (paletteTeal).withAlpha ((juce::uint8) 0x14));
    g.drawRoundedRectangle (x + 2.0f, y + 2.0f, w - 4.0f, h - 4.0f, 6.0f, 1.0f);

    // The title bar is 29 pixels high, or the panel's height less a pixel at top and bottom if
    // that is smaller: a panel of 20 gets 18, one of 1 gets 0.
    const auto th = juce::jmax (0, bounds.getHeight() < 31 ? bounds.getHeight() - 2 : 29);
    g.setGradientFill (juce::ColourGradient (themed (palettePurple).withAlpha ((juce::uint8) 0x6B), x + 1.0f, y + 1.0f,
                                             themed (paletteNavy), x + 1.0f, y + 1.0f + static_cast<float> (th), false));
    g.fillRect (x + 1.0f, y + 1.0f, juce::jmax (0.0f, w - 2.0f), static_cast<float> (th));

    g.setColour (themed (paletteWhite).withAlpha ((juce::uint8) 0xDB));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (title, juce::Rectangle<int> (bounds.getX() + 13, bounds.getY() + 1, juce::jmax (0, bounds.getWidth() - 26), th),
                juce::Justification::centredLeft, true);

    g.setColour (themed (paletteMagenta));
    // An accent 24 pixels wide that ends 15 pixels before the panel's right edge, halfway down the
    // title bar.
    g.fillRect (bounds.getRight() - 39, bounds.getY() + th / 2, 24, 2);
}

void drawCornerMark (juce::Graphics& g, juce::Point<float> p, int theme)
{
    const Themed themed { theme };
    g.setColour (themed (paletteInk).withAlpha ((juce::uint8) 0x73));
    // The dark disc is one pixel larger all round than the coloured one and sits a pixel lower,
    // which leaves a small shadow. It reaches 6 pixels below p; a larger mark would need larger
    // corner boxes in monitorClearOfStripAndCorners.
    g.fillEllipse (p.x - 5.0f, p.y - 4.0f, 10.0f, 10.0f);
    g.setGradientFill (
            juce::ColourGradient (themed (paletteTeal), p.x - 3.0f, p.y - 3.0f, themed (palettePurple), p.x + 4.0f, p.y + 4.0f, false));
    g.fillEllipse (p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);
    g.setColour (themed (paletteInk).withAlpha ((juce::uint8) 0xA6));
    g.drawLine (p.x - 2.5f, p.y + 1.5f, p.x + 2.5f, p.y - 1.5f, 1.0f);
}
} // namespace editor_paint
