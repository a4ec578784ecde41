/*
 * Drives the saving and loading of preset files through a whole processor and checks what reaches
 * the disk, the parameters and the message string. The tests that use the disk work in a
 * ScratchFolder: they save with savePresetFile, read the file back as text or XML, in some cases
 * alter it, and pass it to loadPresetFile. ProcessorPicture is taken before and after a step that
 * must change nothing, and the two are compared. The derived tags are checked without any file,
 * from parameter values alone.
 */
#include "creator/presets/PresetFile.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/StrictXmlReader.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
// The messages are compared word for word, so new wording in the processor has to be matched here.
// This one stands for content that cannot be read as a preset at all, the next for well-formed XML
// with the wrong root or no parameters.
const juce::String notAPreset = "The selected file is not a valid Vortisane preset.";
const juce::String foreignPreset = "The preset belongs to a different product or is damaged.";

// Joins the names in document order, so one comparison checks that the attributes are present,
// that they stand in the right order and that there are no others.
juce::String rootAttributeNames (const juce::XmlElement& root)
{
    juce::StringArray names;

    for (int i = 0; i < root.getNumAttributes(); ++i)
        names.add (root.getAttributeName (i));

    return names.joinIntoString (" ");
}

// Everything a failed load must leave alone.
struct ProcessorPicture
{
    // Copies everything out at once, so a picture taken earlier is not affected by what the
    // processor does afterwards. Of the history it keeps the number of steps, not their content.
    explicit ProcessorPicture (VortisaneAudioProcessor& processor)
        : state (processor.getParameterState().copyState().toXmlString()), locks (processor.getMacroLocks()),
          history (ProcessorTestAccess (processor).history().size()), variants (processor.getVariantCount()),
          sessionComplete (processor.getQuarnSession().isComplete())
    {
    }

    bool operator== (const ProcessorPicture& other) const
    {
        // The state is compared as XML text, so a property added to the tree counts as a change
        // just as a moved parameter does.
        return state == other.state && locks == other.locks && history == other.history && variants == other.variants
                && sessionComplete == other.sessionComplete;
    }

    juce::String state;
    uint64_t locks;
    size_t history;
    int variants;
    bool sessionComplete;
};
} // namespace

// A file name may hold a control character (typed into a file dialog); the preset's name inside the
// file shows it as a space, so that the file stays readable to any XML reader.
TEST (PresetFile, AFileNameWithAControlCharacterStillMakesAnXmlFile)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    // The hex escapes end where they should because neither "L" nor "." is a hex digit. A name
    // going on with a letter from a to f would be swallowed into the escape.
    const auto file = scratch.child (juce::String ("Presets/Lead\x01Line\x1b.vortisane"));

    juce::String message;
    ASSERT_TRUE (processor->savePresetFile (file, message)) << message;

    // XML 1.0 forbids both of these characters, even as numeric references, so the file must not
    // contain them in any form.
    const auto name = readRootAttributeStrictly (file, "presetName");
    EXPECT_TRUE (name.parsed) << name.output;
    // Each control character turns into one space and nothing is trimmed: the one before the
    // extension leaves the space at the end.
    EXPECT_EQ (name.value, "Lead Line ");
}

TEST (PresetFile, FreshSoundIsWrittenAsTheExpectedBytes)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    const auto file = scratch.child ("Presets/My Sound.vortisane");

    // Filled beforehand, so the empty message expected below proves that a successful save clears
    // it.
    juce::String message = "stale";
    ASSERT_TRUE (processor->savePresetFile (file, message)) << message;
    EXPECT_TRUE (message.isEmpty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORTISANE_STATE ")) << text.substring (0, 80);
    // The cast matters: where char is signed, 0xEF would read as -17, never equal 239, and the
    // check could not fail.
    EXPECT_NE (static_cast<unsigned char> (bytes[0]), 0xEF) << "no byte-order mark";
    // Complete pairs are removed first, so a CR or LF standing alone is what would be found.
    // "a\r\nb\n" becomes "ab\n" and gives 2 instead of -1.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (rootAttributeNames (*root), "program macroLocks presetName presetCategory presetTags");
    EXPECT_EQ (root->getStringAttribute ("presetName"), "My Sound");
    EXPECT_EQ (root->getStringAttribute ("presetCategory"), "User");
    EXPECT_EQ (root->getStringAttribute ("presetTags"), "Bright");
    // Together with the loop below, which finds a node for each id, the count rules out surplus
    // children.
    EXPECT_EQ (root->getNumChildElements(), numParameters);

    for (const auto* id : parameterIdTable)
    {
        const auto* node = root->getChildByAttribute ("id", id);
        ASSERT_NE (node, nullptr) << id;
        EXPECT_EQ (node->getTagName(), "PARAM");
        EXPECT_FLOAT_EQ ((float) node->getDoubleAttribute ("value"), plainValue (*processor, id)) << id;
    }

    EXPECT_EQ (scratch.listing(), "Presets/, Presets/My Sound.vortisane") << "no temporary file left behind";
}

