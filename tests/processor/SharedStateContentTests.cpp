// What outside trees may bring into the live state, and what the host state, preset files and DNA
// carry out of it: one session child at most, and a sample path only where it belongs.

#include "creator/quarn/QuarnSessionTree.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Goes through the same bytes a host would store. getXmlFromBinary returns null when the blob
// lacks JUCE's binary header, so tests that dereference the result at once rely on the processor
// having written XML.
std::unique_ptr<juce::XmlElement> xmlOfState (VortisaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// The inverse of the unwrapping in xmlOfState: it lets a test edit the XML and still enter through
// the binary format.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

void restore (VortisaneAudioProcessor& processor, const juce::XmlElement& xml)
{
    // The blob needs a name because setStateInformation gets only a raw pointer and a size; the
    // bytes must stay alive for the whole call.
    const auto blob = blobOf (xml);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The host-state tree of a processor holding a complete session made with seed.
std::unique_ptr<juce::XmlElement> stateWithSession (uint32_t seed)
{
    // This processor dies on return. The XML is a tree of its own, so callers can copy and alter
    // it freely.
    auto processor = makeStandaloneProcessor();
    setPlainValue (*processor, "drive", 40.0f);
    processor->generateQuarn (seed, vortisane::QuarnPersonality::Melt, 50.0f, {}, false, false);
    return xmlOfState (*processor);
}

// Counts direct children only; a session nested deeper in the tree would not be seen.
int sessionChildren (const juce::XmlElement& xml)
{
    int count = 0;

    for (const auto* child : xml.getChildIterator())
        count += child->hasTagName (quarnSessionTreeType.toString()) ? 1 : 0;

    return count;
}

// Each type is listed once, so many PARAM children collapse to one entry. Equality with an array
// holding just "PARAM" therefore proves two things: at least one parameter is present, and no
// child of another type is.
juce::StringArray childTypesOfLiveTree (VortisaneAudioProcessor& processor)
{
    juce::StringArray types;

    for (const auto& child : processor.getParameterState().state)
        types.addIfNotAlreadyThere (child.getType().toString());

    return types;
}

juce::String decodedDna (const juce::String& dna)
{
    juce::MemoryOutputStream decoded;
    // substring (4) drops the four characters of "VX1:", leaving plain Base64. EXPECT is used
    // because ASSERT cannot return from a function that yields a value; after a failed decode the
    // test goes on with whatever was written.
    EXPECT_TRUE (juce::Base64::convertFromBase64 (decoded, dna.substring (4)));
    return decoded.toUTF8();
}
} // namespace

TEST (SharedStateContent, OutsideTreesBringNoSessionChildAndTheHostStateHoldsOne)
{
    // The two seeds must differ, since the seed is how a leaked session is told from the current
    // one.
    constexpr uint32_t staleSeed = 0x53484F58u;
    constexpr uint32_t currentSeed = 0x53484F5Cu;
    const auto stale = stateWithSession (staleSeed);
    // Points into stale, which has to outlive every case; the cases insert copies of this element.
    const auto* staleSession = stale->getChildByName (quarnSessionTreeType.toString());
    ASSERT_NE (staleSession, nullptr);

    struct Case
    {
        const char* what;
        // An ASSERT that fails inside one of these lambdas leaves only the lambda, so the checks
        // in the loop still run for that case.
        std::function<void (VortisaneAudioProcessor&, const juce::File& folder)> bringIn;
    };

    const Case cases[] {
        { "a preset file with a session child",
          [&] (VortisaneAudioProcessor& processor, const juce::File& folder)
          {
              auto preset = *stale;
              // The case is about the session child alone, so no sample path may interfere.
              // Removing an absent attribute does nothing.
              preset.removeAttribute ("samplePath");
              const auto file = folder.getChildFile ("Stray.vortisane");
              ASSERT_TRUE (file.replaceWithText (preset.toString()));
              juce::String message;
              ASSERT_TRUE (processor.loadPresetFile (file, message)) << message;
          } },
        { "DNA whose exact state has a session child",
          [&] (VortisaneAudioProcessor& processor, const juce::File&)
          {
              auto sender = makeStandaloneProcessor();
              // A third seed, equal to neither constant, so the sender's own session cannot pass
              // for the stale or the current one.
              sender->generateQuarn (0x1234u, vortisane::QuarnPersonality::Melt, 50.0f, {}, false, false);
              juce::String message;
              const auto dna = sender->exportDna (message);
              ASSERT_TRUE (dna.isNotEmpty()) << message;

              // The exact state is the last element of the document; the session goes inside it.
              auto doc = juce::parseXML (decodedDna (dna));
              ASSERT_NE (doc, nullptr);
              auto* exact = doc->getChildByName ("EXACT_PARAMETER_STATE");
              ASSERT_NE (exact, nullptr);
              // addChildElement takes ownership, hence a new copy: staleSession still belongs to
              // stale.
              exact->getFirstChildElement()->addChildElement (new juce::XmlElement (*staleSession));
              const auto text = doc->toString();
              // toUTF8 points into the string's own storage, so text must stay alive until the
              // encoding is done.
              const auto utf8 = text.toUTF8();
              // sizeInBytes counts the terminating null; subtracting 1 keeps it out of the encoded
              // document.
              const auto forged = "VX1:" + juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
              ASSERT_TRUE (processor.importDna (forged, message)) << message;
          } },
        { "a host blob with two session children",
          [&] (VortisaneAudioProcessor& processor, const juce::File&)
          {
              auto blob = *stateWithSession (currentSeed);
              // The stale session is appended after the current one, so a reader that let the last
              // child win would end up with staleSeed and fail the check below.
              blob.addChildElement (new juce::XmlElement (*staleSession));
              ASSERT_EQ (sessionChildren (blob), 2);
              restore (processor, blob);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new folder and processor for each case keep one import from affecting the next.
        ScratchFolder scratch;
        auto processor = makeStandaloneProcessor();
        c.bringIn (*processor, scratch.root());

        // Checked before any session is generated here, so a session child found now could only
        // have come in with the import or restore.
        EXPECT_EQ (childTypesOfLiveTree (*processor), juce::StringArray ("PARAM"));

        // The next host state holds exactly the session that is current, and a restore reads it.
        if (! processor->getQuarnSession().isComplete())
            processor->generateQuarn (currentSeed, vortisane::QuarnPersonality::Melt, 50.0f, {}, false, false);

        const auto seed = processor->getQuarnSession().seed;
        EXPECT_NE (seed, staleSeed);

        const auto saved = xmlOfState (*processor);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (sessionChildren (*saved), 1);

        // The state was saved by a standalone processor and is read by a plugin one, so the
        // session must survive the change of kind as well.
        auto restored = makePluginProcessor();
        restore (*restored, *saved);
        EXPECT_EQ (restored->getQuarnSession().seed, seed);
        EXPECT_EQ (childTypesOfLiveTree (*restored), juce::StringArray ("PARAM"));
    }
}

TEST (SharedStateContent, TheHostStateNamesASampleOnlyWhileOneIsLoadedOrBeingBroughtBack)
{
    ScratchFolder scratch;
    // Nothing in this test writes a file at this path, so bringing the sample back cannot succeed.
    const auto missing = scratch.child ("gone/Loop.wav").getFullPathName();

    auto processor = makeStandaloneProcessor();
    auto named = *xmlOfState (*processor);
    named.setAttribute ("samplePath", missing);
    named.setAttribute ("sampleName", "Loop.wav");
    restore (*processor, named);

    // A sample that could not be brought back stays named, so the next session can try again.
    EXPECT_EQ (xmlOfState (*processor)->getStringAttribute ("samplePath"), missing);

    // CLEAR AUDIO, then UNDO back to a step taken while the path was on the live tree.
    processor->setCurrentProgram (3);
    processor->clearSource();
    ASSERT_TRUE (processor->undo());
    // Proves that undo did put the path back on the live tree. Without it, the absence checks
    // below could pass for the wrong reason.
    ASSERT_TRUE (processor->getParameterState().state.hasProperty ("samplePath"));

    // The live tree has the property while the saved XML must not: saving has to follow the state
    // of the source, not copy the tree's attributes.
    const auto afterUndo = xmlOfState (*processor);
    EXPECT_FALSE (afterUndo->hasAttribute ("samplePath"));
    EXPECT_FALSE (afterUndo->hasAttribute ("sampleName"));

    // An older preset file that carries a path loads, and its path names nothing.
    auto preset = named;
    preset.setAttribute ("samplePath", scratch.child ("theirs/Drums.wav").getFullPathName());
    const auto file = scratch.child ("Old.vortisane");
    ASSERT_TRUE (file.replaceWithText (preset.toString()));

    auto fresh = makeStandaloneProcessor();
    juce::String message;
    ASSERT_TRUE (fresh->loadPresetFile (file, message)) << message;
    // The live tree and the saved state are both checked, because the undo step above shows that
    // they can disagree.
    EXPECT_FALSE (fresh->getParameterState().state.hasProperty ("samplePath"));
    EXPECT_FALSE (xmlOfState (*fresh)->hasAttribute ("samplePath"));
}

TEST (SharedStateContent, PresetFilesAndDnaNeverCarryTheSourcePath)
{
    ScratchFolder scratch;
    // The distinctive file name lets the later text searches catch a leak under any attribute
    // name, even if only the name got out.
    const auto privatePath = scratch.child ("home/someone/Secret Take.wav").getFullPathName();

    auto withSession = *stateWithSession (0x77u);
    withSession.setAttribute ("samplePath", privatePath);
    withSession.setAttribute ("sampleName", "Secret Take.wav");

    // The session's stored sounds were snapshots of a live tree that named the sample too.
    auto* session = withSession.getChildByName (quarnSessionTreeType.toString());
    ASSERT_NE (session, nullptr);

    for (auto* element : session->getChildIterator())
        if (auto* sound = element->getFirstChildElement())
            sound->setAttribute ("samplePath", privatePath);

    auto processor = makeStandaloneProcessor();
    restore (*processor, withSession);
    // Both leaks must be possible before their absence means anything: the path is on the live
    // tree and the session was accepted as complete.
    ASSERT_TRUE (processor->getParameterState().state.hasProperty ("samplePath"));
    ASSERT_TRUE (processor->getQuarnSession().isComplete());

    juce::String message;
    const auto file = scratch.child ("Shared.vortisane");
    ASSERT_TRUE (processor->savePresetFile (file, message)) << message;
    const auto presetText = file.loadFileAsString();
    // An empty or unreadable file would also lack the path, so real parameter content is required
    // first.
    EXPECT_TRUE (presetText.contains ("<PARAM"));
    EXPECT_FALSE (presetText.contains ("samplePath"));
    EXPECT_FALSE (presetText.contains ("Secret Take"));

    const auto dna = processor->exportDna (message);
    ASSERT_TRUE (dna.isNotEmpty()) << message;
    // The search needs the decoded text; in Base64 the path would go unnoticed even if it were
    // there.
    const auto dnaText = decodedDna (dna);
    EXPECT_TRUE (dnaText.contains ("EXACT_PARAMETER_STATE"));
    EXPECT_FALSE (dnaText.contains ("samplePath"));
    EXPECT_FALSE (dnaText.contains ("Secret Take"));
}
