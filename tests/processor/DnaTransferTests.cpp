/*
 * Carries a sound and its four variants from one processor to another as DNA text and checks what
 * arrives, what is refused and what must stay untouched. The text is "VX1:" followed by the Base64
 * of a UTF-8 XML document; two helpers unwrap and rewrap it so that tests can read the document or
 * alter it before pasting. A sender must hold a complete generated session before exportDna yields
 * text, so most tests begin with the same prepared sender. The receiver is then compared through
 * its parameter state, session, history and recent presets.
 */
#include "core/ContentHash.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
// Skips the four characters of "VX1:" and decodes the rest. The check is an EXPECT because
// GoogleTest's ASSERT macros return without a value and cannot be used in a function that returns
// one.
juce::String xmlOfDna (const juce::String& dna)
{
    juce::MemoryOutputStream decoded;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (decoded, dna.substring (4)));
    return decoded.toUTF8();
}

// The inverse of xmlOfDna, used to paste edited documents. sizeInBytes counts the terminating
// null, so one is subtracted; otherwise a zero byte would end up inside the encoded document.
juce::String dnaOfText (const juce::String& xmlText)
{
    const auto utf8 = xmlText.toUTF8();
    return "VX1:" + juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

// The values differ from the defaults, for example drive 61 against 8, so a receiver that imported
// nothing could not match by chance. The fixed seed gives the receiver's copy a known value to
// match.
std::unique_ptr<VortisaneAudioProcessor> makeSenderWithSession()
{
    auto sender = makeStandaloneProcessor();
    setPlainValue (*sender, "drive", 61.0f);
    setPlainValue (*sender, "tone", 3100.0f);
    setPlainValue (*sender, "mix", 72.0f);
    sender->generateQuarn (0x5EED1234u, vortisane::QuarnPersonality::Melt, 55.0f, { "tone" }, false, false);
    return sender;
}
} // namespace

TEST (DnaTransfer, CopiedFromStandalonePastedIntoPlugin)
{
    auto sender = makeSenderWithSession();
    // Starts with text in it to prove that a successful export clears the message and does not
    // merely leave it alone.
    juce::String message = "stale";
    const auto dna = sender->exportDna (message);
    ASSERT_FALSE (dna.isEmpty()) << message;
    EXPECT_TRUE (message.isEmpty());

    auto receiver = makePluginProcessor();
    // Taken before the paste because the import is expected to add exactly one history entry,
    // however many the new processor starts with.
    const auto historyBefore = ProcessorTestAccess (*receiver).history().size();
    ASSERT_TRUE (receiver->importDna (dna, message)) << message;
    EXPECT_TRUE (message.isEmpty());

    EXPECT_EQ (receiver->getParameterState().copyState().toXmlString(), sender->getParameterState().copyState().toXmlString());

    const auto sent = sender->getQuarnSession();
    const auto received = receiver->getQuarnSession();
    ASSERT_TRUE (received.isComplete());

    // Compares whole trees as XML, so a missing, added or reordered property in a variant fails as
    // well as a changed value.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (received.variants[i].toXmlString(), sent.variants[i].toXmlString()) << i;

    EXPECT_EQ (received.baseline.toXmlString(), sent.baseline.toXmlString());
    EXPECT_EQ (received.seed, sent.seed);
    EXPECT_EQ (receiver->getVariantCount(), 4);
    // The document does carry a dnaId, but the received session must not keep it as its own.
    EXPECT_TRUE (received.dnaId.isEmpty());

    ProcessorTestAccess access (*receiver);
    ASSERT_EQ (access.history().size(), historyBefore + 1);
    // The newest entry has to be the pasted sound, not the state that it replaced.
    EXPECT_EQ (access.history().entry (access.history().size() - 1).toXmlString(), sender->getParameterState().copyState().toXmlString());

    // The variation workflow addresses the pasted variants.
    ASSERT_TRUE (receiver->selectVariant (2));
    EXPECT_EQ (nodeValue (receiver->getParameterState().copyState(), "drive"), nodeValue (sent.variants[2], "drive"));

    // The identity chain: the receiver's next DNA names the sender's sound as its parent.
    const auto senderRoot = juce::parseXML (xmlOfDna (dna));
    // Exported after variant 2 was selected, so the parent link has to survive a change of the
    // current sound.
    const auto next = receiver->exportDna (message);
    ASSERT_FALSE (next.isEmpty()) << message;
    const auto receiverRoot = juce::parseXML (xmlOfDna (next));
    EXPECT_EQ (receiverRoot->getStringAttribute ("parentDnaId"), senderRoot->getStringAttribute ("dnaId"));
    // The id is a hash of the parameter state's XML, so it can be recomputed from the sender
    // alone.
    EXPECT_EQ (senderRoot->getStringAttribute ("dnaId"), hashTreeXmlHex (sender->getParameterState().copyState()));
}

