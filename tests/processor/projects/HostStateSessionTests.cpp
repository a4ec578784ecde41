/*
 * Checks how the plugin's state survives a host saving and restoring it. A source processor is
 * saved to a binary blob, which is restored into a second processor directly or after its XML has
 * been edited, and the second one is then inspected. Besides the values themselves, the tests
 * follow the dirty flag: a restore leaves the state clean, while a rejected blob leaves the flag
 * as it was. Sample preparation runs asynchronously, so those tests wait for it before they look
 * at the result.
 */
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vortisane::testing;

namespace
{
juce::MemoryBlock stateOf (VortisaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (VortisaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Gives null when the blob lacks the expected header, so a caller that doubts the blob has to
// check before using the result.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
{
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// Wraps edited XML in the same binary form the host would hand back, so altered states go through
// the normal restore path.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}
} // namespace

TEST (HostStateSession, BlobHoldsRangeSocialVideoAndSessionAndRoundTripsThemClean)
{
    auto source = makePluginProcessor();
    setPlainValue (*source, "drive", 61.5f);
    juce::String error;
    ASSERT_TRUE (source->setSourceRange (0.25, 0.75, false, false, error)) << error;
    source->setSocialExportSettings (2, 1, 2);
    source->setVideoArtist ("Artist Name", true);
    source->generateQuarn (99u, vortisane::QuarnPersonality::Auto, 35.0f, {}, false, false);
    ASSERT_TRUE (source->auditionQuarnVariant (1));
    ASSERT_TRUE (source->auditionQuarnVariant (3));
    // Set after the last audition, so the final sound differs from the last step in the history.
    // With bits 63 and 0 both set, the word does not fit a signed 64-bit number, so it also shows
    // that no bit is lost in the text form.
    ProcessorTestAccess (*source).setMacroLockWord (0x8000000000000001ull);
    const auto session = source->getQuarnSession();
    // The restored value is compared with what the source really holds, since the parameter may
    // have rounded the 61.5 it was given.
    const auto drive = source->getParameterState().getRawParameterValue ("drive")->load();

    const auto blob = stateOf (*source);
    // Nine bytes surround the XML text: four for the marker, four for the length and one closing
    // zero. A blob of 109 bytes must therefore state a length of 100.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()), 4), "VC2!");
    uint32_t count = 0;
    // Copied byte by byte because the blob's data need not be aligned for a 32-bit read.
    std::memcpy (&count, static_cast<const char*> (blob.getData()) + 4, 4);
    EXPECT_EQ ((size_t) count, blob.getSize() - 9);

    const auto xml = xmlOf (blob);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("sourceRangeStart"), "0.25");
    EXPECT_EQ (xml->getStringAttribute ("sourceRangeLoop"), "0");
    EXPECT_EQ (xml->getStringAttribute ("videoArtist"), "Artist Name");
    EXPECT_FALSE (xml->hasAttribute ("samplePath")) << "no sample is loaded";
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1)->getTagName(), "VORTISANE_QUARN_SESSION");

    auto target = makePluginProcessor();
    // A different value beforehand, so the match after the restore can only come from the blob.
    setPlainValue (*target, "drive", 5.0f);
    restore (*target, blob);

    EXPECT_FLOAT_EQ (target->getParameterState().getRawParameterValue ("drive")->load(), drive);
    EXPECT_EQ (target->getMacroLocks(), 0x8000000000000001ull);
    const auto range = target->getSourceRange();
    EXPECT_DOUBLE_EQ (range.start, 0.25);
    EXPECT_DOUBLE_EQ (range.end, 0.75);
    EXPECT_FALSE (range.loop);
    EXPECT_EQ (target->getSocialExportSettings(), (std::array<int, 3> { 2, 1, 2 }));
    EXPECT_EQ (target->getVideoArtist(), std::make_pair (juce::String ("Artist Name"), true));
    const auto restored = target->getQuarnSession();
    ASSERT_TRUE (restored.isComplete());
    EXPECT_EQ (restored.history.size(), session.history.size());
    // The session's steps and then the restored sound, whose lock word its last audition did not have.
    EXPECT_EQ (ProcessorTestAccess (*target).history().size(), session.history.size() + 1);
    EXPECT_EQ (ProcessorTestAccess (*target).variation().getSeed(), session.seed);
    // The session travels as a child of the saved XML but must not stay behind in the live
    // parameter tree.
    EXPECT_FALSE (target->getParameterState().state.getChildWithName ("VORTISANE_QUARN_SESSION").isValid());
    EXPECT_FALSE (target->isStateDirty());

    // Saved again, the restored instance gives the same blob.
    EXPECT_EQ (stateOf (*target), blob);
}

