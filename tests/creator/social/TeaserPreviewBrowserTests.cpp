/*
 * Exports a social package whose title and creator hold markup and shell text, then opens its
 * preview page in a real headless browser. One run puts the page's DOM and console output into a
 * single log, another writes a screenshot whose pixels are counted. A page that throws on purpose
 * runs first, because a log without errors proves nothing unless the check can see one.
 */
#include "creator/social/SocialPackage.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/social/SocialTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

using namespace vortisane;
using vortisane::testing::ScopedPath;
using vortisane::testing::ScratchFolder;

namespace
{
const juce::File chromiumProgram ("/usr/bin/chromium");

// Debian's chromium, headless and cut off from every network: any name it tries to resolve fails.
juce::String runChromium (const ScratchFolder& scratch, const juce::File& page, const juce::StringArray& extra)
{
    // The console messages go to stderr and the DOM dump to stdout; ChildProcess captures both by
    // default.
    juce::StringArray args { chromiumProgram.getFullPathName(),
                             "--headless",
                             "--no-sandbox",
                             "--disable-gpu",
                             "--no-first-run",
                             "--mute-audio",
                             "--user-data-dir=" + scratch.child ("profile").getFullPathName(),
                             "--host-resolver-rules=MAP * ~NOTFOUND",
                             "--enable-logging=stderr",
                             "--v=0",
                             "--virtual-time-budget=2000" };
    args.addArray (extra);
    args.add (juce::URL (page).toString (false));

    juce::ChildProcess chromium;

    // An empty log reads as "no error" in consoleReportedAnError, so a browser that never starts
    // is caught by the control page, not here.
    if (! chromium.start (args))
        return {};

    // Reads to the end of the output before waiting: a child blocked on a full pipe would not
    // exit.
    auto output = chromium.readAllProcessOutput();
    chromium.waitForProcessToFinish (30000);
    return output;
}

// Chromium marks console messages with CONSOLE whatever their level, so a plain console.log in the
// page fails the test too.
bool consoleReportedAnError (const juce::String& log)
{
    return log.contains ("Uncaught") || log.contains (":CONSOLE");
}

TEST (TeaserPreviewBrowser, PageRunsOfflineShowsUserTextAsTextAndDrawsTheCanvas)
{
    if (! chromiumProgram.existsAsFile())
        GTEST_SKIP() << "chromium is not installed (apt-get install chromium)";

    ScratchFolder scratch;
    const auto package = scratch.child ("package");

    {
        // With PATH at an empty folder, looking up ffmpeg by name finds nothing. PATH is restored
        // when this block ends.
        ScratchFolder emptyBin;
        const ScopedPath path (emptyBin.root().getFullPathName());
        SocialExportOptions options;
        options.title = "<script>alert(1)</script>";
        options.creator = "$(rm -rf ~)";
        options.effectedOnly = true;
        const auto result = writeSocialPackage (package, vortisane::testing::makeTone (2, 48000 * 16, 48000.0), 48000.0,
                                                ScopeVisualInputs(), options);
        ASSERT_TRUE (result.succeeded) << result.message;
    }

    // The console check sees a failing script: a page that throws is caught by it.
    const auto control = scratch.child ("control.html");
    control.replaceWithText ("<!doctype html><script>throw new Error('vortisane-control')</script>");
    ASSERT_TRUE (consoleReportedAnError (runChromium (scratch, control, { "--dump-dom" })));

    const auto log = runChromium (scratch, package.getChildFile ("preview.html"), { "--dump-dom" });
    EXPECT_FALSE (consoleReportedAnError (log)) << log;
    // The dump escapes angle brackets inside text nodes; a title that had become a real script
    // element would show them unescaped.
    EXPECT_TRUE (log.contains ("<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>")) << log;
    EXPECT_TRUE (log.contains ("<p>$(rm -rf ~)</p>")) << log;
    EXPECT_EQ (log.indexOf ("<script>"), log.lastIndexOf ("<script>")) << log; // no script element from the title

    const auto shot = scratch.child ("shot.png");
    runChromium (scratch, package.getChildFile ("preview.html"),
                 { "--screenshot=" + shot.getFullPathName(), "--window-size=540,960", "--hide-scrollbars" });
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());

    // The rings style strokes a cyan ring round the canvas centre, between the texts at the top and
    // the player at the bottom (which is where nothing else is cyan).
    int cyan = 0;

    // Samples every second pixel: a 540 x 960 picture gives rows 288 to 670, 192 rows of 270
    // samples.
    for (int y = image.getHeight() * 3 / 10; y < image.getHeight() * 7 / 10; y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
        {
            const auto p = image.getPixelAt (x, y);
            cyan += (p.getRed() < 110 && p.getGreen() > 160 && p.getBlue() > 160) ? 1 : 0;
        }

    EXPECT_GT (cyan, 50);
}
} // namespace
