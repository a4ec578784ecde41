/*
 * Saves a processor's state as the binary blob a host stores and loads it into the same or another
 * processor. The blob is XML behind a short header, so the tests also build or alter one by hand
 * to reach cases a normal save does not produce. A blob that cannot be used must leave the live
 * values, locks and unsaved mark alone. A sample is restored in two stages: the restore returns
 * first and a background preparation then reads the file, so tests have to wait for it before they
 * look at the loaded sample.
 */
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <cstdio>
#include <unistd.h>

using namespace vortisane::testing;

namespace
{
// The text must be well-formed XML: parseXML returns null otherwise, and the result is
// dereferenced without a check.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}
} // namespace

TEST (HostState, RoundTripsParametersProgramAndTheWholeLockWord)
{
    auto source = makePluginProcessor();
    setPlainValue (*source, "drive", 61.5f);
    setPlainValue (*source, "delaySync", 7.0f);
    // Sets the highest and the lowest bit of the word. Storing it in 32 bits would lose the top
    // one, and passing it through a double, with its 53 bits of precision, would lose the bottom
    // one.
    ProcessorTestAccess (*source).setMacroLockWord (0x8000000000000001ull);

    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto target = makePluginProcessor();
    target->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (target->getParameterState().getRawParameterValue ("drive")->load(), 61.5f);
    EXPECT_FLOAT_EQ (target->getParameterState().getRawParameterValue ("delaySync")->load(), 7.0f);
    EXPECT_EQ (target->getMacroLocks(), 0x8000000000000001ull);
    // Restoring sets values, but a state just loaded from the host does not count as an unsaved
    // change.
    EXPECT_FALSE (target->isStateDirty());
}

TEST (HostState, EmptyTruncatedGarbageAndForeignBlobsChangeNothing)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 33.0f);
    ProcessorTestAccess (*processor).setMacroLockWord (5);

    juce::MemoryBlock good;
    processor->getStateInformation (good);

    juce::MemoryBlock garbage (1000);
    juce::Random (5).fillBitsRandomly (garbage.getData(), garbage.getSize());

    // Well-formed XML with another root tag. It names a lock word of 0, so if the tag went
    // unchecked the locks set above would drop from 5 to 0.
    const auto foreign = blobOf ("<VORTISANE_PROJECT macroLocks=\"0\"/>");
    // Has the correct magic and a matching length of 5, the four letters and their terminator. It
    // therefore gets past the header and fails only when the text is parsed as XML.
    const auto notXml = []
    {
        juce::MemoryBlock b;
        b.append ("VC2!", 4);
        const int32_t count = 5;
        b.append (&count, 4);
        b.append ("nope", 5);
        return b;
    }();

    setPlainValue (*processor, "drive", 12.0f); // the live value the bad blobs must not disturb
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (good.getData(), 0);
    processor->setStateInformation (good.getData(), -3);
    // Eight bytes are just the header, the magic and the length, with no text behind them. The
    // next call cuts the text in the middle instead. Since the good blob holds drive 33 and the
    // live value is 12, even a partly applied one would show.
    processor->setStateInformation (good.getData(), 8);
    processor->setStateInformation (good.getData(), (int) good.getSize() / 2);
    processor->setStateInformation (garbage.getData(), (int) garbage.getSize());
    processor->setStateInformation (foreign.getData(), (int) foreign.getSize());
    processor->setStateInformation (notXml.getData(), (int) notXml.getSize());

    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 12.0f);
    EXPECT_EQ (processor->getMacroLocks(), 5u);
    // The edit to 12 is still unsaved, so a refused blob must not clear the mark either.
    EXPECT_TRUE (processor->isStateDirty());
}

TEST (HostState, MissingLockWordReleasesEveryLockAndProgramIsClamped)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess (*processor).setMacroLockWord (0xFFFF);

    // Leaves out the lock word and names a program beyond the bank. The absent word counts as 0
    // and replaces the locks set above, and 99 becomes 36, the last index.
    const auto blob = blobOf ("<VORTISANE_STATE program=\"99\"><PARAM id=\"drive\" value=\"20\"/></VORTISANE_STATE>");
    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (processor->getMacroLocks(), 0u);
    EXPECT_EQ (processor->getCurrentProgram(), 36);
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 20.0f);
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("standaloneTempo")->load(), 120.0f);
}

TEST (HostState, DeeplyNestedStateIsIgnoredWithoutCrashing)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 44.0f);

    // The 200000 elements are opened and never closed. A parser that calls itself for each level
    // would use up the stack long before the end of the text.
    const auto text = "<VORTISANE_STATE program=\"2\">" + juce::String::repeatedString ("<PARAM>", 200000);

    juce::MemoryBlock blob;
    {
        // Written by hand, because blobOf would have to parse this text itself. The inner scope
        // ends the stream before the blob is used, and only then is the block trimmed to the bytes
        // written.
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
    }

    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 44.0f);
    // Program 2 stands in the root element, ahead of the nesting, and must not be taken over from
    // a state that is refused as a whole.
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

