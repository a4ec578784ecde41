/*
 * Compares two renderings of the same drawing pixel by pixel, one through juce::Graphics as the
 * reference and one through the editor's own fill helpers. Both start from the same background,
 * made by painted() for a Target that sets the image format, origin and clip. Most comparisons are
 * paired with a check that the reference changed enough pixels, as two empty pictures would also
 * match. Objects that keep data between fills live outside the paint loops, so later paints
 * exercise what earlier ones left behind.
 */
#include "editor/paint/RadialGradientIndex.h"
#include "editor/paint/ShapeFiller.h"
#include "editor/paint/SoftwareRendererState.h"
#include "editor/paint/SteadyOutlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The monitor's per-tick fills keep what JUCE works out for a fill (edge tables, a gradient's entries)
// or make it over a shape's own bounds; each must give exactly the pixels of filling through
// juce::Graphics, on either image format, under a plain or a shaped clip, with the origin a window's
// repaint has, and again after what it kept no longer fits.
namespace
{
// One way of setting up the image and context that a drawing is tested in.
struct Target
{
    juce::Image::PixelFormat format;
    juce::Point<int> origin; // where the image's top left lies in the painter's coordinates
    bool roundClip;          // the clip cut down to a disc, as a small monitor face is
};

// With origin (130, 70) the 240 x 200 image shows painter coordinates from (130, 70) to (370,
// 270), so tests add the origin to the shapes they place. Mistaking painter coordinates for pixels
// goes unnoticed at (0, 0) but not here.
const Target targets[] = {
    { juce::Image::ARGB, { 0, 0 }, false },  { juce::Image::RGB, { 0, 0 }, false },   { juce::Image::ARGB, { 130, 70 }, false },
    { juce::Image::RGB, { 130, 70 }, true }, { juce::Image::ARGB, { 37, 11 }, true },
};

juce::String nameOf (const Target& t)
{
    // Goes into failure messages, to tell which target a mismatch belongs to.
    return juce::String (t.format == juce::Image::RGB ? "RGB" : "ARGB") + " at " + t.origin.toString() + (t.roundClip ? " round clip" : "");
}

// An image whose pixels all differ from their neighbours, so that any blend off by one shows.
juce::Image background (juce::Image::PixelFormat format)
{
    juce::Image image (format, 240, 200, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // The fixed seed makes every call return the same pixels for a format. Comparing two
    // separately painted images, and changedPixels() too, depends on that.
    juce::uint32 seed = 12345;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on
            // every platform.
            seed = seed * 1664525u + 1013904223u;
            // Forcing alpha to 255 keeps the colours exact in both formats: RGB stores no alpha,
            // and ARGB stores premultiplied channels, which would round under a lower alpha.
            data.setPixelColour (x, y, juce::Colour (seed | 0xff000000u));
        }

    return image;
}

// Paints into a copy of the background as a window's repaint does (origin, one clip rectangle) and
// returns it.
juce::Image painted (const Target& t, const std::function<void (juce::Graphics&)>& paint)
{
    auto image = background (t.format).createCopy();
    const juce::Rectangle<int> area (t.origin.x, t.origin.y, image.getWidth(), image.getHeight());
    // The origin is negated so that painter point (130, 70) lands on pixel (0, 0). The clip list
    // is in image pixels, hence the area moved back to zero.
    juce::LowLevelGraphicsSoftwareRenderer context (image, -area.getPosition(), juce::RectangleList<int> (area.withZeroOrigin()));
    juce::Graphics g (context);

    if (t.roundClip)
    {
        juce::Path disc;
        // Given in painter coordinates, since g already applies the origin. Of the 240 x 200 image
        // an ellipse of 180 x 160 remains, leaving the corners and a border untouched.
        disc.addEllipse (area.toFloat().reduced (30.0f, 20.0f));
        g.reduceClipRegion (disc);
    }

    paint (g);
    return image;
}

// Counts pixels that differ in any channel, with no tolerance. The loops run over the size of a,
// so b must be at least as large; the images compared here are all 240 x 200.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += da.getPixelColour (x, y) != db.getPixelColour (x, y) ? 1 : 0;

    return differing;
}

