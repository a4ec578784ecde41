/*
 * Checks the numbers behind the social cover and then the drawn picture itself. The first tests
 * feed plain values to the visual drive mapping and to the cover level. The later ones render
 * covers from a generated tone and read single pixels, sampled areas or whole bitmaps back. The
 * last two deal with the typeface in the options: a separate one must give the same picture, and
 * drawing with it must work on a second thread while this one lays out text.
 */
#include "creator/social/SocialCover.h"
#include "tests/creator/social/SocialTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace vortisane;

namespace
{
struct DriveCase
{
    // One value for each group of inputs: controls fills the first 23, mix goes to its own index,
    // and activity fills the range from firstActivityIndex to the end.
    float controls, mix, activity;
    VisualDrive expected;
};

TEST (VisualDrive, WeighsControlsAndActivityByTheMix)
{
    const DriveCase cases[] {
        { 1.0f, 0.0f, 1.0f, { 0, 0, 0, 0, 0 } }, // dry: nothing moves
        { 1.0f, 1.0f, 1.0f, { 1, 1, 1, 1, 1 } }, // everything at full: clamped to 1
        { 0.5f, 1.0f, 0.0f, { 1, 0.59f, 0.53f, 0.62f, 0.625f } },
        { 0.0f, 0.5f, 0.0f, { 0.5f, 0.09f, 0.05f, 0.05f, 0.04f } },
    };

    for (const auto& c : cases)
    {
        ScopeVisualInputs v;

        for (int i = 0; i < 23; ++i)
            v[i] = c.controls;

        // Written after the fill, so that the mix of the case wins over the general control value.
        v[ScopeVisualInputs::mixIndex] = c.mix;

        for (int i = ScopeVisualInputs::firstActivityIndex; i < ScopeVisualInputs::numValues; ++i)
            v[i] = c.activity;

        const auto drive = mapAnalysisToVisualDrive (v);
        EXPECT_NEAR (drive.wet, c.expected.wet, 1e-5f);
        EXPECT_NEAR (drive.energy, c.expected.energy, 1e-5f);
        EXPECT_NEAR (drive.motion, c.expected.motion, 1e-5f);
        EXPECT_NEAR (drive.heat, c.expected.heat, 1e-5f);
        EXPECT_NEAR (drive.damage, c.expected.damage, 1e-5f);
    }
}

TEST (SocialCoverLevel, FollowsOnlyTheFirstFiftyMilliseconds)
{
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    EXPECT_EQ (socialCoverLevel (audio, 48000.0), 0.0f);

    // The window is 48000 x 0.05 = 2400 samples, so 2399 is its last index. The peak sits in the
    // second channel alone, which shows that channel is read too, and 0.3 x 1.7 gives 0.51.
    audio.setSample (1, 2399, 0.3f); // inside the first 2400 samples
    EXPECT_NEAR (socialCoverLevel (audio, 48000.0), 0.51f, 1e-6f);

    // The sample is negative, so the level must come from its magnitude; 1.02 is then limited to
    // 1.
    audio.setSample (0, 100, -0.6f); // 0.6 x 1.7 saturates
    EXPECT_EQ (socialCoverLevel (audio, 48000.0), 1.0f);

    juce::AudioBuffer<float> late (1, 48000);
    late.clear();
    late.setSample (0, 2400, 1.0f); // just after the window
    EXPECT_EQ (socialCoverLevel (late, 48000.0), 0.0f);
    // A buffer without channels or samples gives level 0.
    EXPECT_EQ (socialCoverLevel (juce::AudioBuffer<float>(), 48000.0), 0.0f);
}

// Compares red, green and blue separately and ignores alpha. The components are widened to int
// before the subtraction, so a negative difference is possible and abs is needed.
bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

TEST (SocialCover, SizeGradientAccentBarAndTitleTextPerAspect)
{
    const auto audio = vortisane::testing::makeTone (2, 48000, 48000.0);

    struct Case
    {
        // barX and barY name one pixel on the accent bar. barX is the middle of the picture, 1080
        // / 2 = 540 or 1920 / 2 = 960.
        int aspect, background, width, height, barX, barY;
    };

    const Case cases[] { { 0, 0, 1080, 1920, 540, 1768 }, { 1, 1, 1080, 1080, 540, 995 }, { 2, 2, 1920, 1080, 960, 995 } };

    for (const auto& c : cases)
    {
        SocialExportOptions options;
        options.aspect = c.aspect;
        options.background = c.background;
        options.title = "WWWWWWWW";

        const auto image = renderSocialCover (audio, 48000.0, ScopeVisualInputs(), options);
        ASSERT_EQ (image.getWidth(), c.width);
        ASSERT_EQ (image.getHeight(), c.height);

        // The bar is a flat colour and must match exactly, while the gradient's corner pixel may
        // be off by 3 in each component.
        EXPECT_EQ (image.getPixelAt (c.barX, c.barY).getARGB(), 0xFFFF23C5u) << c.aspect;
        EXPECT_TRUE (isNear (image.getPixelAt (0, 0), juce::Colour (0xFF040519), 3)) << c.aspect;

        // The title box holds light text pixels (the text is near #F4EBFF; the background is dark).
        const int top = juce::roundToInt (0.055 * c.height), boxHeight = juce::roundToInt (0.1 * c.height);
        // Counts bright samples on every second column and row, so one sample stands for about
        // four pixels. For a height of 1920 the box starts at row 106 and is 192 rows high.
        int light = 0;

        for (int y = top; y < top + boxHeight; y += 2)
            for (int x = 0; x < c.width; x += 2)
                light += image.getPixelAt (x, y).getBrightness() > 0.85f ? 1 : 0;

        EXPECT_GT (light, 200) << "no title text drawn; is a sans-serif font installed?";
    }
}

TEST (SocialCover, BackgroundStylesDrawDifferentPictures)
{
    const auto audio = vortisane::testing::makeTone (1, 48000, 48000.0);
    SocialExportOptions options;
    juce::Colour centre[3];

    for (int background = 0; background < 3; ++background)
    {
        options.background = background;
        // Left of centre at the ring's radius, on a spectral bar's body and on a bloom curve's path.
        const auto image = renderSocialCover (audio, 48000.0, ScopeVisualInputs(), options);
        // The default cover is 1080 x 1920, so this pixel lies 280 left of the centre at half
        // height.
        centre[background] = image.getPixelAt (540 - 280, 960);
    }

    EXPECT_NE (centre[0].getARGB(), centre[1].getARGB());
    EXPECT_NE (centre[1].getARGB(), centre[2].getARGB());
}

// Bounds are compared first, because the row loop reads both images with the size of the first.
// Rows are compared one by one, since a line in memory may be longer than width times pixelStride
// and the padding must not count.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return true;
}

