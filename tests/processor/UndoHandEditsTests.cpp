#include "creator/quarn/QuarnPersonality.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;

// Knob turns and lock clicks push no undo step. An undo taken while they stand first records them, so
// that redo returns to exactly what the user had.

namespace
{
struct Sound
{
    juce::ValueTree tree;
    uint64_t locks = 0;
};

Sound soundOf (VortisaneAudioProcessor& processor)
{
    return { processor.captureStateSnapshot(), processor.getMacroLocks() };
}

// Empty when both sounds have every parameter and the lock word alike; otherwise what differs.
juce::String differences (const Sound& expected, const Sound& actual)
{
    auto text = changedIds (expected.tree, actual.tree).joinIntoString (", ");

    if (expected.locks != actual.locks)
        text << (text.isEmpty() ? "" : ", ") << "lock word";

    return text;
}

enum class Edit
{
    none,
    knob,
    lockClick,
    knobAndLockClick
};

struct UndoCase
{
    const char* name;
    std::function<void (VortisaneAudioProcessor&)> step; // one user step that pushes history
    Edit edit;
};

void PrintTo (const UndoCase& c, std::ostream* os)
{
    *os << c.name << " / edit " << static_cast<int> (c.edit);
}

// What the editor hands a generating step: its knobs' locks, which are the processor's.
juce::StringArray currentLocks (VortisaneAudioProcessor& processor)
{
    juce::StringArray locked;

    for (const auto& id : lockableParameterIds())
        if (processor.isParameterLocked (id))
            locked.add (id);

    return locked;
}

void pickVariant (VortisaneAudioProcessor& processor, int index)
{
    processor.generateVariants (41u, 0.7f, currentLocks (processor));
    ASSERT_TRUE (processor.selectVariant (index));
}

void loadSavedPreset (VortisaneAudioProcessor& processor)
{
    // The preset holds a sound of its own: written from a second processor.
    auto writer = makePluginProcessor();
    setPlainValue (*writer, "drive", 61.0f);
    setPlainValue (*writer, "feedback", 70.0f);

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Hand edit.vortisane");
    juce::String message;
    ASSERT_TRUE (writer->savePresetFile (file, message)) << message;
    ASSERT_TRUE (processor.loadPresetFile (file, message)) << message;
}

void pasteDna (VortisaneAudioProcessor& processor)
{
    auto writer = makePluginProcessor();
    setPlainValue (*writer, "fold", 77.0f);
    writer->generateQuarn (0x5EED1234u, vortisane::QuarnPersonality::Melt, 55.0f, {}, false, false);
    juce::String message;
    const auto dna = writer->exportDna (message);
    ASSERT_TRUE (dna.isNotEmpty()) << message;
    ASSERT_TRUE (processor.importDna (dna, message)) << message;
}

std::vector<UndoCase> undoCases()
{
    const std::pair<const char*, std::function<void (VortisaneAudioProcessor&)>> steps[] {
        { "B1", [] (VortisaneAudioProcessor& p) { pickVariant (p, 0); } },
        { "B2", [] (VortisaneAudioProcessor& p) { pickVariant (p, 1); } },
        { "B3", [] (VortisaneAudioProcessor& p) { pickVariant (p, 2); } },
        { "B4", [] (VortisaneAudioProcessor& p) { pickVariant (p, 3); } },
        { "mutate", [] (VortisaneAudioProcessor& p) { p.mutate (52u, 0.8f, currentLocks (p)); } },
        { "factory program", [] (VortisaneAudioProcessor& p) { p.setCurrentProgram (15); } },
        { "preset file", [] (VortisaneAudioProcessor& p) { loadSavedPreset (p); } },
        { "quarn", [] (VortisaneAudioProcessor& p) { p.generateQuarn (63u, vortisane::QuarnPersonality::Void, 45.0f, currentLocks (p), false, false); } },
        { "dna", [] (VortisaneAudioProcessor& p) { pasteDna (p); } },
    };

    std::vector<UndoCase> cases;

    for (const auto& [name, step] : steps)
        for (const auto edit : { Edit::none, Edit::knob, Edit::lockClick, Edit::knobAndLockClick })
            cases.push_back ({ name, step, edit });

    return cases;
}

// A sound away from the defaults with one lock held, recorded as the current step, so that every
// step has something to change.
void recordStartingSound (VortisaneAudioProcessor& processor)
{
    setPlainValue (processor, "drive", 20.0f);
    setPlainValue (processor, "delay", 30.0f);
    processor.setMacroLocks ({ "tone" });
    processor.pushStateHistory (processor.captureStateSnapshot());
}

void makeEdit (VortisaneAudioProcessor& processor, Edit edit)
{
    if (edit == Edit::knob || edit == Edit::knobAndLockClick)
        setPlainValue (processor, "drive", 45.8f);

    if (edit == Edit::lockClick || edit == Edit::knobAndLockClick)
        processor.setMacroLocks ({ "tone", "crush" });
}

class UndoAfterStep : public ::testing::TestWithParam<UndoCase>
{
};
} // namespace