// Reads the export with Python's standard library, so an error that JUCE makes the same way in
// writing and reading cannot go unnoticed. The machine that runs the tests needs a python3.
TEST (DnaTransfer, AnIndependentReaderSeesTheDocument)
{
    auto sender = makeSenderWithSession();
    juce::String message;
    const auto dna = sender->exportDna (message);
    ASSERT_FALSE (dna.isEmpty()) << message;

    // Has to outlive the Python process, which reads both files from this folder.
    ScratchFolder scratch;
    const auto dnaFile = scratch.child ("dna.txt");
    const auto script = scratch.child ("read.py");
    ASSERT_TRUE (dnaFile.replaceWithText (dna));
    // With validate=True, b64decode rejects characters outside the alphabet, line breaks included,
    // so the export must be one unbroken run. The parser gets the raw bytes, which makes the
    // encoding declaration count. Six print calls give the six lines checked below; the first
    // splits at CR LF and so also fixes the line ending after the declaration.
    ASSERT_TRUE (script.replaceWithText (R"(import base64, sys, xml.etree.ElementTree as ET
text = open(sys.argv[1]).read()
assert text.startswith("VX1:")
raw = base64.b64decode(text[4:], validate=True)
doc = raw.decode("utf-8")
root = ET.fromstring(raw)
print(doc.split("\r\n")[0])
print(root.tag)
print(" ".join(root.attrib.keys()))
print(" ".join(child.tag + ":" + child.get("role", "") + ":" + child.get("index", "") for child in root))
exact = root[-1][0]
print(exact.tag, len(exact.findall("PARAM")))
print(root.get("product"), root.get("dnaSchemaVersion"))
)"));

    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray { "python3", script.getFullPathName(), dnaFile.getFullPathName() }));
    // The output is read before waiting for the exit, since a child that fills its pipe would
    // block while nobody reads.
    const auto output = python.readAllProcessOutput();
    ASSERT_TRUE (python.waitForProcessToFinish (20000));
    ASSERT_EQ (python.getExitCode(), 0u) << output;

    const auto lines = juce::StringArray::fromLines (output.trim());
    ASSERT_EQ (lines.size(), 6) << output;
    EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ (lines[1], "VORTISANE_QUARN_SESSION");
    // ElementTree keeps the attributes in document order, so this fixes their order as well as
    // their names.
    EXPECT_EQ (lines[2],
               "schemaVersion personality chaosPercent seed selectedVariant keptVariant reducedMotion dnaId parentDnaId product "
               "dnaSchemaVersion");
    // The start and the end are checked separately because the number of history entries between
    // them is left open. The baseline has index -1, variants count from 0.
    EXPECT_TRUE (lines[3].startsWith ("QUARN_STATE:baseline:-1 QUARN_STATE:variant:0 QUARN_STATE:variant:1 QUARN_STATE:variant:2 "
                                      "QUARN_STATE:variant:3 QUARN_STATE:history:0"))
            << lines[3];
    // The last child has neither role nor index, which is why its entry ends in two bare colons.
    EXPECT_TRUE (lines[3].endsWith (" EXACT_PARAMETER_STATE::")) << lines[3];
    EXPECT_EQ (lines[4], "VORTISANE_STATE " + juce::String (numParameters));
    EXPECT_EQ (lines[5], "Vortisane 1");
}