// Follows one sound through a save, further edits and a load. The first half proves that saving
// leaves the processor as it was, the second that loading replaces sound and locks, drops the
// variants and adds to the history.
TEST (PresetFile, SavedSoundLoadsBackWithItsLocksAndNothingElseChangesOnSave)
{
    ScratchFolder scratch;
    auto processor = makeStandaloneProcessor();
    setPlainValue (*processor, "drive", 71.0f);
    setPlainValue (*processor, "tone", 2000.0f);
    setPlainValue (*processor, "delayTime", 333.0f);
    processor->setMacroLocks ({ "drive", "crush" });
    const auto savedLocks = processor->getMacroLocks();
    // Taken after the edits and the locks, so the save is the one thing between the two pictures.
    const auto before = ProcessorPicture (*processor);

    juce::String message;
    const auto file = scratch.child ("a.b.vortisane");
    ASSERT_TRUE (processor->savePresetFile (file, message)) << message;
    EXPECT_TRUE (before == ProcessorPicture (*processor)) << "saving changes neither the sound nor the history";
    EXPECT_FALSE (processor->getParameterState().state.hasProperty ("presetName")) << "metadata goes on the copy only";

    const auto root = juce::parseXML (file);
    // Just the last extension is cut off, so a dot within the name survives.
    EXPECT_EQ (root->getStringAttribute ("presetName"), "a.b");
    // Tone at 2000 gives "Dark" and drive at 71 gives "Extreme", as its limit of 65 is passed. The
    // delay time adds no tag.
    EXPECT_EQ (root->getStringAttribute ("presetTags"), "Dark,Extreme");

    // Generating first means that the zero variants and incomplete session expected after the load
    // are not simply those of a new processor.
    processor->generateQuarn (9u, vortisane::QuarnPersonality::Ghost, 50.0f, {}, false, false);
    setPlainValue (*processor, "drive", 3.0f);
    setPlainValue (*processor, "delayTime", 10.0f);
    processor->setMacroLocks ({});
    // Counted after the generation, so the two steps expected later come from the load alone: one
    // with drive at 3, one with drive at 71.
    const auto historyBefore = ProcessorTestAccess (*processor).history().size();

    ASSERT_TRUE (processor->loadPresetFile (file, message)) << message;
    EXPECT_TRUE (message.isEmpty());
    EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 71.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "delayTime"), 333.0f);
    EXPECT_NEAR (plainValue (*processor, "tone"), 2000.0f, 1.0f);
    EXPECT_EQ (processor->getMacroLocks(), savedLocks);
    EXPECT_EQ (processor->getVariantCount(), 0);
    EXPECT_FALSE (processor->getQuarnSession().isComplete());

    // The edits made before the load are a step of their own, then the loaded sound.
    ProcessorTestAccess access (*processor);
    // Must stop the test on failure, because the indexes below are unsigned and size() - 2 would
    // wrap round on a shorter history.
    ASSERT_EQ (access.history().size(), historyBefore + 2);
    EXPECT_EQ (nodeValue (access.history().entry (access.history().size() - 2), "drive"), 3.0);
    EXPECT_EQ (nodeValue (access.history().entry (access.history().size() - 1), "drive"), 71.0);

    // A file without a lock word releases every lock.
    processor->setMacroLocks ({ "tone" });
    auto text = file.loadFileAsString();
    // Uses the signed decimal form in which the file holds the lock word, so the text also matches
    // when the top bit is set.
    const auto locksAttribute = "macroLocks=\"" + juce::String ((juce::int64) savedLocks) + "\"";
    // Without this check a replacement that found nothing would leave the old lock word in the
    // file.
    ASSERT_TRUE (text.contains (locksAttribute));
    file.replaceWithText (text.replace (locksAttribute, ""));
    ASSERT_TRUE (processor->loadPresetFile (file, message)) << message;
    EXPECT_EQ (processor->getMacroLocks(), 0u);
}