// Tells how much a drawing really did, by comparing it with a fresh background of the same format.
// Tests use it to make sure that a match is not just two pictures with nothing drawn.
int changedPixels (const Target& t, const juce::Image& image)
{
    return differingPixels (background (t.format), image);
}
} // namespace

TEST (PaintFill, OutlineHelpersAreTheShapesGraphicsDraws)
{
    // The ARGB target at (130, 70) with a plain clip; the shapes below lie wholly inside its
    // visible area.
    const Target t = targets[2];
    const auto scale = 1.0f;

    // A circle and an ellipse with unequal axes, both at fractional positions or sizes that test
    // the antialiased edges or the curve itself.
    for (const auto& area :
         { juce::Rectangle<float> (140.5f, 90.25f, 120.0f, 120.0f), juce::Rectangle<float> (150.0f, 80.0f, 90.0f, 60.0f) })
    {
        for (const auto thickness : { 0.75f, 1.1f, 3.0f })
        {
            const auto drawn = painted (t,
                                        [&] (juce::Graphics& g)
                                        {
                                            g.setColour (juce::Colours::orange.withAlpha (0.6f));
                                            g.drawEllipse (area, thickness);
                                        });
            // The colour is half-transparent, so an outline covering a pixel twice, or by a
            // slightly different amount, changes the blend and is counted.
            const auto filled = painted (t,
                                         [&] (juce::Graphics& g)
                                         {
                                             g.setColour (juce::Colours::orange.withAlpha (0.6f));
                                             g.fillPath (ShapeFiller::ellipseOutline (area, thickness, scale));
                                         });
            EXPECT_GT (changedPixels (t, drawn), 100);
            EXPECT_EQ (differingPixels (drawn, filled), 0) << area.toString() << " " << thickness;
        }
    }

    const juce::Line<float> line (200.3f, 120.7f, 300.1f, 230.9f);
    const auto drawn = painted (t,
                                [&] (juce::Graphics& g)
                                {
                                    g.setColour (juce::Colours::teal);
                                    g.drawLine (line, 0.45f);
                                });
    const auto filled = painted (t,
                                 [&] (juce::Graphics& g)
                                 {
                                     g.setColour (juce::Colours::teal);
                                     g.fillPath (ShapeFiller::lineOutline (line, 0.45f));
                                 });
    EXPECT_GT (changedPixels (t, drawn), 50);
    EXPECT_EQ (differingPixels (drawn, filled), 0);
}