TEST (DnaTransfer, RefusedPastesChangeNothing)
{
    auto sender = makeSenderWithSession();
    juce::String message;
    const auto dna = sender->exportDna (message);
    ASSERT_FALSE (dna.isEmpty());

    auto receiver = makePluginProcessor();
    // Gives the receiver a sound and session of its own, so that even a partly applied paste would
    // show.
    setPlainValue (*receiver, "drive", 12.0f);
    receiver->generateQuarn (3u, vortisane::QuarnPersonality::Glass, 20.0f, {}, false, false);
    const auto stateBefore = receiver->getParameterState().copyState().toXmlString();
    const auto sessionBefore = receiver->getQuarnSession();
    const auto historyBefore = ProcessorTestAccess (*receiver).history().size();

    auto xml = xmlOfDna (dna);
    // Opening and closing tags are both renamed to keep the XML well-formed; with one of them
    // left, the text would fail as broken XML before its product is looked at.
    const auto foreignState = dnaOfText (xml.replace ("<VORTISANE_STATE", "<OTHER_STATE").replace ("</VORTISANE_STATE>", "</OTHER_STATE>"));

    // Each text fails at a different stage: a line break inserted at character 30, inside the
    // Base64; a prefix in lower case, which must match exactly; and a document that decodes well
    // but holds a foreign state.
    const std::pair<juce::String, juce::String> rows[] {
        { dna.replaceSection (30, 0, "\r\n"), "The Vortisane DNA encoding is corrupt." },
        { "vx1:" + dna.substring (4), "Paste a supported Vortisane DNA payload no larger than 256 KB." },
        { foreignState, "The DNA parameter payload belongs to another product." },
    };

    for (const auto& [text, expected] : rows)
    {
        // Reset for each row so that a sentence left by the previous refusal cannot satisfy the
        // check.
        message = "stale";
        EXPECT_FALSE (receiver->importDna (text, message));
        EXPECT_EQ (message, expected);
        EXPECT_EQ (receiver->getParameterState().copyState().toXmlString(), stateBefore);
        EXPECT_EQ (receiver->getQuarnSession().seed, sessionBefore.seed);
        EXPECT_EQ (receiver->getQuarnSession().variants[0].toXmlString(), sessionBefore.variants[0].toXmlString());
        EXPECT_EQ (ProcessorTestAccess (*receiver).history().size(), historyBefore);
    }
}

TEST (DnaTransfer, ExportNeedsACompleteSessionAndChangesNothing)
{
    auto processor = makePluginProcessor();
    juce::String message;
    // A new processor has no session yet, so the export returns empty text and puts the reason in
    // the message.
    EXPECT_TRUE (processor->exportDna (message).isEmpty());
    EXPECT_EQ (message, "Create and select a complete QUARN before copying DNA.");

    auto sender = makeSenderWithSession();
    const auto before = sender->getParameterState().copyState().toXmlString();
    // Copying is a pure read: unlike a paste, it must not add a history entry.
    const auto historyBefore = ProcessorTestAccess (*sender).history().size();
    EXPECT_FALSE (sender->exportDna (message).isEmpty());
    EXPECT_TRUE (message.isEmpty());
    EXPECT_EQ (sender->getParameterState().copyState().toXmlString(), before);
    EXPECT_EQ (ProcessorTestAccess (*sender).history().size(), historyBefore);
}