TEST (HostStateSession, OutOfRangeValuesAreClampedOrReplaced)
{
    auto source = makePluginProcessor();
    // A valid default state that each case copies and then spoils in one place, so a result can be
    // traced to that attribute.
    const auto base = xmlOf (stateOf (*source));

    struct Case
    {
        const char* attribute;
        const char* value;
        std::function<void (VortisaneAudioProcessor&)> check;
    };

    // Two kinds of repair appear here. Numbers with a nearest legal value are clamped, so 5
    // becomes 2 and 99 becomes 36, while a range end that is not a number falls back to 1.0. In
    // the artist, the tab, carriage return and line feed each turn into one space, which leaves
    // two before the c.
    const Case cases[] {
        { "socialAspect", "5", [] (auto& p) { EXPECT_EQ (p.getSocialExportSettings()[0], 2); } },
        { "socialDuration", "-1", [] (auto& p) { EXPECT_EQ (p.getSocialExportSettings()[1], 0); } },
        { "program", "99", [] (auto& p) { EXPECT_EQ (p.getCurrentProgram(), 36); } },
        { "sourceRangeEnd", "nan", [] (auto& p) { EXPECT_DOUBLE_EQ (p.getSourceRange().end, 1.0); } },
        { "sourceRangeStart", "0.9", [] (auto& p) { EXPECT_DOUBLE_EQ (p.getSourceRange().start, 0.0); } },
        { "videoArtist", "a\tb\r\nc", [] (auto& p) { EXPECT_EQ (p.getVideoArtist().first, "a b  c"); } },
        { "samplePath", "C:\\Audio\\loop.wav", [] (auto& p) { EXPECT_FALSE (p.hasLoadedSample()); } },
    };

    for (const auto& c : cases)
    {
        auto xml = std::make_unique<juce::XmlElement> (*base);
        xml->setAttribute (c.attribute, c.value);
        // Every case but the one testing the end itself gets an end of 0.5. That puts the start of
        // 0.9 behind the end, and the start then falls back to 0.
        xml->setAttribute ("sourceRangeEnd", juce::String (c.attribute) == "sourceRangeEnd" ? c.value : "0.5");

        auto target = makePluginProcessor();
        // Starts from 1 in each setting, a value neither social case expects, so a restore that
        // skipped a bad attribute would be noticed.
        target->setSocialExportSettings (1, 1, 1);
        restore (*target, blobOf (*xml));
        SCOPED_TRACE (c.attribute);
        c.check (*target);
        // Repairing a value during the restore must not count as a change by the user.
        EXPECT_FALSE (target->isStateDirty());
    }

    // The artist keeps its first 80 characters.
    auto xml = std::make_unique<juce::XmlElement> (*base);
    xml->setAttribute ("videoArtist", juce::String::repeatedString ("y", 120));
    auto target = makePluginProcessor();
    restore (*target, blobOf (*xml));
    EXPECT_EQ (target->getVideoArtist().first.length(), 80);
}

TEST (HostStateSession, TheNamedSampleIsPreparedAgainWithTheRangeKeptAndTheStateStaysSaved)
{
    const auto sample = writeWav ("host.wav", 2, 44100.0, 44100);
    auto source = makePluginProcessor();
    juce::String error;
    ASSERT_TRUE (source->startSourcePreparation (sample, error, false)) << error;
    ASSERT_EQ (waitForPreparation (*source).state, (int) SourcePreparationState::done);
    // The range is set after the sample is ready and differs from the full range, so the checks
    // further down can tell whether loading the sample again resets it.
    ASSERT_TRUE (source->setSourceRange (0.25, 0.75, true, false, error));
    const auto blob = stateOf (*source);
    EXPECT_EQ (xmlOf (blob)->getStringAttribute ("samplePath"), sample.getFullPathName());
    EXPECT_EQ (xmlOf (blob)->getStringAttribute ("sampleName"), "host.wav");

    auto target = makePluginProcessor();
    restore (*target, blob);
    EXPECT_EQ (target->getSourcePreparationStatus().generation, ProcessorTestAccess (*target).sourcePreparation().getRequestGeneration())
            << "exactly one preparation was started";
    ASSERT_EQ (waitForPreparation (*target).state, (int) SourcePreparationState::done);
    EXPECT_TRUE (target->hasLoadedSample());
    EXPECT_DOUBLE_EQ (target->getSourceRange().start, 0.25);
    EXPECT_DOUBLE_EQ (target->getSourceRange().end, 0.75);
    // Checked after the wait, because the reload finishes later than the restore call and could
    // still set the flag at that point.
    EXPECT_FALSE (target->isStateDirty()) << "the reload is part of the restore, not a change";

    // A later load by the user is a change again.
    ASSERT_TRUE (target->startSourcePreparation (sample, error, false));
    ASSERT_EQ (waitForPreparation (*target).state, (int) SourcePreparationState::done);
    EXPECT_TRUE (target->isStateDirty());
}

TEST (HostStateSession, IgnoredBlobsKeepTheDirtyFlag)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 20.0f);
    // The flag has to be set first; on a clean processor, a blob wrongly taken as restored would
    // go unnoticed.
    ASSERT_TRUE (processor->isStateDirty());

    // The right marker but nothing after the eight header bytes, so there is no XML to read.
    const char eight[8] = { 'V', 'C', '2', '!', 0, 0, 0, 0 };
    processor->setStateInformation (eight, 8);
    // Complete apart from the marker: a length of 4, the four characters of a tiny XML element,
    // and zeros in the remaining bytes. The marker alone must be enough to have it ignored.
    const char wrongMagic[16] = { 'V', 'C', '3', '!', 4, 0, 0, 0, '<', 'a', '/', '>' };
    processor->setStateInformation (wrongMagic, 16);
    EXPECT_TRUE (processor->isStateDirty());
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 20.0f);
}