// A preset passed on and re-saved by an editor as UTF-16 after its mark loads as the sound it holds.
TEST (PresetFile, APresetAnEditorSavedAsUtf16LoadsItsSound)
{
    ScratchFolder scratch;
    auto sender = makeStandaloneProcessor();
    setPlainValue (*sender, "drive", 71.0f);
    setPlainValue (*sender, "tone", 2000.0f);

    juce::String message;
    const auto file = scratch.child ("Shared.vortisane");
    ASSERT_TRUE (sender->savePresetFile (file, message)) << message;
    // The two flags ask for UTF-16 and a byte-order mark. The text itself is unchanged, so its XML
    // declaration still says UTF-8 and the loader has to cope with that contradiction.
    ASSERT_TRUE (file.replaceWithText (file.loadFileAsString(), true, true, "\r\n"));

    // A new processor starts with other values for drive and tone, so the ones checked below can
    // only come from the file.
    auto receiver = makeStandaloneProcessor();
    ASSERT_TRUE (receiver->loadPresetFile (file, message)) << message;
    EXPECT_TRUE (message.isEmpty());
    EXPECT_FLOAT_EQ (plainValue (*receiver, "drive"), 71.0f);
    EXPECT_FLOAT_EQ (plainValue (*receiver, "tone"), 2000.0f);
}

// Pins the limits at which a parameter earns a tag. Glitch, for example, is "Rhythmic" at 35 but
// not at 34, and becomes "Extreme" as well at 75.
TEST (PresetFile, DerivedTags)
{
    struct Row
    {
        std::vector<std::pair<const char*, float>> plainValues;
        // Joined by commas in the expected order, which is part of the check.
        const char* tags;
    };

    // Each row starts from the default sound, which counts as "Bright". In the last row tone gives
    // "Dark", glitch both "Rhythmic" and "Extreme", resonance "Tonal" and delay "Wide"; "Extreme"
    // still comes last.
    const Row rows[] {
        { {}, "Bright" },
        { { { "tone", 2000.0f } }, "Dark" },
        { { { "glitch", 35.0f } }, "Bright,Rhythmic" },
        { { { "glitch", 34.0f } }, "Bright" },
        { { { "spectralRate", 2.0f } }, "Bright,Rhythmic" },
        { { { "spectralRate", 1.7f } }, "Bright" },
        { { { "resonance", 35.0f } }, "Bright,Tonal" },
        { { { "dimension", 45.0f } }, "Bright,Wide" },
        { { { "delay", 45.0f } }, "Bright,Wide" },
        { { { "drive", 65.0f } }, "Bright,Extreme" },
        { { { "crush", 65.0f } }, "Bright,Extreme" },
        { { { "glitch", 75.0f } }, "Bright,Rhythmic,Extreme" },
        { { { "tone", 300.0f }, { "glitch", 90.0f }, { "resonance", 60.0f }, { "delay", 70.0f } }, "Dark,Rhythmic,Tonal,Wide,Extreme" },
    };

    for (const auto& row : rows)
    {
        // Made anew for each row, so no value carries over from the one before.
        auto processor = makePluginProcessor();

        for (const auto& [id, value] : row.plainValues)
            setPlainValue (*processor, id, value);

        EXPECT_EQ (derivePresetTags (processor->getParameterState()).joinIntoString (","), row.tags);
    }
}