TEST (DnaTransfer, NonFiniteValuesArriveAsDefaults)
{
    auto sender = makeSenderWithSession();
    juce::String message;
    auto xml = xmlOfDna (sender->exportDna (message));

    // Every "drive" node of the document, in the exact state and in every variant.
    xml = xml.replace ("id=\"drive\" value=\"", "id=\"drive\" value=\"nan\" was=\"");

    auto receiver = makePluginProcessor();
    // Such values do not make the paste fail; they are replaced on the way in.
    ASSERT_TRUE (receiver->importDna (dnaOfText (xml), message)) << message;

    const auto driveNow = nodeValue (receiver->getParameterState().copyState(), "drive");
    // The default of 8, not the sender's 61.
    EXPECT_EQ (driveNow, 8.0);

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (receiver->selectVariant (i));
        EXPECT_TRUE (std::isfinite (nodeValue (receiver->getParameterState().copyState(), "drive"))) << i;
    }
}

// The recent-preset list names files of the machine it was made on and is that user's browsing: a
// DNA carries none of the sender's, and pasting one leaves the receiver's list as it was, also when a
// variant of the pasted session is auditioned afterwards.
TEST (DnaTransfer, RecentPresetsStayWithTheirUser)
{
    vortisane::testing::ScratchFolder scratch;
    juce::String message;

    auto sender = makeSenderWithSession();
    const auto sendersPreset = scratch.child ("Sender Secret.vortisane");
    ASSERT_TRUE (sender->savePresetFile (sendersPreset, message)) << message;
    ASSERT_TRUE (sender->loadPresetFile (sendersPreset, message)) << message;
    // Generated after the preset was loaded, so the sender's list already has an entry when this
    // session is made.
    sender->generateQuarn (0x5EED1234u, vortisane::QuarnPersonality::Melt, 55.0f, {}, false, false);
    // Without an entry in the list, the search for its path below would succeed for no reason.
    ASSERT_EQ (sender->getRecentPresets().size(), 1u);

    const auto dna = sender->exportDna (message);
    ASSERT_FALSE (dna.isEmpty()) << message;
    EXPECT_FALSE (xmlOfDna (dna).contains (scratch.root().getFullPathName())) << "no path of the sender's presets travels";

    auto receiver = makePluginProcessor();
    const auto receiversPreset = scratch.child ("Mine.vortisane");
    ASSERT_TRUE (receiver->savePresetFile (receiversPreset, message)) << message;
    ASSERT_TRUE (receiver->loadPresetFile (receiversPreset, message)) << message;

    // Reads the list anew on each call and joins all its paths, so an added, lost or reordered
    // entry changes the result.
    const auto recentPaths = [&receiver]
    {
        juce::StringArray paths;

        for (const auto& entry : receiver->getRecentPresets())
            paths.add (entry.file.getFullPathName());

        return paths.joinIntoString (", ");
    };

    const auto own = receiversPreset.getFullPathName();
    ASSERT_EQ (recentPaths(), own);

    ASSERT_TRUE (receiver->importDna (dna, message)) << message;
    EXPECT_EQ (recentPaths(), own);

    ASSERT_TRUE (receiver->auditionQuarnVariant (2));
    EXPECT_EQ (recentPaths(), own);

    // A DNA text that does carry a list in each of its sounds changes the receiver's list no more.
    const auto listed = xmlOfDna (dna).replace (
            "<VORTISANE_STATE ",
            "<VORTISANE_STATE recentPresetHistory=\"[{&quot;program&quot;: -1, &quot;path&quot;: "
            "&quot;/home/sender/Presets/Old.vortisane&quot;, &quot;name&quot;: &quot;Old&quot;}]\" ");
    // Makes sure that the replacement found its place; otherwise the rest would only repeat the
    // paste above.
    ASSERT_TRUE (listed.contains ("/home/sender/Presets/Old.vortisane"));
    ASSERT_TRUE (receiver->importDna (dnaOfText (listed), message)) << message;
    EXPECT_EQ (recentPaths(), own);

    ASSERT_TRUE (receiver->auditionQuarnVariant (1));
    EXPECT_EQ (recentPaths(), own);
}