TEST (PaintFill, KeptOutlinesFillAsTheirPathsDo)
{
    for (const auto& t : targets)
    {
        // Rings and spokes around the middle of the image, some reaching past its edges.
        const juce::Point<float> centre (t.origin.toFloat() + juce::Point<float> (120.3f, 99.6f));
        // Indexes 0 to 3 are circles with diameters 40, 85, 130 and 175; from 4 on they are spokes
        // 0.7 radians apart. A spoke is 170 long, more than the roughly 156 from the centre to a
        // corner, so it is always cut by the image's edge. The same index must always give the
        // same path, because the reference fills pathOf (i) while the kept version fills outline
        // i.
        const auto pathOf = [centre] (int i)
        {
            if (i < 4)
                return ShapeFiller::ellipseOutline (
                        juce::Rectangle<float> (0, 0, 40.0f + 45.0f * (float) i, 40.0f + 45.0f * (float) i).withCentre (centre),
                        i == 2 ? 1.1f : 0.75f, 1.0f);

            const auto angle = (float) i * 0.7f;
            return ShapeFiller::lineOutline ({ centre, centre.getPointOnCircumference (170.0f, angle) }, i % 2 == 0 ? 0.75f : 0.45f);
        };
        constexpr int count = 10;
        // Only the colour depends on the paint number, so tables made in the first paint still fit
        // the later ones. Alpha runs from 0.05 for outline 0 to 0.86 for outline 9 in the first
        // paint and rises by 0.09 with each paint.
        const auto colourOf = [] (int i, int paint)
        { return juce::Colour::fromHSV ((float) i / 10.0f, 0.7f, 0.9f, 0.05f + 0.09f * (float) (i + paint)); };

        // Made once per target and used for all the paints below, including those with another
        // clip and other outlines; a new object per paint would never have to reuse or drop a
        // table.
        SteadyOutlines outlines;

        // Three paints with other colours each: the first makes the tables, the next ones fill from them.
        for (int paint = 0; paint < 3; ++paint)
        {
            const auto expected = painted (t,
                                           [&] (juce::Graphics& g)
                                           {
                                               for (int i = 0; i < count; ++i)
                                               {
                                                   g.setColour (colourOf (i, paint));
                                                   g.fillPath (pathOf (i));
                                               }
                                           });
            const auto kept = painted (t,
                                       [&] (juce::Graphics& g)
                                       {
                                           // Comes before the fills, which refer to outlines by
                                           // index alone. It gets the same arguments in all three
                                           // paints, and it is not handed the context, so the
                                           // current clip can only be learned in fill().
                                           outlines.prepare ({ centre.x, centre.y, 1.0f, 1.0f }, 1, count, pathOf);

                                           for (int i = 0; i < count; ++i)
                                           {
                                               g.setColour (colourOf (i, paint));
                                               outlines.fill (g, i);
                                           }
                                       });
            // Rules out a match between two nearly empty pictures, for instance if the clip had
            // removed the rings and spokes.
            EXPECT_GT (changedPixels (t, expected), 1000) << nameOf (t);
            EXPECT_EQ (differingPixels (expected, kept), 0) << nameOf (t) << ", paint " << paint;
        }

        // The same outlines under another clip (the tables must be made again), then other outlines
        // for another area.
        const Target clipped { t.format, t.origin, ! t.roundClip };
        // Turning the flag round takes the first three targets from a rectangle to a disc and the
        // last two from a disc to a rectangle. Tables kept from before would paint outside the
        // disc in the first case and leave parts of the outlines missing in the second.
        const auto expected = painted (clipped,
                                       [&] (juce::Graphics& g)
                                       {
                                           for (int i = 0; i < count; ++i)
                                           {
                                               g.setColour (colourOf (i, 0));
                                               g.fillPath (pathOf (i));
                                           }
                                       });
        const auto kept = painted (clipped,
                                   [&] (juce::Graphics& g)
                                   {
                                       // Exactly the arguments of the earlier paints, so nothing
                                       // but the clip tells that the tables no longer fit.
                                       outlines.prepare ({ centre.x, centre.y, 1.0f, 1.0f }, 1, count, pathOf);

                                       for (int i = 0; i < count; ++i)
                                       {
                                           g.setColour (colourOf (i, 0));
                                           outlines.fill (g, i);
                                       }
                                   });
        EXPECT_EQ (differingPixels (expected, kept), 0) << nameOf (t) << ", clip changed";

        // A single line that ignores its index, unlike anything pathOf returns.
        const auto otherPath = [centre] (int) { return ShapeFiller::lineOutline ({ centre, centre.translated (-90.0f, 40.0f) }, 2.0f); };
        const auto expectedOther = painted (t,
                                            [&] (juce::Graphics& g)
                                            {
                                                g.setColour (juce::Colours::white.withAlpha (0.3f));
                                                g.fillPath (otherPath (0));
                                            });
        const auto keptOther = painted (t,
                                        [&] (juce::Graphics& g)
                                        {
                                            // The clip is back to that of the first paints, but
                                            // the third value is now 2 instead of 1 and the count
                                            // 1 instead of 10. Index 0 used to be the smallest
                                            // ring, so a table held on to by mistake would draw
                                            // that ring instead of the line.
                                            outlines.prepare ({ centre.x, centre.y, 2.0f, 1.0f }, 1, 1, otherPath);
                                            g.setColour (juce::Colours::white.withAlpha (0.3f));
                                            outlines.fill (g, 0);
                                        });
        EXPECT_EQ (differingPixels (expectedOther, keptOther), 0) << nameOf (t) << ", other outlines";
    }
}

