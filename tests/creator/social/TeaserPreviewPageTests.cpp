/*
 * Checks the generated teaser page and its analysis table as text and bytes, without a browser.
 * parseAnalysis cuts the hop, the frame count and the base64 table out of the script, and the
 * analysis tests compare them with values worked out by hand. The page tests look for exact
 * fragments in three styles, then feed random user text through both the page and the result JSON.
 */
#include "creator/social/SocialExportProfile.h"
#include "creator/social/SocialResultMetadata.h"
#include "creator/social/TeaserPreviewPage.h"
#include "tests/creator/social/SocialTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane;

namespace
{
struct AnalysisTable
{
    // Kept as text, so that the comparison covers the printed decimals and not just the value.
    juce::String hop;
    int frames = 0;
    // 96 bytes for each frame: 32 spectrum levels, then 64 waveform values where 128 stands for
    // zero.
    juce::MemoryBlock bytes;
};

// Relies on the literal markers in the script. If one is missing, the JUCE string calls return
// empty text, so the hop is empty or the frame count 0 and the caller's comparison fails.
AnalysisTable parseAnalysis (const juce::String& script)
{
    AnalysisTable table;
    table.hop = script.fromFirstOccurrenceOf ("const analysisHop=", false, false).upToFirstOccurrenceOf (",", false, false);
    table.frames = script.fromFirstOccurrenceOf (",analysisFrames=", false, false).upToFirstOccurrenceOf (",", false, false).getIntValue();
    const auto base64 = script.fromFirstOccurrenceOf ("atob('", false, false).upToFirstOccurrenceOf ("')", false, false);
    juce::MemoryOutputStream decoded (table.bytes, false);
    // EXPECT and not ASSERT, because the ASSERT macros need a function returning void.
    EXPECT_TRUE (juce::Base64::convertFromBase64 (decoded, base64));
    return table;
}

// The order matters: with the ampersand replaced last, a single "less than" sign would first
// become an entity and then have that entity's own ampersand escaped again.
TEST (EscapeHtml, ReplacesAmpersandFirstThenMarkupCharacters)
{
    const std::pair<const char*, const char*> cases[] {
        { "&<>\"'", "&amp;&lt;&gt;&quot;&#39;" },
        { "&lt;", "&amp;lt;" },
        { "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;" },
        { "$(rm -rf ~)", "$(rm -rf ~)" },
        { "plain", "plain" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (escapeHtml (input), juce::String (expected)) << input;
}

struct HopCase
{
    int samples;
    double sampleRate;
    const char* hopText;
    int frames;
};

TEST (TeaserAnalysis, HopAndFrameCountFollowTheLengthAndRate)
{
    // The expected hop is the larger of a tenth of a second and the length divided by 6000,
    // rounded up, which keeps the table at 6000 frames or fewer. For 6000001 samples the quotient
    // is 1000.0002, so the hop is 1001 samples (1001 / 8000 = 0.125125 s) and 6000001 / 1001
    // rounds up to 5995 frames. A truncated quotient of 1000 would need 6001. The 20 minute case
    // allocates about 230 MB of floats.
    const HopCase cases[] {
        { 720000, 48000.0, "0.100000000000", 150 },    // 15 s at 48 kHz: hop 4800
        { 28800000, 48000.0, "0.100000000000", 6000 }, // 10 minutes
        { 57600000, 48000.0, "0.200000000000", 6000 }, // 20 minutes: hop 9600
        { 6000001, 8000.0, "0.125125000000", 5995 },   // hop 1001: the ceiling is taken of the real quotient
        { 1, 48000.0, "0.100000000000", 1 },
    };

    for (const auto& c : cases)
    {
        // A cleared buffer of the length: the header does not depend on the samples.
        juce::AudioBuffer<float> audio (1, c.samples);
        audio.clear();
        const auto table = parseAnalysis (buildTeaserAnalysisScript (audio, c.sampleRate));

        EXPECT_EQ (table.hop, juce::String (c.hopText)) << c.samples;
        EXPECT_EQ (table.frames, c.frames) << c.samples;
        EXPECT_EQ ((int) table.bytes.getSize(), c.frames * 96) << c.samples;
    }
}

TEST (TeaserAnalysis, SilenceAndAPureBinGiveTheirBytes)
{
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    const auto quiet = parseAnalysis (buildTeaserAnalysisScript (silence, 48000.0));
    const auto* q = static_cast<const uint8_t*> (quiet.bytes.getData());

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (q[i], 0) << i;

    // Zero maps to the middle of the byte range: (0 x 0.5 + 0.5) x 255 = 127.5, rounded up to 128.
    for (int i = 32; i < 96; ++i)
        EXPECT_EQ (q[i], 128) << i;

    // A cosine exactly on bin 4, the same in both channels: full scale in byte 3, near nothing elsewhere.
    juce::AudioBuffer<float> tone (2, 256);

    // Four whole periods fit the 256 samples, so the energy does not spread to neighbouring bins.
    // A cosine starts at 1, which the waveform check at the end needs.
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 256; ++j)
            tone.setSample (c, j, (float) std::cos (juce::MathConstants<double>::twoPi * 4.0 * j / 256.0));

    const auto loud = parseAnalysis (buildTeaserAnalysisScript (tone, 48000.0));
    const auto* b = static_cast<const uint8_t*> (loud.bytes.getData());
    EXPECT_EQ (b[3], 255);

    for (int i = 0; i < 32; ++i)
    {
        if (i != 3)
        {
            EXPECT_LT (b[i], 8) << i;
        }
    }

    EXPECT_EQ (b[32], 255); // x[0] = 1 -> (1 x 0.5 + 0.5) x 255
}

TEST (TeaserAnalysis, LastBlockPastTheEndCountsAsSilence)
{
    // 4801 samples at 48 kHz: two frames; the second starts at the last sample (1.0) and reads zeros after it.
    juce::AudioBuffer<float> audio (1, 4801);
    audio.clear();
    audio.setSample (0, 4800, 1.0f);

    const auto table = parseAnalysis (buildTeaserAnalysisScript (audio, 48000.0));
    // Must stop the test on a mismatch: with a single frame, the pointer below would start at the
    // end of the table.
    ASSERT_EQ (table.frames, 2);
    const auto* second = static_cast<const uint8_t*> (table.bytes.getData()) + 96;
    EXPECT_EQ (second[32], 255);
    EXPECT_EQ (second[33], 128);
    EXPECT_EQ (second[95], 128);
}

TEST (TeaserPreviewPage, OneLineOfflinePageInTheChosenStyle)
{
    const juce::AudioBuffer<float> audio (2, 720000);
    SocialExportOptions options;
    options.title = "A&B <x>";
    options.creator = "  Q's \"crew\"  ";

    struct Case
    {
        int aspect, background;
        const char* size;
        const char* ratio;
        const char* mode;
    };

    // Aspect and background change together, so these are three of the possible pairs, not every
    // combination.
    const Case cases[] { { 0, 0, "const W=1080,H=1920,", "aspect-ratio:9 / 16", "const mode='rings';" },
                         { 1, 1, "const W=1080,H=1080,", "aspect-ratio:1 / 1", "const mode='spectral';" },
                         { 2, 2, "const W=1920,H=1080,", "aspect-ratio:16 / 9", "const mode='vector';" } };

    for (const auto& c : cases)
    {
        options.aspect = c.aspect;
        options.background = c.background;
        const auto page = buildTeaserPreviewHtml (options, audio, 48000.0);

        EXPECT_TRUE (page.startsWith ("<!doctype html><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                      "content=\"width=device-width\"><title>A&amp;B &lt;x&gt;</title>"));
        // The page keeps the outer spaces of the creator, whereas the result JSON trims them (see
        // the random text test).
        EXPECT_TRUE (page.contains ("<h1>A&amp;B &lt;x&gt;</h1><p>  Q&#39;s &quot;crew&quot;  </p>"));
        EXPECT_TRUE (page.contains ("<audio controls src=\"vortisane-teaser.wav\"></audio>"));
        EXPECT_TRUE (page.contains (c.size));
        EXPECT_TRUE (page.contains (c.ratio));
        EXPECT_TRUE (page.contains (c.mode));
        EXPECT_TRUE (page.contains ("const analysisHop=0.100000000000,analysisFrames=150,"));
        EXPECT_TRUE (page.endsWith ("draw(0)</script>"));
        EXPECT_FALSE (page.containsAnyOf ("\r\n"));
        // No web address of either scheme may appear, since the page has to work without a
        // network.
        EXPECT_FALSE (page.containsIgnoreCase ("http"));
    }

    // An empty title falls back to the product name.
    options.title = {};
    EXPECT_TRUE (buildTeaserPreviewHtml (options, audio, 48000.0).contains ("<title>VORTISANE</title>"));
}

// User text of any kind stays text: it adds no markup character to the page, and the JSON gives
// back exactly what went in.
TEST (TeaserPreviewPage, RandomUserTextNeverBecomesMarkup)
{
    // The fixed seed makes a failing round repeat on the next run.
    juce::Random random (0x50c1a1);
    // Besides markup, the set has backslash, tab and newline, which JSON must escape, and
    // characters of two and three UTF-8 bytes.
    const auto chars = juce::String (juce::CharPointer_UTF8 ("<>&\"'/;=$()`\\ \t\nabcXYZ019\xc3\xa9\xe2\x82\xac"));
    const juce::AudioBuffer<float> audio (1, 2000);
    // The ampersand is left out of the count because escaping adds ampersands. The base64 table
    // uses none of the four counted characters, so it cannot shift the result.
    const auto markup = [] (const juce::String& page)
    {
        int count = 0;

        for (auto ch : page)
            count += (ch == '<' || ch == '>' || ch == '"' || ch == '\'') ? 1 : 0;

        return count;
    };

    SocialExportOptions plain;
    plain.title = "t";
    plain.creator = "c";
    const int reference = markup (buildTeaserPreviewHtml (plain, audio, 8000.0));

    for (int round = 0; round < 200; ++round)
    {
        const auto text = [&]
        {
            juce::String s;
            // Gives 0 to 39 characters, so empty text is covered as well.
            for (int i = random.nextInt (40); --i >= 0;)
                s += chars.substring (random.nextInt (chars.length())).substring (0, 1);

            return s;
        };

        SocialExportOptions options;
        // The leading "t" keeps the title from being empty, which would select the fallback title.
        options.title = "t" + text();
        options.creator = text();
        options.dna = text();
        options.personality = text();

        EXPECT_EQ (markup (buildTeaserPreviewHtml (options, audio, 8000.0)), reference) << options.title << " | " << options.creator;

        const juce::AudioBuffer<float> input (1, 8000 * 40);
        const auto json = juce::JSON::parse (
                buildSocialResultJson (makeSocialExportProfile (input, 8000.0, options), options, input.getNumSamples(), 120000, 8000.0));
        // A quote, backslash or newline written raw into the JSON would break the parse and end
        // the test here.
        ASSERT_TRUE (json.isObject());
        // The creator comes back trimmed; dna and personality must keep even their outer spaces
        // and line breaks.
        EXPECT_EQ (json["creator"].toString(), options.creator.trim());
        EXPECT_EQ (json["dna"].toString(), options.dna);
        EXPECT_EQ (json["personality"].toString(), options.personality);
    }
}
} // namespace