TEST (SocialCover, ATypefaceOfItsOwnDrawsTheSamePictureAsTheSharedOne)
{
    const auto audio = vortisane::testing::makeTone (1, 48000, 48000.0);
    SocialExportOptions options;
    options.title = "Night Shift";
    options.creator = "DJ Example";

    // Rendered before the options receive a typeface, so this is the reference picture.
    const auto shared = renderSocialCover (audio, 48000.0, ScopeVisualInputs(), options);
    options.coverTypeface = makeCoverTypeface();
    ASSERT_NE (options.coverTypeface, nullptr);

    // Not the typeface JUCE hands every bold sans-serif font of the editor.
    const juce::Font editorFont (juce::Font::getDefaultSansSerifFontName(), "Bold", 12.0f);
    EXPECT_NE (options.coverTypeface.get(), editorFont.getTypefacePtr().get());
    EXPECT_TRUE (samePixels (renderSocialCover (audio, 48000.0, ScopeVisualInputs(), options), shared));
}

// The cover drawn on an export thread while the message thread lays out bold text with the editor's
// typeface, each loading glyphs it has not drawn before. (A ThreadSanitizer build reports the glyph
// tables written under the other thread's feet when the cover shares the editor's typeface.)
TEST (SocialCover, DrawnOnAnExportThreadWhileTheEditorLaysOutText)
{
    const auto audio = vortisane::testing::makeTone (1, 48000, 48000.0);
    SocialExportOptions options;
    options.coverTypeface = makeCoverTypeface();
    juce::String title;

    // The title takes the 128 characters from 0x100 to 0x17F, which gives the export thread many
    // glyphs to load.
    for (juce::juce_wchar c = 0x100; c < 0x180; ++c)
        title << juce::String::charToString (c);

    options.title = title;
    std::atomic<bool> drawn { false };
    juce::Image cover;

    std::thread exportThread ([&]
    {
        cover = renderSocialCover (audio, 48000.0, ScopeVisualInputs(), options);
        drawn = true;
    });

    const juce::Font editorFont (juce::Font::getDefaultSansSerifFontName(), "Bold", 14.0f);
    int laidOut = 0;

    // Runs until the cover is drawn and at least 64 lines were laid out, so there is work on this
    // side even if the export ends early. Each pass adds a character outside the title's range.
    for (juce::juce_wchar c = 0x180; ! drawn || laidOut < 64; ++c)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (editorFont, title + juce::String::charToString (c), 0.0f, 0.0f);
        laidOut += glyphs.getNumGlyphs() > 0 ? 1 : 0;

        // The loop's increment follows, so 0x17F restarts the range at 0x180.
        if (c >= 0x2FF)
            c = 0x17F;
    }

    // The join must come before cover is read, as the export thread assigns it, and before
    // exportThread goes out of scope, since destroying a joinable std::thread ends the program.
    exportThread.join();
    EXPECT_EQ (cover.getWidth(), 1080);
    EXPECT_GE (laidOut, 64);
}
} // namespace
