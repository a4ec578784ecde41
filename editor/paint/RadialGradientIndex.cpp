#include "editor/paint/RadialGradientIndex.h"

#include "editor/paint/SoftwareRendererState.h"

#include <array>

namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using Radial = juce::RenderingHelpers::GradientPixelIterators::Radial;

// A colour table whose entry i carries i in its blue channel: JUCE's own radial iterator run over it
// gives the entry it would take for each pixel.
const juce::PixelARGB* entryNumbers() noexcept
{
    static const auto table = []
    {
        std::array<juce::PixelARGB, 256> t {};

        for (size_t i = 0; i < t.size(); ++i)
            t[i] = juce::PixelARGB (0, 0, 0, static_cast<juce::uint8> (i));

        return t;
    }();

    return table.data();
}

// JUCE's gradient filler (EdgeTableFillers::Gradient) with the entry of each pixel read from the
// index: the same blends in the same order. Most of a glow lies over one colour (the face's dark
// disc), so each entry's blend over the first colour a whole pixel meets is worked out once, and a
// whole pixel of that colour takes it from there: a blend's result depends only on the two colours.
template <class PixelType>
class IndexedGradientFill
{
public:
    IndexedGradientFill (const juce::Image::BitmapData& dest, const juce::PixelARGB* colours, int numColours, const std::uint8_t* index,
                         juce::Rectangle<int> indexed) noexcept
        : destData (dest), lookupTable (colours), numEntries (numColours), entries (index), pixels (indexed)
    {
    }

    void setEdgeTableYPos (int y) noexcept
    {
        linePixels = reinterpret_cast<PixelType*> (destData.getLinePointer (y));
        lineEntries = entries + (y - pixels.getY()) * pixels.getWidth() - pixels.getX();
    }

    void handleEdgeTablePixel (int x, int alphaLevel) const noexcept { pixelAt (x)->blend (colourAt (x), (juce::uint32) alphaLevel); }

    void handleEdgeTablePixelFull (int x) noexcept { blendWhole (pixelAt (x), x); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        auto* dest = pixelAt (x);

        if (alphaLevel < 0xff)
        {
            for (int i = 0; i < width; ++i, dest = next (dest))
                dest->blend (colourAt (x + i), (juce::uint32) alphaLevel);
        }
        else
        {
            for (int i = 0; i < width; ++i, dest = next (dest))
                blendWhole (dest, x + i);
        }
    }

    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        auto* dest = pixelAt (x);

        for (int i = 0; i < width; ++i, dest = next (dest))
            blendWhole (dest, x + i);
    }

private:
    const juce::Image::BitmapData& destData;
    const juce::PixelARGB* lookupTable;
    const int numEntries;
    const std::uint8_t* entries;
    juce::Rectangle<int> pixels;
    PixelType* linePixels = nullptr;
    const std::uint8_t* lineEntries = nullptr;

    bool haveUnder = false;
    juce::uint32 under = 0;
    std::array<PixelType, 256> blendedOverUnder {};

    PixelType* pixelAt (int x) const noexcept { return juce::addBytesToPointer (linePixels, x * destData.pixelStride); }
    PixelType* next (PixelType* p) const noexcept { return juce::addBytesToPointer (p, destData.pixelStride); }
    juce::PixelARGB colourAt (int x) const noexcept { return lookupTable[lineEntries[x]]; }

    void blendWhole (PixelType* dest, int x) noexcept
    {
        if (! haveUnder)
        {
            under = dest->getNativeARGB();

            for (int i = 0; i < numEntries; ++i)
            {
                blendedOverUnder[(size_t) i] = *dest;
                blendedOverUnder[(size_t) i].blend (lookupTable[i]);
            }

            haveUnder = true;
        }

        if (dest->getNativeARGB() == under)
            *dest = blendedOverUnder[lineEntries[x]];
        else
            dest->blend (colourAt (x));
    }
};
} // namespace

bool RadialGradientIndex::Key::operator== (const Key& o) const noexcept
{
    return centreX == o.centreX && centreY == o.centreY && maxDistance == o.maxDistance && scale == o.scale && entries == o.entries
            && pixels == o.pixels;
}

void RadialGradientIndex::fillPath (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area)
{
    auto* state = softwareRendererState (g);

    if (state == nullptr || ! state->fillType.isGradient() || ! state->fillType.gradient->isRadial)
    {
        g.fillPath (path);
        return;
    }

    // The renderer's fillPath and fillShape up to its gradient filler.
    auto gradient = *state->fillType.gradient;
    gradient.multiplyOpacity (state->fillType.getOpacity());
    const auto gradientTransform = state->transform.getTransformWith (state->fillType.transform).translated (-0.5f, -0.5f);
    const auto format = state->image.getFormat();

    if (! gradientTransform.isOnlyTranslation() || (format != juce::Image::ARGB && format != juce::Image::RGB))
    {
        g.fillPath (path);
        return;
    }

    const auto placement = placementOf (*state, path);

    if (! placement.has_value())
        return;

    const auto transform = placement->transform;
    State::BaseRegionType::Ptr shape = *new State::EdgeTableRegionType (placement->tableBounds, path, transform);
    shape = state->clip->applyClipTo (shape);

    if (shape == nullptr)
        return;

    gradient.point1.applyTransform (gradientTransform);
    gradient.point2.applyTransform (gradientTransform);

    juce::HeapBlock<juce::PixelARGB> lookupTable;
    const auto numLookupEntries = gradient.createLookupTable (juce::AffineTransform(), lookupTable);
    auto* region = dynamic_cast<State::EdgeTableRegionType*> (shape.get());

    // The iterator the renderer's filler is made with (its table one entry shorter).
    Radial radial (gradient, juce::AffineTransform(), entryNumbers(), numLookupEntries - 1);
    const auto pixels = area.transformedBy (transform).getSmallestIntegerContainer().expanded (1).getIntersection (
            state->image.getBounds());

    // The table's edges lie within the path's bounds, so every pixel the fill touches has an index.
    if (region == nullptr || numLookupEntries > 256
        || ! pixels.contains (path.getBoundsTransformed (transform).getSmallestIntegerContainer()))
    {
        shape->fillAllWithGradient (*state, gradient, juce::AffineTransform(), true);
        return;
    }

    const Key wanted { radial.gx1, radial.gy1, radial.maxDist, radial.invScale, radial.numEntries, pixels };

    if (! (key == wanted))
    {
        entries.assign ((size_t) pixels.getWidth() * (size_t) pixels.getHeight(), 0);
        auto* out = entries.data();

        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        {
            radial.setY (y);

            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                *out++ = radial.getPixel (x).getBlue();
        }

        key = wanted;
    }

    const juce::Image::BitmapData destData (state->image, juce::Image::BitmapData::readWrite);

    if (format == juce::Image::ARGB)
    {
        IndexedGradientFill<juce::PixelARGB> fill (destData, lookupTable, numLookupEntries, entries.data(), pixels);
        region->edgeTable.iterate (fill);
    }
    else
    {
        IndexedGradientFill<juce::PixelRGB> fill (destData, lookupTable, numLookupEntries, entries.data(), pixels);
        region->edgeTable.iterate (fill);
    }
}