//==============================================================================
TEST_P (UndoAfterStep, HandEditsBecomeTheStepThatRedoBringsBack)
{
    const auto& c = GetParam();
    auto processor = makePluginProcessor();
    recordStartingSound (*processor);
    const auto beforeStep = soundOf (*processor);

    c.step (*processor);
    const auto afterStep = soundOf (*processor);
    ASSERT_FALSE (differences (beforeStep, afterStep).isEmpty()) << "the step changed nothing";

    makeEdit (*processor, c.edit);

    const auto edited = soundOf (*processor);
    const bool handEdited = c.edit != Edit::none;

    ASSERT_TRUE (processor->canUndo());
    ASSERT_TRUE (processor->undo());

    // With edits the undo takes back the edits; without, the step.
    EXPECT_EQ (differences (handEdited ? afterStep : beforeStep, soundOf (*processor)), "");

    if (handEdited)
    {
        ASSERT_TRUE (processor->undo());
        EXPECT_EQ (differences (beforeStep, soundOf (*processor)), "");
        ASSERT_TRUE (processor->redo());
        EXPECT_EQ (differences (afterStep, soundOf (*processor)), "");
    }

    ASSERT_TRUE (processor->redo());
    EXPECT_EQ (differences (edited, soundOf (*processor)), "");
    EXPECT_FALSE (processor->canRedo());
}

INSTANTIATE_TEST_SUITE_P (StepsAndEdits, UndoAfterStep, ::testing::ValuesIn (undoCases()));

// Edits made before a step: the step replaces the sound, so it must record them first, or undo would
// skip from the step straight back past them and they would be gone for good.
class StepAfterEdits : public ::testing::TestWithParam<UndoCase>
{
};

TEST_P (StepAfterEdits, UndoOfTheStepReturnsToTheEditedSound)
{
    const auto& c = GetParam();
    auto processor = makePluginProcessor();
    recordStartingSound (*processor);
    const auto recorded = soundOf (*processor);
    makeEdit (*processor, c.edit);

    const auto edited = soundOf (*processor);
    const bool handEdited = c.edit != Edit::none;

    c.step (*processor);
    const auto afterStep = soundOf (*processor);
    ASSERT_FALSE (differences (edited, afterStep).isEmpty()) << "the step changed nothing";

    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (differences (edited, soundOf (*processor)), "") << "undo of the step";

    if (handEdited)
    {
        ASSERT_TRUE (processor->undo());
        EXPECT_EQ (differences (recorded, soundOf (*processor)), "") << "undo of the edits";
        ASSERT_TRUE (processor->redo());
        EXPECT_EQ (differences (edited, soundOf (*processor)), "") << "redo of the edits";
    }

    ASSERT_TRUE (processor->redo());
    EXPECT_EQ (differences (afterStep, soundOf (*processor)), "") << "redo of the step";
    EXPECT_FALSE (processor->canRedo());
}

INSTANTIATE_TEST_SUITE_P (StepsAndEdits, StepAfterEdits, ::testing::ValuesIn (undoCases()));

// In a Quarn session: a variant auditioned and then tweaked, and another step taken from there.
TEST (UndoHandEdits, ATweakedAuditionSurvivesTheNextQuarnStep)
{
    const std::pair<const char*, std::function<bool (VortisaneAudioProcessor&)>> steps[] {
        { "audition", [] (VortisaneAudioProcessor& p) { return p.auditionQuarnVariant (2); } },
        { "keep", [] (VortisaneAudioProcessor& p) { return p.keepQuarnVariant(); } },
        { "before", [] (VortisaneAudioProcessor& p) { return p.restoreQuarnBaseline(); } },
    };

    for (const auto& [name, step] : steps)
    {
        auto processor = makePluginProcessor();
        processor->generateQuarn (63u, vortisane::QuarnPersonality::Void, 45.0f, {}, false, false);
        ASSERT_TRUE (processor->auditionQuarnVariant (1)) << name;
        setPlainValue (*processor, "drive", 45.8f);
        const auto tweaked = soundOf (*processor);

        ASSERT_TRUE (step (*processor)) << name;
        ASSERT_FALSE (differences (tweaked, soundOf (*processor)).isEmpty()) << name << " changed nothing";
        ASSERT_TRUE (processor->undo()) << name;
        EXPECT_EQ (differences (tweaked, soundOf (*processor)), "") << name;
    }
}