// Metadata already on the state wins over what a save would fill in, here "User" and the derived
// tags, and a property such as the bank is carried along.
TEST (PresetFile, CategoryAndTagsOfTheSoundAreKept)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    auto& state = processor->getParameterState().state;
    state.setProperty ("presetCategory", "Rhythmic", nullptr);
    state.setProperty ("presetTags", "glitch,drums", nullptr);
    state.setProperty ("presetBank", "Showcase", nullptr);

    juce::String message;
    // There is no extension to cut off here, and the file is written under exactly this name.
    const auto file = scratch.child ("Kept");
    ASSERT_TRUE (processor->savePresetFile (file, message));

    const auto root = juce::parseXML (file);
    EXPECT_EQ (root->getStringAttribute ("presetName"), "Kept");
    EXPECT_EQ (root->getStringAttribute ("presetCategory"), "Rhythmic");
    EXPECT_EQ (root->getStringAttribute ("presetTags"), "glitch,drums");
    EXPECT_EQ (root->getStringAttribute ("presetBank"), "Showcase");
}

TEST (PresetFile, LevelLockKeepsMixAndOutput)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    // These levels go into the file and differ from the 80 and 2 set before each load, so it is
    // clear which side won.
    setPlainValue (*processor, "mix", 30.0f);
    setPlainValue (*processor, "output", -6.0f);
    setPlainValue (*processor, "drive", 50.0f);

    juce::String message;
    const auto withLevels = scratch.child ("levels.vortisane");
    ASSERT_TRUE (processor->savePresetFile (withLevels, message));

    // The same preset without its "mix" and "output" nodes.
    auto xml = juce::parseXML (withLevels);
    xml->removeChildElement (xml->getChildByAttribute ("id", "mix"), true);
    xml->removeChildElement (xml->getChildByAttribute ("id", "output"), true);
    const auto withoutLevels = scratch.child ("nolevels.vortisane");
    ASSERT_TRUE (withoutLevels.replaceWithText (xml->toString()));

    // The first file tests that stored levels are ignored, the second that missing ones do not
    // fall back to defaults.
    for (const auto& file : { withLevels, withoutLevels })
    {
        setPlainValue (*processor, "mix", 80.0f);
        setPlainValue (*processor, "output", 2.0f);
        setPlainValue (*processor, "drive", 10.0f);
        processor->getParameterState().state.setProperty ("presetLevelLock", true, nullptr);

        ASSERT_TRUE (processor->loadPresetFile (file, message)) << message;
        EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), 80.0f) << file.getFileName();
        EXPECT_FLOAT_EQ (plainValue (*processor, "output"), 2.0f) << file.getFileName();
        EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 50.0f) << file.getFileName();
        EXPECT_TRUE (processor->isPresetLevelLocked()) << "the running instance's lock, not the file's";
    }

    // The same file with the lock off brings its own levels, which shows that the lock was what
    // held them back.
    processor->getParameterState().state.setProperty ("presetLevelLock", false, nullptr);
    ASSERT_TRUE (processor->loadPresetFile (withLevels, message));
    EXPECT_FLOAT_EQ (plainValue (*processor, "mix"), 30.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "output"), -6.0f);
}

TEST (PresetFile, NonFiniteValuesLoadAsDefaults)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    // None of these is the parameter's default, so a load that merely skipped the bad nodes and
    // kept the running values would fail.
    setPlainValue (*processor, "drive", 50.0f);
    setPlainValue (*processor, "crush", 50.0f);
    setPlainValue (*processor, "tone", 1000.0f);

    juce::String message;
    const auto file = scratch.child ("odd.vortisane");
    ASSERT_TRUE (processor->savePresetFile (file, message));

    auto xml = juce::parseXML (file);
    xml->getChildByAttribute ("id", "drive")->setAttribute ("value", "nan");
    xml->getChildByAttribute ("id", "crush")->setAttribute ("value", "inf");
    xml->getChildByAttribute ("id", "tone")->setAttribute ("value", "-inf");
    ASSERT_TRUE (file.replaceWithText (xml->toString()));

    ASSERT_TRUE (processor->loadPresetFile (file, message)) << message;
    EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 8.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "crush"), 4.0f);
    EXPECT_NEAR (plainValue (*processor, "tone"), 14500.0f, 1.0f);

    // Looks at the stored tree as well, since a non-finite number left there would not show in the
    // three checks above.
    for (const auto* id : parameterIdTable)
        EXPECT_TRUE (std::isfinite (nodeValue (processor->getParameterState().copyState(), id))) << id;
}