TEST (PaintFill, IndexedRadialGradientFillsAsGraphicsDoes)
{
    for (const auto& t : targets)
    {
        const juce::Point<float> centre (t.origin.toFloat() + juce::Point<float> (118.7f, 101.2f));
        const auto radius = 92.0f;
        // The area handed to the index, 184 x 184 around the gradient's centre. The discs in the
        // paint loop stay within it, while the wide shape further down does not.
        const auto square = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
        // Shared by all the paints of a target, so that both reuse and rebuilding take place.
        RadialGradientIndex index;

        struct Paint
        {
            // alpha is the gradient's strength at its centre, inset is how far the disc is shrunk
            // within the square, and opacity is set on the context before the gradient.
            float alpha, inset, opacity;
            juce::Colour colour;
            float radius;
        };
        // Colours and insets that move from paint to paint (the index is kept), a half-transparent
        // context, then a gradient of another radius (the index is made again).
        const Paint paints[] = {
            { 0.2f, 6.0f, 1.0f, juce::Colours::hotpink, radius },     { 0.26f, 7.5f, 1.0f, juce::Colours::aqua, radius },
            { 0.05f, 5.2f, 1.0f, juce::Colours::white, radius },      { 0.24f, 6.1f, 0.5f, juce::Colours::purple, radius },
            { 0.9f, 0.0f, 1.0f, juce::Colours::gold, radius * 0.8f },
        };

        for (const auto& p : paints)
        {
            // Sets up fill and shape for both renderings, so that they can differ only in the call
            // that fills.
            const auto prepare = [&] (juce::Graphics& g, juce::Path& disc)
            {
                g.setOpacity (p.opacity);
                // A radial gradient that keeps its colour and fades to zero alpha at distance
                // p.radius. In the last paint that is 92 * 0.8 = 73.6 while the disc still reaches
                // 92, so its outer ring lies beyond the gradient's end.
                g.setGradientFill (juce::ColourGradient (p.colour.withAlpha (p.alpha), centre.x, centre.y, p.colour.withAlpha (0.0f),
                                                         centre.x + p.radius, centre.y, true));
                disc.addEllipse (square.reduced (p.inset));
            };
            const auto expected = painted (t,
                                           [&] (juce::Graphics& g)
                                           {
                                               juce::Path disc;
                                               prepare (g, disc);
                                               g.fillPath (disc);
                                           });
            const auto indexed = painted (t,
                                          [&] (juce::Graphics& g)
                                          {
                                              juce::Path disc;
                                              prepare (g, disc);
                                              // The square stays the same even though the disc's
                                              // size varies with the inset, so the area alone
                                              // gives no reason to make the index again.
                                              index.fillPath (g, disc, square);
                                          });
            EXPECT_GT (changedPixels (t, expected), 1000) << nameOf (t);
            EXPECT_EQ (differingPixels (expected, indexed), 0) << nameOf (t) << ", alpha " << p.alpha << " radius " << p.radius;
        }

        // A shape reaching outside the indexed area, and a solid fill, are left to JUCE.
        for (const auto solid : { false, true })
        {
            // Draws the same wide disc either way; viaIndex only chooses who fills it. The index
            // has just served the smaller gradient, so what it holds fits neither of these fills.
            const auto fill = [&] (juce::Graphics& g, bool viaIndex)
            {
                if (solid)
                    g.setColour (juce::Colours::green.withAlpha (0.4f));
                else
                    g.setGradientFill (juce::ColourGradient (juce::Colours::red, centre.x, centre.y, juce::Colours::transparentBlack,
                                                             centre.x + radius, centre.y, true));

                juce::Path wide;
                // Expanded by 20 on each side, the disc is 224 across against the square's 184, so
                // part of it has no entry in an index made over the square.
                wide.addEllipse (square.expanded (20.0f));
                viaIndex ? index.fillPath (g, wide, square) : g.fillPath (wide);
            };
            const auto expected = painted (t, [&] (juce::Graphics& g) { fill (g, false); });
            const auto indexed = painted (t, [&] (juce::Graphics& g) { fill (g, true); });
            EXPECT_EQ (differingPixels (expected, indexed), 0) << nameOf (t) << (solid ? ", solid" : ", outside the area");
        }
    }
}