// The sample the state names lies on storage that does not answer (a network share whose server went
// away, a stick pulled out): reading its header waits. The restore runs on the host's thread (the
// program's start, a session the host opens) and returns without reading it; the preparation reads it
// in the background and brings the sample back once the storage answers.
TEST (HostState, ASampleOnStorageThatDoesNotAnswerNeverHoldsTheRestore)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);
    const auto gateName = juce::String ("host-state-stalled-header");
    ReaderGates::instance().reset();
    const auto file = writeScripted ("StalledHeader", 96'000, 2, 48'000.0, "stall", gateName);

    // Starts from a blob the processor wrote and adds the sample to it, so everything else in the
    // state is what a real save contains.
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("samplePath", file.getFullPathName());
    xml->setAttribute ("sampleName", file.getFileName());
    xml->setAttribute ("sourceRangeStart", 0.25);
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    // The header is read, but not by the thread that restored.
    const auto gate = ReaderGates::instance().get (gateName);
    // The arrival has to come first: until a thread has reached the gate there is no meaningful id
    // to compare. The reader is now held at the header, so no sample may be reported as loaded
    // yet.
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived (gateName));
    EXPECT_NE (gate->arrivedOn.load(), std::this_thread::get_id());
    EXPECT_FALSE (processor->loadedSampleInfo().valid);

    // Has to come before the wait, since the preparation cannot finish while its reader is held.
    ReaderGates::instance().release (gateName);
    const auto status = waitForPreparation (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::done) << status.message;
    EXPECT_EQ (status.sourcePath, file.getFullPathName());
    EXPECT_FALSE (status.projectMode);

    // Still the restored sample and range, and no unsaved change.
    processor->getStateInformation (blob);
    const auto after = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getStringAttribute ("samplePath"), file.getFullPathName());
    // The range was restored before the sample existed. Its start must survive the sample's
    // arrival and not go back to the beginning.
    EXPECT_DOUBLE_EQ (processor->getSourceRange().start, 0.25);
    EXPECT_FALSE (processor->isStateDirty());
    ReaderGates::instance().reset();
}

// A sample whose name is not UTF-8 (Latin-1 "Take<no-break space>1.wav" from an old archive) beside
// the file its bytes half-decode to ("Take 1.wav"): the saved state brings back the very sample that
// was loaded, not the other file.
TEST (HostState, ASampleNamedByBytesThatAreNotUtf8ComesBackItself)
{
    // The two files differ in length, 4800 against 9600 frames, so the frame count alone tells
    // which of them was opened.
    const auto latin1 = writeWav ("host-state-latin1.wav", 1, 48000.0, 4800);
    const auto lookalike = writeWav ("Take 1.wav", 1, 48000.0, 9600);
    // The literal is split because a hex escape takes in every hex digit that follows it: unsplit,
    // the 1 of the name would become part of the escape.
    const auto rawPath = latin1.getParentDirectory().getFullPathName().toStdString() + "/Take\xa0" "1.wav";
    // Renames through the system call, which takes the name as plain bytes and does not interpret
    // its encoding.
    ASSERT_EQ (::rename (latin1.getFullPathName().toRawUTF8(), rawPath.c_str()), 0);
    const juce::File file (juce::String (juce::CharPointer_UTF8 (rawPath.data()), juce::CharPointer_UTF8 (rawPath.data() + rawPath.size())));

    auto source = makeStandaloneProcessor();
    juce::String error;
    ASSERT_TRUE (source->startSourcePreparation (file, error, false)) << error;
    ASSERT_EQ (waitForPreparation (*source).state, (int) SourcePreparationState::done);
    ASSERT_EQ (source->loadedSampleInfo().frames, 4800);

    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto target = makeStandaloneProcessor();
    target->setStateInformation (blob.getData(), (int) blob.getSize());
    const auto status = waitForPreparation (*target);
    EXPECT_EQ (status.state, (int) SourcePreparationState::done) << status.message;
    EXPECT_EQ (target->loadedSampleInfo().frames, 4800);
    // Compares the bytes of the path, because a name that was converted on the way could look
    // alike and still point to the other file.
    EXPECT_EQ (std::string (target->getLoadedSampleFile().getFullPathName().toRawUTF8()), rawPath);

    // Saved again, the state still names the same file.
    target->getStateInformation (blob);
    auto again = makeStandaloneProcessor();
    again->setStateInformation (blob.getData(), (int) blob.getSize());
    waitForPreparation (*again);
    EXPECT_EQ (std::string (again->getLoadedSampleFile().getFullPathName().toRawUTF8()), rawPath);

    ::unlink (rawPath.c_str());
    lookalike.deleteFile();
}
