/*
 * Renders the editor offscreen and runs social exports to check that a theme changes the editor's
 * colours and nothing in the exported files. The first test records where the start look paints
 * one purple, switches themes through the selector's box and reads the same positions again, then
 * returns to theme 0 and compares whole images. The second freezes one take, exports it under each
 * theme and compares the bytes with those from theme 0, which therefore has to run first.
 */
#include "editor/look/AppearanceSelector.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/creator/social/SocialTestSupport.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vortisane::testing;

namespace
{
juce::Image snapshot (juce::Component& editor)
{
    // Scale 1.0 gives one image pixel per component unit, so a position found in one snapshot
    // means the same place in the next.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

juce::uint32 rgbAt (const juce::Image& image, int x, int y)
{
    // The mask drops alpha, so colours compare as plain 0xRRGGBB values.
    return image.getPixelAt (x, y).getARGB() & 0xFFFFFFu;
}

// Pixels painted solidly in one colour: the pixel and its eight neighbours all hold it, so edges
// blended with their surroundings are left out.
std::vector<juce::Point<int>> solidPixels (const juce::Image& image, juce::uint32 rgb)
{
    std::vector<juce::Point<int>> found;

    // The outermost rows and columns are skipped because their pixels lack some of the eight
    // neighbours; an image under 3 x 3 yields an empty list.
    for (int y = 1; y < image.getHeight() - 1; ++y)
        for (int x = 1; x < image.getWidth() - 1; ++x)
        {
            auto solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1 && solid; ++dx)
                    solid = rgbAt (image, x + dx, y + dy) == rgb;
            if (solid)
                found.push_back ({ x, y });
        }

    return found;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // Equal bounds come first, so the loop below never reads outside the second image.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// A failed ASSERT leaves only this helper, which must return void for it; the calling test carries
// on.
void keepThat (VortisaneAudioProcessor& processor)
{
    juce::String error;
    ASSERT_TRUE (freezeKeepThatWindow (processor, error)) << error;
}
} // namespace

TEST (EditorThemes, ThemesRecolourTheEditorAndTheOriginalComesBackExactly)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& selector = access.appearanceSelector();
    ASSERT_EQ (selector.getCurrentTheme(), 0);

    const auto original = snapshot (window.editor());
    const auto purple = solidPixels (original, 0x5D138D);
    ASSERT_FALSE (purple.empty()) << "the Studio surface paints palette purple somewhere";
    window.screenshot ("theme-original");

    struct Case
    {
        int theme;
        const char* name;
        juce::uint32 purpleBecomes;
    };

    const Case cases[] = { { 1, "graphite", 0x3B5964 }, { 2, "copper", 0x795138 } };

    for (const auto& c : cases)
    {
        // As the user picks it: through the box, which also saves the choice.
        selector.getThemeBox().setSelectedId (c.theme + 1, juce::sendNotificationSync);
        // Box ids are the theme plus one, because a ComboBox keeps id 0 for no selection: theme 2
        // is chosen with id 3 and stored as 2.
        EXPECT_EQ (window.editor().getProperties()["zemk.interfaceTheme"], juce::var (c.theme));
        window.screenshot (juce::String ("theme-") + c.name);

        const auto themed = snapshot (window.editor());
        size_t mapped = 0;
        for (const auto& p : purple)
            mapped += rgbAt (themed, p.x, p.y) == c.purpleBecomes ? 1u : 0u;
        // Each recorded position has to turn into the mapped colour; a single one left purple
        // makes the counts differ.
        EXPECT_EQ (mapped, purple.size()) << c.name;
    }

    selector.getThemeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (sameImage (snapshot (window.editor()), original));
}

TEST (EditorThemes, CoverAndTeaserAreTheSameInEveryTheme)
{
    auto processor = makePreparedProcessor (false);
    processor->allocateKeepThatHistory();
    keepThat (*processor);
    EditorWindow window (*processor);
    auto access = window.access();
    const ScopedPath noFfmpeg (fixtureFolder().getFullPathName());

    juce::MemoryBlock firstCover, firstTeaser;

    for (const auto theme : { 0, 1, 2 })
    {
        SCOPED_TRACE (theme);
        access.appearanceSelector().applyTheme (theme, false);
        const auto folder = fixtureFolder().getChildFile ("theme-" + juce::String (theme));
        access.startSocialExportJob (folder);
        ASSERT_TRUE (access.exportRunning()) << access.statusMessage();

        // Waits at least 60 seconds (6000 x 10 ms) before giving up; a job still running then
        // fails the state check below.
        for (int i = 0; i < 6000 && ! vortisane::CreatorExportJob::isFinalState (access.exportProgress().state); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        ASSERT_EQ (access.exportProgress().state, vortisane::CreatorExportJob::stateCompleted) << access.exportProgress().message;
        access.adoptExportJob (nullptr);

        juce::MemoryBlock cover, teaser;
        ASSERT_TRUE (folder.getChildFile ("vortisane-cover.png").loadFileAsData (cover));
        ASSERT_TRUE (folder.getChildFile ("vortisane-teaser.wav").loadFileAsData (teaser));
        EXPECT_GT (cover.getSize(), 1000u);

        // Theme 0 leads the list, so the reference blocks are filled before themes 1 and 2 compare
        // against them.
        if (theme == 0)
        {
            firstCover = cover;
            firstTeaser = teaser;
        }
        else
        {
            EXPECT_TRUE (cover == firstCover);
            EXPECT_TRUE (teaser == firstTeaser);
        }
    }
}
