/*
 * Covers the arithmetic and the texts around a social export, without writing a package. A table
 * drives makeSocialExportProfile through accepted and refused combinations of options, length and
 * sample rate. Ramps, whose sample values equal their index, then show which part of the input the
 * duration cut keeps. The storage check is tried right at its limits, and the last tests read the
 * WAV comment and the result JSON, both as raw text and through a parser.
 */
#include "creator/social/SocialExportProfile.h"
#include "creator/social/SocialPackage.h"
#include "core/GuardedJson.h"
#include "creator/social/SocialResultMetadata.h"
#include "tests/support/StrictJson.h"
#include "tests/creator/social/SocialTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vortisane;
using vortisane::testing::makeRamp;

namespace
{
// The numbers are choices, not measures. Aspect 0, 1 and 2 give 9:16, 1:1 and 16:9; duration 0, 1
// and 2 give 15 s, 30 s and FULL; background 0, 1 and 2 give Quarn Rings, Spectral Flux and Vector
// Bloom.
SocialExportOptions optionsFor (int aspect, int duration, int background, bool effectedOnly)
{
    SocialExportOptions options;
    options.aspect = aspect;
    options.duration = duration;
    options.background = background;
    options.effectedOnly = effectedOnly;
    return options;
}

struct ProfileCase
{
    int aspect, duration, background;
    bool effectedOnly;
    // The length of the whole input. For Before/After it holds both parts, so 60 s is 30 s a part
    // and just fills a 30 s teaser, while FULL keeps the whole 7.5 s.
    double inputSeconds, sampleRate;
    int channels;
    int width, height;
    // A refused combination is expected to give a duration of 0, 0 predicted bytes and an empty
    // description.
    double durationSeconds;
    // For the 1:1 case of 7.5 s mono at 8 kHz: 7.5 x 3145728 = 23592960, plus 4 x (1080 x 1080 +
    // 60000 x 3 + 8388608) = 38940032, makes 62532992.
    int64_t predictedBytes;
    const char* description;
};

class SocialExportProfileTable : public ::testing::TestWithParam<ProfileCase>
{
};

TEST_P (SocialExportProfileTable, SizeDurationStorageAndName)
{
    const auto& c = GetParam();
    // A NaN rate cannot be turned into a frame count, so that case gets 1000 frames; the audio is
    // then not empty and the rate alone is at fault.
    const int frames = std::isfinite (c.sampleRate) ? (int) std::llround (c.inputSeconds * c.sampleRate) : 1000;
    const juce::AudioBuffer<float> audio (c.channels, frames);

    const auto profile = makeSocialExportProfile (audio, c.sampleRate, optionsFor (c.aspect, c.duration, c.background, c.effectedOnly));

    EXPECT_EQ (profile.width, c.width);
    EXPECT_EQ (profile.height, c.height);
    EXPECT_DOUBLE_EQ (profile.durationSeconds, c.durationSeconds);
    EXPECT_EQ (profile.predictedTemporaryBytes, c.predictedBytes);
    EXPECT_EQ (profile.description, juce::String (c.description));
}

INSTANTIATE_TEST_SUITE_P (
        Cases, SocialExportProfileTable,
        ::testing::Values (
                // 15 s of 20 s effected stereo at 48 kHz: ceil(15 x 3145728) + 4 x (1080 x 1920 + 720000 x 2 x 3 + 8388608).
                ProfileCase { 0, 0, 0, true, 20.0, 48000.0, 2, 1080, 1920, 15.0, 106314752, "9:16 / Quarn Rings / 15.0 s" },
                ProfileCase { 2, 1, 0, true, 30.0, 48000.0, 2, 1920, 1080, 30.0, 170780672, "16:9 / Quarn Rings / 30.0 s" },
                ProfileCase { 1, 2, 2, false, 7.5, 8000.0, 1, 1080, 1080, 7.5, 62532992, "1:1 / Vector Bloom / 7.5 s" },
                ProfileCase { 0, 1, 1, false, 60.0, 8000.0, 1, 1080, 1920, 30.0, 94371840 + 4 * (2073600 + 240000 * 3 + 8388608),
                              "9:16 / Spectral Flux / 30.0 s" },
                // Before/After of 20 s is 10 s a part: too short for 15 s; the size is set anyway.
                ProfileCase { 1, 0, 0, false, 20.0, 48000.0, 2, 1080, 1080, 0.0, 0, "" },
                ProfileCase { 0, 2, 0, true, 20.0, 7999.0, 2, 1080, 1920, 0.0, 0, "" },
                ProfileCase { 2, 2, 0, true, 20.0, std::numeric_limits<double>::quiet_NaN(), 2, 1920, 1080, 0.0, 0, "" },
                // A duration that is neither 15 s, 30 s nor FULL cannot be exported.
                ProfileCase { 0, 5, 0, true, 60.0, 8000.0, 1, 1080, 1920, 0.0, 0, "" }));

TEST (SocialExportProfile, EmptyAudioGivesOnlyTheSize)
{
    // The width still follows from the aspect, while the duration and the background's name stay
    // unset.
    const auto profile = makeSocialExportProfile (juce::AudioBuffer<float>(), 48000.0, optionsFor (2, 2, 0, true));
    EXPECT_EQ (profile.width, 1920);
    EXPECT_EQ (profile.durationSeconds, 0.0);
    EXPECT_TRUE (profile.visualName.isEmpty());
}

TEST (SocialDurationFit, BeforeAfterTakesTheStartOfEachHalf)
{
    // 40 s at 8 kHz as Before/After (20 s each): a 15 s teaser of 120000 samples, its first half from
    // the start of Before and its second half from the start of After at input sample 160000.
    const auto input = makeRamp (2, 320000);
    const auto teaser = fitAudioToSocialDuration (input, 8000.0, optionsFor (0, 0, 0, false));

    ASSERT_EQ (teaser.getNumSamples(), 120000);
    ASSERT_EQ (teaser.getNumChannels(), 2);

    // A ramp value names the input sample it came from. Output 60000 is the first sample of the
    // second half and must read 320000 / 2 = 160000; the last one is 160000 + 59999 = 219999.
    // Floats hold whole numbers of this size exactly.
    const std::pair<int, float> expected[] { { 0, 0.0f }, { 59999, 59999.0f }, { 60000, 160000.0f }, { 119999, 219999.0f } };

    for (const auto& [index, value] : expected)
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (teaser.getSample (channel, index), value) << "sample " << index;
}

TEST (SocialDurationFit, EffectedOnlyIsTheFirstSecondsAndExactLengthIsKept)
{
    const auto input = makeRamp (1, 200000);
    const auto first = fitAudioToSocialDuration (input, 8000.0, optionsFor (0, 0, 0, true));
    ASSERT_EQ (first.getNumSamples(), 120000);
    EXPECT_EQ (first.getSample (0, 119999), 119999.0f);

    // 15 s at 8 kHz is 120000 samples, so this input has exactly the wanted length and must come
    // through unshortened and unshifted.
    const auto exact = fitAudioToSocialDuration (makeRamp (1, 120000), 8000.0, optionsFor (0, 0, 0, true));
    ASSERT_EQ (exact.getNumSamples(), 120000);
    EXPECT_EQ (exact.getSample (0, 77777), 77777.0f);

    // Too short: nothing to cut.
    EXPECT_EQ (fitAudioToSocialDuration (makeRamp (1, 100000), 8000.0, optionsFor (0, 0, 0, true)).getNumSamples(), 0);
}

TEST (SocialDurationFit, ClearedInputGivesSilence)
{
    auto input = makeRamp (2, 320000);
    // clear zeroes the samples and also sets JUCE's internal mark for a cleared buffer, so the cut
    // is tried on input in that state.
    input.clear();
    const auto teaser = fitAudioToSocialDuration (input, 8000.0, optionsFor (0, 0, 0, false));
    ASSERT_EQ (teaser.getNumSamples(), 120000);
    EXPECT_EQ (teaser.getMagnitude (0, teaser.getNumSamples()), 0.0f);
}

struct StorageCase
{
    // free is the number of bytes available, where 0 means unknown. An empty expected text means
    // that the export may go ahead.
    int64_t predicted, free;
    const char* expected;
};

TEST (SocialStorageCheck, RefusesWithoutHeadroomOrAboveFourGibibytes)
{
    // The needed headroom is 134217728 bytes on top of the prediction: exactly that much passes
    // and one byte less is refused. 209715200 free leaves 103400448, which is too little. The
    // upper limit of 4294967296 bytes holds even with unknown free space. The message gives whole
    // units of 1048576 bytes, so 106314752 reads as 101 MB.
    const StorageCase cases[] {
        { 106314752, 209715200,
          "The selected social profile needs approximately 101 MB of bounded temporary storage, which is not safely available." },
        { 106314752, 106314752 + 134217728, "" },
        { 106314752, 106314752 + 134217727,
          "The selected social profile needs approximately 101 MB of bounded temporary storage, which is not safely available." },
        { 106314752, 0, "" }, // free space unknown
        { 4294967297, 0,
          "The selected social profile needs approximately 4096 MB of bounded temporary storage, which is not safely available." },
        { 4294967296, 0, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (checkSocialStorage (c.predicted, c.free), juce::String (c.expected)) << c.predicted << " / " << c.free;
}

TEST (SocialResultMetadata, WavCommentCarriesTheRangeWithNineDecimals)
{
    auto options = optionsFor (0, 0, 0, true);
    options.sourceRangeStart = 0.25;
    // The last digit lies beyond nine decimals, so the text must be rounded to 0.750000000.
    options.sourceRangeEnd = 0.7500000004;
    options.sourceRangeLoopEnabled = false;
    EXPECT_EQ (buildTeaserWavComment (options),
               "Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=one-shot");

    options.sourceRangeLoopEnabled = true;
    EXPECT_TRUE (buildTeaserWavComment (options).endsWith ("; sourceRangeMode=loop"));
}

TEST (SocialResultMetadata, JsonIsOneLineWithKeysInOrderAndTrimmedCreator)
{
    auto options = optionsFor (0, 0, 1, true);
    // Has blanks and a tab at the ends to be trimmed, and inner quotes that must be escaped in the
    // JSON and come back unchanged.
    options.creator = "  Night \"Shift\"\t ";
    options.personality = "Glass";
    options.dna = "VTX1:abc";
    options.sourceRangeStart = 0.125;
    options.sourceRangeEnd = 0.5;

    const juce::AudioBuffer<float> audio (2, 960000);
    const auto profile = makeSocialExportProfile (audio, 48000.0, options);
    // The two counts are the input and the teaser: 960000 / 48000 = 20 s and 720000 / 48000 = 15
    // s.
    const auto json = buildSocialResultJson (profile, options, 960000, 720000, 48000.0);

    EXPECT_FALSE (json.containsAnyOf ("\r\n"));

    const juce::StringArray keys { "product",
                                   "profile",
                                   "width",
                                   "height",
                                   "durationSeconds",
                                   "inputDurationSeconds",
                                   "audioRepeated",
                                   "predictedTemporaryBytes",
                                   "background",
                                   "backgroundReactive",
                                   "networkAccess",
                                   "personality",
                                   "creator",
                                   "effectedOnly",
                                   "dna",
                                   "sourceRangeStart",
                                   "sourceRangeEnd",
                                   "sourceRangeLoopEnabled" };
    // Each key has to be found after the one before it. A key that is absent gives -1, which is
    // never greater than previous, so a missing key fails as well as a misplaced one.
    int previous = -1;

    for (const auto& key : keys)
    {
        const int at = json.indexOf ("\"" + key + "\": ");
        EXPECT_GT (at, previous) << key;
        previous = at;
    }

    // Parsing comes second because the parsed object no longer shows line breaks, and the raw text
    // is where the key order is checked.
    const auto parsed = juce::JSON::parse (json);
    ASSERT_TRUE (parsed.isObject());
    EXPECT_EQ (parsed["product"].toString(), "Vortisane");
    EXPECT_EQ (parsed["profile"].toString(), "9:16 / Spectral Flux / 15.0 s");
    EXPECT_EQ ((int) parsed["width"], 1080);
    EXPECT_EQ ((int) parsed["height"], 1920);
    EXPECT_DOUBLE_EQ ((double) parsed["durationSeconds"], 15.0);
    EXPECT_DOUBLE_EQ ((double) parsed["inputDurationSeconds"], 20.0);
    EXPECT_FALSE ((bool) parsed["audioRepeated"]);
    EXPECT_EQ ((juce::int64) parsed["predictedTemporaryBytes"], 106314752);
    EXPECT_EQ (parsed["background"].toString(), "Spectral Flux");
    EXPECT_TRUE ((bool) parsed["backgroundReactive"]);
    EXPECT_FALSE ((bool) parsed["networkAccess"]);
    EXPECT_EQ (parsed["creator"].toString(), "Night \"Shift\"");
    EXPECT_EQ (parsed["dna"].toString(), "VTX1:abc");
    EXPECT_DOUBLE_EQ ((double) parsed["sourceRangeStart"], 0.125);
    EXPECT_TRUE ((bool) parsed["effectedOnly"]);
}
} // namespace

TEST (SocialResultMetadata, ControlCharactersInTextsAreStrictJsonEscapes)
{
    auto options = optionsFor (0, 0, 1, true);
    options.creator = "Night\aShift\x01";
    options.personality = "Glass\x1b";
    options.dna = "VTX1:abc";

    // 4800 samples are 0.1 s, far below the 15 s choice. That does not matter here, since the text
    // fields come from the options.
    const juce::AudioBuffer<float> audio (2, 4800);
    const auto profile = makeSocialExportProfile (audio, 48000.0, options);
    const auto json = buildSocialResultJson (profile, options, 4800, 4800, 48000.0);

    // An empty result means that no string in the JSON broke the strict rules. This and the next
    // check look at the raw text, because a lenient parser could accept unescaped control
    // characters.
    EXPECT_EQ (vortisane::testing::firstStrictJsonStringFault (json), "") << json;
    EXPECT_TRUE (json.contains ("\"creator\": \"Night\\u0007Shift\\u0001\"")) << json;

    const auto parsed = vortisane::parseGuardedJson (json);
    // The escapes must turn back into the very characters that went in.
    EXPECT_EQ (parsed["creator"].toString(), options.creator);
    EXPECT_EQ (parsed["personality"].toString(), options.personality);
}