TEST (PresetFile, RefusedFilesChangeNothing)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 40.0f);
    processor->setMacroLocks ({ "drive" });

    juce::String message;
    const auto good = scratch.child ("good.vortisane");
    ASSERT_TRUE (processor->savePresetFile (good, message));
    const auto goodText = good.loadFileAsString();

    // Valid in every other way, but padded past the size bound.
    const auto oversized = goodText + "<!--" + juce::String::repeatedString ("x", 2097152) + "-->";

    // Each text is paired with the message it must produce. The unclosed tags are tried at a
    // modest depth and at 30000 levels, where a parser that recurses without a limit could run out
    // of stack. Renaming the root changes the start and end tags alike, so that row remains
    // well-formed.
    const std::pair<juce::String, juce::String> rows[] {
        { "plain words", notAPreset },
        { "", notAPreset },
        { oversized, notAPreset },
        { "<VORTISANE_STATE>" + juce::String::repeatedString ("<PARAM>", 100), notAPreset },
        { "<VORTISANE_STATE>" + juce::String::repeatedString ("<PARAM>", 30000), notAPreset },
        { goodText.replace ("<PARAM ", "<?x?>text<PARAM "), notAPreset }, // would never return
        { goodText.replace ("VORTISANE_STATE", "VORTISANE_PROJECT"), foreignPreset },
        { "<VORTISANE_STATE program=\"3\"><OTHER/></VORTISANE_STATE>", foreignPreset },
        { "<VORTISANE_STATE program=\"3\"/>", foreignPreset },
    };

    // Moves drive away from the 40 in the good file, so content taken over from a refused variant
    // would show in the picture.
    setPlainValue (*processor, "drive", 60.0f);
    const auto before = ProcessorPicture (*processor);
    const auto file = scratch.child ("bad.vortisane");

    for (const auto& [text, expected] : rows)
    {
        // The null line ending has the text written as it is, without its line breaks being
        // converted.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        // Reset for each row, otherwise the message of the row before could satisfy the check.
        message = "stale";
        // Cut to 40 characters because one of the rows is more than two million long.
        EXPECT_FALSE (processor->loadPresetFile (file, message)) << text.substring (0, 40);
        EXPECT_EQ (message, expected) << text.substring (0, 40);
        EXPECT_TRUE (before == ProcessorPicture (*processor)) << text.substring (0, 40);
    }

    EXPECT_FALSE (processor->loadPresetFile (scratch.child ("missing.vortisane"), message));
    EXPECT_EQ (message, notAPreset);
    EXPECT_FALSE (processor->loadPresetFile (scratch.root(), message));
    EXPECT_EQ (message, notAPreset);
    EXPECT_TRUE (before == ProcessorPicture (*processor));
}

TEST (PresetFile, SaveRefusals)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    juce::String message;

    EXPECT_FALSE (processor->savePresetFile (juce::File(), message));
    EXPECT_EQ (message, "Choose a writable preset file.");

    EXPECT_FALSE (processor->savePresetFile (scratch.root(), message));
    EXPECT_EQ (message, "Choose a writable preset file.");

    // An ordinary file in the folder's place makes creating the folder fail for every user, which
    // permissions would not do for root.
    const auto blocker = scratch.child ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    EXPECT_FALSE (processor->savePresetFile (blocker.getChildFile ("sub/x.vortisane"), message));
    EXPECT_EQ (message, "Could not create the preset folder.");

    // Lists the whole scratch folder, so the refused saves are shown to have left nothing behind.
    EXPECT_EQ (scratch.listing(), "blocker");

    // Saving twice to one file replaces it.
    const auto file = scratch.child ("twice.vortisane");
    ASSERT_TRUE (processor->savePresetFile (file, message));
    setPlainValue (*processor, "drive", 77.0f);
    ASSERT_TRUE (processor->savePresetFile (file, message));
    EXPECT_EQ (juce::parseXML (file)->getChildByAttribute ("id", "drive")->getDoubleAttribute ("value"), 77.0);
    EXPECT_EQ (scratch.listing(), "blocker, twice.vortisane");
}