// A host state holding a Quarn session brings the session's steps back as the undo history. The
// restored sound is the current step: undo leaves it for the step before and redo returns to it,
// whether it was an audition, Before or an audition turned by hand when the host saved it.
TEST (UndoHandEdits, ARestoredSessionsSoundIsItsCurrentStep)
{
    const std::pair<const char*, std::function<void (VortisaneAudioProcessor&)>> lastActs[] {
        { "audition", [] (VortisaneAudioProcessor& p) { ASSERT_TRUE (p.auditionQuarnVariant (2)); } },
        { "before", [] (VortisaneAudioProcessor& p) { ASSERT_TRUE (p.restoreQuarnBaseline()); } },
        { "turned", [] (VortisaneAudioProcessor& p) { setPlainValue (p, "drive", 77.7f); } },
        { "locked", [] (VortisaneAudioProcessor& p) { p.setMacroLocks ({ "crush" }); } },
    };

    for (const auto& [name, act] : lastActs)
    {
        SCOPED_TRACE (name);
        auto saver = makePluginProcessor();
        saver->generateQuarn (63u, vortisane::QuarnPersonality::Void, 45.0f, {}, false, false);
        ASSERT_TRUE (saver->auditionQuarnVariant (1));
        act (*saver);
        const auto saved = soundOf (*saver);

        juce::MemoryBlock blob;
        saver->getStateInformation (blob);
        auto restored = makePluginProcessor();
        restored->setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_EQ (differences (saved, soundOf (*restored)), "");
        EXPECT_FALSE (restored->canRedo());

        ASSERT_TRUE (restored->canUndo());
        ASSERT_TRUE (restored->undo());
        EXPECT_NE (differences (saved, soundOf (*restored)), "") << "undo changed nothing";

        while (restored->canRedo())
            ASSERT_TRUE (restored->redo());

        EXPECT_EQ (differences (saved, soundOf (*restored)), "") << "redo did not come back to the restored sound";
    }
}

TEST (UndoHandEdits, TheIssuedExampleKeepsTheTurnedDrive)
{
    auto processor = makePluginProcessor();
    processor->generateVariants (41u, 0.7f, {});
    const auto baseline = soundOf (*processor);

    ASSERT_TRUE (processor->selectVariant (2));
    const auto b3 = soundOf (*processor);
    setPlainValue (*processor, "drive", 45.8f);

    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (differences (b3, soundOf (*processor)), "");
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (differences (baseline, soundOf (*processor)), "");
    ASSERT_TRUE (processor->redo());
    ASSERT_TRUE (processor->redo());
    EXPECT_NEAR (plainValue (*processor, "drive"), 45.8f, 1.0e-4f);
}

TEST (UndoHandEdits, AnEditOfTheFirstSoundCanBeUndoneAndRedone)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);
    const auto initial = soundOf (*processor);

    ASSERT_FALSE (processor->canUndo());
    setPlainValue (*processor, "crush", 70.0f);
    const auto edited = soundOf (*processor);

    ASSERT_TRUE (processor->canUndo());
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (differences (initial, soundOf (*processor)), "");
    EXPECT_FALSE (processor->canUndo());
    EXPECT_EQ (access.history().size(), 2u);

    ASSERT_TRUE (processor->redo());
    EXPECT_EQ (differences (edited, soundOf (*processor)), "");
}

TEST (UndoHandEdits, UndoWithoutEditsRecordsNothing)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);

    processor->mutate (3u, 0.9f, {});
    processor->mutate (4u, 0.9f, {});
    ASSERT_EQ (access.history().size(), 3u);

    // Walking back and forth over recorded steps neither adds nor cuts an entry.
    ASSERT_TRUE (processor->undo());
    ASSERT_TRUE (processor->undo());
    ASSERT_TRUE (processor->redo());
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (access.history().size(), 3u);
    EXPECT_EQ (access.history().currentIndex(), 0u);
    EXPECT_TRUE (processor->canRedo());

    // An edit made after undoing replaces the redo steps, as any new step does.
    setPlainValue (*processor, "spark", 33.0f);
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (access.history().size(), 2u);
    ASSERT_TRUE (processor->redo());
    EXPECT_NEAR (plainValue (*processor, "spark"), 33.0f, 1.0e-4f);
    EXPECT_FALSE (processor->canRedo());
}