TEST (PaintFill, ShapesFilledWithinTheirBoundsAsGraphicsFillsThem)
{
    for (const auto& t : targets)
    {
        const juce::Point<float> centre (t.origin.toFloat() + juce::Point<float> (120.0f, 100.0f));
        juce::Path shape;

        for (int k = 0; k < 80; ++k)
        {
            // Dividing by 79 makes the last of the 80 points fall on the first, at a full turn.
            // The radius swings seven times between 45 and 95.
            const auto v = juce::MathConstants<float>::twoPi * (float) k / 79.0f;
            const auto point = centre.getPointOnCircumference (70.0f + 25.0f * std::sin (7.0f * v), v);
            // Starting again at point 40 leaves two open lines with a gap between points 39 and
            // 40, so the stroke has four ends and bounds that must cover both parts.
            k == 0 || k == 40 ? shape.startNewSubPath (point) : shape.lineTo (point);
        }

        juce::Path arc;
        // Radius 86 lies between the round clip's half-height of 80 and half-width of 90, so the
        // arc is outside the disc near the top and inside it at the side.
        arc.addCentredArc (centre.x, centre.y, 86.0f, 86.0f, 0.0f, -0.6f, 2.4f, true);

        // Strokes turned about the centre, an arc across the round clip's edge, a line, a tiny dot and a
        // dot wholly outside the image.
        const std::function<void (juce::Graphics&, bool)> draws[] = {
            [&] (juce::Graphics& g, bool within)
            {
                // The angle also shifts the alpha, to 0.32, 0.35 and 0.371. The overlapping
                // translucent strokes make each one's coverage count in the final blend.
                for (const auto angle : { -0.03f, 0.0f, 0.021f })
                {
                    g.setColour (juce::Colours::cyan.withAlpha (0.35f + angle));
                    // The rotation is passed along with the stroke, so bounds taken from the
                    // unrotated shape would cut off some of its edge.
                    ShapeFiller (g, within).strokePath (
                            shape, juce::PathStrokeType (5.3f, juce::PathStrokeType::curved, juce::PathStrokeType::butt),
                            juce::AffineTransform::rotation (angle, centre.x, centre.y));
                }
            },
            [&] (juce::Graphics& g, bool within)
            {
                g.setColour (juce::Colours::magenta.withAlpha (0.5f));
                ShapeFiller (g, within).strokePath (
                        arc, juce::PathStrokeType (2.1f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            },
            [&] (juce::Graphics& g, bool within)
            {
                g.setColour (juce::Colours::white.withAlpha (0.2f));
                ShapeFiller (g, within).drawLine ({ centre, centre.translated (81.3f, -57.9f) }, 1.8f);
            },
            [&] (juce::Graphics& g, bool within)
            {
                g.setColour (juce::Colours::yellow);
                ShapeFiller (g, within).fillEllipse (juce::Rectangle<float> (2.2f, 2.2f).withCentre (centre.translated (0.3f, 0.7f)));
                // Moved 400 to the right of the centre of a 240-wide image, so its bounds and the
                // clip have nothing in common and the fill must leave the image alone.
                ShapeFiller (g, within).fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre.translated (400.0f, 0.0f)));
            },
        };

        for (size_t i = 0; i < std::size (draws); ++i)
        {
            // The drawing is identical in both calls; only the flag given to ShapeFiller differs,
            // and false gives the reference.
            const auto expected = painted (t, [&] (juce::Graphics& g) { draws[i](g, false); });
            const auto within = painted (t, [&] (juce::Graphics& g) { draws[i](g, true); });
            // Only asks for more than zero, because the dot of 2.2 across touches just a few
            // pixels.
            EXPECT_GT (changedPixels (t, expected), 0) << nameOf (t) << ", draw " << i;
            EXPECT_EQ (differingPixels (expected, within), 0) << nameOf (t) << ", draw " << i;
        }
    }
}

// A context that is not JUCE's software renderer has no state to reach; every fill then goes through
// its Graphics.
TEST (PaintFill, OnlyASoftwareRendererIsReached)
{
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    EXPECT_NE (softwareRendererState (g), nullptr);

    juce::MemoryOutputStream out;
    juce::LowLevelGraphicsPostScriptRenderer postScript (out, "test", 20, 20);
    juce::Graphics ps (postScript);
    EXPECT_EQ (softwareRendererState (ps), nullptr);

    // Fills through it still draw (into the PostScript text).
    const auto before = out.getDataSize();
    // The PostScript renderer writes a header as soon as it is constructed, so the output is
    // compared with its size before the fill and not with zero.
    ps.setColour (juce::Colours::red);
    ShapeFiller (ps, true).fillEllipse ({ 2.0f, 2.0f, 10.0f, 10.0f });
    EXPECT_GT (out.getDataSize(), before);
}
