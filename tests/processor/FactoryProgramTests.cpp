// Selecting a factory program: the host's program list, what a selection changes and keeps, the
// Quarn session of a program with variations and its seeded jitters.

#include "creator/presets/FactoryBank.h"
#include "creator/presets/FactoryVariationRecipe.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

using namespace vortisane::testing;

namespace
{
// Each test gets a new fixture and so a new processor. The order of the two members matters:
// access is bound to *processor, which therefore has to be constructed first and destroyed last.
class FactoryPrograms : public ::testing::Test
{
protected:
    std::unique_ptr<VortisaneAudioProcessor> processor = makePluginProcessor();
    ProcessorTestAccess access { *processor };

    juce::ValueTree& root() { return processor->getParameterState().state; }
    double plain (const char* parameterId) { return nodeValue (processor->captureStateSnapshot(), parameterId); }

    // Flattens the snapshot, the Quarn session, the variation workflow, the history size and the
    // program index into one string, so a single comparison shows whether a call touched any of
    // them. A new piece of state that a selection may change has to be added here to be covered.
    juce::String everythingAsXml()
    {
        juce::String text = processor->captureStateSnapshot().toXmlString();
        const auto session = processor->getQuarnSession();
        text << session.baseline.toXmlString() << (int) session.seed << (int) session.personality;

        for (const auto& variant : session.variants)
            text << variant.toXmlString();

        for (const auto& variant : access.variation().getVariants())
            text << variant.toXmlString();

        return text << access.variation().getBaseline().toXmlString() << (int) access.variation().getSeed() << (int) access.history().size()
                    << processor->getCurrentProgram();
    }
};

// The order counts as well as the content: the pinned values below are listed in this order, and
// the test with a missing parameter relies on glitch being the first to take its draw.
const juce::StringArray jitteredIds { "glitch", "reverse", "resonance", "delay", "spectralWave", "dimension", "chaos" };
} // namespace

TEST_F (FactoryPrograms, TheHostSeesThirtySevenNamedProgramsAndNothingOutsideThem)
{
    EXPECT_EQ (processor->getNumPrograms(), 37);

    for (int i = 0; i < processor->getNumPrograms(); ++i)
        EXPECT_TRUE (processor->getProgramName (i).isNotEmpty()) << "program " << i;

    EXPECT_EQ (processor->getProgramName (0), "Init / subtle motion");
    EXPECT_EQ (processor->getProgramName (15), "BREAK MY DRUMS");
    EXPECT_EQ (processor->getProgramName (36), "Full mix - Small width");

    // Besides the two neighbours of the valid range 0 to 36, the extreme integers catch an index
    // check that overflows or narrows.
    for (const int outside : { -1, 37, INT_MIN, INT_MAX })
        EXPECT_TRUE (processor->getProgramName (outside).isEmpty()) << outside;

    // Renaming is accepted as a call but has no effect: the factory name is still there
    // afterwards.
    processor->changeProgramName (3, "Renamed");
    EXPECT_EQ (processor->getProgramName (3), "Prepared piano ghost");
}

TEST_F (FactoryPrograms, AnIndexOutsideTheBankChangesNothing)
{
    processor->setCurrentProgram (15);
    // Moves drive after program 15 was selected. If a bad index were clamped or fell back to
    // applying the current program again, this edit would be overwritten and the strings would
    // differ.
    setPlainValue (*processor, "drive", 71.0f);
    const auto before = everythingAsXml();

    for (const int outside : { -1, 37, INT_MIN, INT_MAX })
    {
        processor->setCurrentProgram (outside);
        EXPECT_EQ (everythingAsXml(), before) << outside;
        EXPECT_EQ (processor->getCurrentProgram(), 15);
    }
}

TEST_F (FactoryPrograms, ASelectionSetsTheListedValuesAndKeepsTheRest)
{
    // One row of the table: the values in before are set first, then the programs are selected in
    // order, and after lists what the snapshot must hold at the end.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> before;
        std::vector<int> programs;
        std::vector<std::pair<const char*, double>> after;
    };

    const Case cases[] {
        { "input is not listed by program 1", { { "input", 5.0f } }, { 1 }, { { "input", 5.0 }, { "drive", 32.0 } } },
        { "program 0 lists input", { { "input", 5.0f } }, { 0 }, { { "input", 0.0 } } },
        { "delay sync always goes to milliseconds", { { "delaySync", 3.0f } }, { 4 }, { { "delaySync", 0.0 } } },
        { "program 8 after 7 keeps what 8 leaves out",
          {},
          { 7, 8 },
          { { "crush", 52.0 }, { "reduce", 13.0 }, { "glitch", 93.0 }, { "division", 5.0 }, { "reverse", 77.0 }, { "drive", 22.0 } } },
        { "level match and result level are never listed",
          { { "matchSourceLevel", 0.0f }, { "resultLevel", -6.0f } },
          { 20 },
          { { "matchSourceLevel", 0.0 }, { "resultLevel", -6.0 } } },
        { "fractional values", {}, { 3 }, { { "resFreq", (double) 329.6f }, { "spectralRate", (double) 0.22f } } },
    };

    for (const auto& c : cases)
    {
        // Every case starts from its own processor. A selection keeps the values it does not list,
        // so with a shared one the leftovers of one case would leak into the next.
        auto fresh = makePluginProcessor();

        for (const auto& [id, value] : c.before)
            setPlainValue (*fresh, id, value);

        for (const auto program : c.programs)
            fresh->setCurrentProgram (program);

        const auto state = fresh->captureStateSnapshot();

        for (const auto& [id, value] : c.after)
            EXPECT_NEAR (nodeValue (state, id), value, 1.0e-4) << c.what << ": " << id;
    }
}

TEST_F (FactoryPrograms, TheLevelLockKeepsMixAndOutputOnly)
{
    for (const bool locked : { true, false })
    {
        auto fresh = makePluginProcessor();
        fresh->getParameterState().state.setProperty ("presetLevelLock", locked, nullptr);
        setPlainValue (*fresh, "mix", 40.0f);
        setPlainValue (*fresh, "output", -3.0f);
        // Drive is the control value: it must fall from 60 to 8 with the lock on or off, which
        // shows that the program was applied and that the lock holds back mix and output rather
        // than the whole selection.
        setPlainValue (*fresh, "drive", 60.0f);

        fresh->setCurrentProgram (0);

        const auto state = fresh->captureStateSnapshot();
        EXPECT_NEAR (nodeValue (state, "mix"), locked ? 40.0 : 100.0, 1.0e-4) << locked;
        EXPECT_NEAR (nodeValue (state, "output"), locked ? -3.0 : 0.0, 1.0e-4) << locked;
        EXPECT_NEAR (nodeValue (state, "drive"), 8.0, 1.0e-4) << locked;
    }
}

TEST_F (FactoryPrograms, TheMetadataDescribesTheProgramAndTheSnapshotCarriesItsIndex)
{
    // Stands for the name an earlier variant left behind. The selection has to remove the
    // property, or the new program would still carry that variant's name.
    root().setProperty ("quarnVariantName", "LEFT OVER", nullptr);
    processor->setCurrentProgram (15);

    EXPECT_EQ (root()["presetName"].toString(), "BREAK MY DRUMS");
    EXPECT_EQ (root()["presetCategory"].toString(), "Rhythmic");
    EXPECT_EQ (root()["presetTags"].toString(), "glitch,drums,fracture");
    EXPECT_EQ (root()["presetBestSource"].toString(), "drums");
    EXPECT_EQ ((int) root()["presetIntensity"], 65);
    EXPECT_EQ (root()["presetBank"].toString(), "Showcase");
    EXPECT_FALSE (root().hasProperty ("quarnVariantName"));
    EXPECT_EQ ((int) processor->captureStateSnapshot()["program"], 15);

    // Program 2 has no best source, intensity or bank. They must be written as empty, -1 and
    // empty, because otherwise drums, 65 and Showcase from program 15 would remain.
    processor->setCurrentProgram (2);
    EXPECT_EQ (root()["presetBestSource"].toString(), "");
    EXPECT_EQ ((int) root()["presetIntensity"], -1);
    EXPECT_EQ (root()["presetBank"].toString(), "");

    processor->setCurrentProgram (31);
    EXPECT_EQ (root()["presetBank"].toString(), "Everyday");
}

TEST_F (FactoryPrograms, EverySelectionIsOneUndoStepThatLeadsBackToThePreviousSound)
{
    // Starts the history from exactly one known entry, so the sizes below can be counted from 1.
    access.history().clear();
    processor->pushStateHistory (processor->captureStateSnapshot());

    const int sequence[] { 3, 15, 25, 23, 8 };
    size_t expected = 1;

    for (const auto program : sequence)
    {
        // Read before the selection, because this is the value that undo has to bring back.
        const auto drive = plain ("drive");
        processor->setCurrentProgram (program);
        // The expected size grows before the comparison, so the first selection must give 2
        // entries, and the entry it added is then at expected - 1, index 1.
        EXPECT_EQ (access.history().size(), ++expected) << program;
        EXPECT_EQ ((int) access.history().entry (expected - 1)["program"], program);

        ASSERT_TRUE (processor->undo());
        EXPECT_NEAR (plain ("drive"), drive, 1.0e-4) << program;
        // Goes forward again so that the next round starts from the selected program and its
        // selection adds an entry after this one.
        ASSERT_TRUE (processor->redo());
    }
}

TEST_F (FactoryPrograms, BreakMyDrumsBuildsACompleteSessionOfItsVariationsAndTwoJitters)
{
    processor->setCurrentProgram (15);

    // The seed depends on the program index alone: 0x53484F57 + 15 = 0x53484F66.
    EXPECT_EQ (access.variation().getSeed(), 0x53484F66u);

    const auto session = processor->getQuarnSession();
    ASSERT_TRUE (session.isComplete());
    // The session stores the choice Auto as it is. The personality in effect is worked out from
    // the seed when asked for, and this seed gives Melt.
    EXPECT_EQ (session.personality, vortisane::QuarnPersonality::Auto);
    EXPECT_EQ (resolveQuarnPersonality (session.personality, session.seed), vortisane::QuarnPersonality::Melt);
    EXPECT_EQ (session.chaosPercent, 35.0f);
    EXPECT_EQ (session.seed, 0x53484F66u);
    // -1 means that no variant is selected or kept yet.
    EXPECT_EQ (session.selectedVariant, -1);
    EXPECT_EQ (session.keptVariant, -1);
    EXPECT_EQ (session.history.size(), 1u);

    // The Before is the program's sound as it stands after the selection.
    const auto live = processor->captureStateSnapshot();
    // Compares parameter values, so the baseline has to be captured after the program's values
    // were applied and not before.
    EXPECT_TRUE (changedIds (live, session.baseline).isEmpty());
    EXPECT_EQ ((int) session.baseline["program"], 15);

    const auto& program = getFactoryProgram (15);

    // The program's two named variations fill the first two of the four places, in the order of
    // the bank.
    for (size_t v = 0; v < 2; ++v)
    {
        const auto& variation = program.variations[v];
        const auto& variant = session.variants[v];
        EXPECT_EQ (variant["quarnVariantName"].toString(), variation.name);

        juce::StringArray listed;

        for (const auto& value : variation.values)
        {
            // Exact equality, without a tolerance: a variation's value must arrive in the tree
            // unrounded, as the float in the bank widened to double.
            EXPECT_EQ (nodeValue (variant, value.parameterId), (double) value.value) << variation.name << " " << value.parameterId;
            listed.add (value.parameterId);
        }

        // The check runs one way only. A variation may list a value the baseline already has,
        // which then does not show up as changed, but nothing outside its list may differ.
        for (const auto& id : changedIds (session.baseline, variant))
            EXPECT_TRUE (listed.contains (id)) << variation.name << " also changes " << id;
    }

    // The places left over are jitters of the baseline. They carry no variation name, which is how
    // they are told apart from the named ones.
    for (size_t v = 2; v < 4; ++v)
    {
        const auto& variant = session.variants[v];
        EXPECT_FALSE (variant.hasProperty ("quarnVariantName"));

        const auto changed = changedIds (session.baseline, variant);
        // Five and not seven, because a small offset can snap back to the baseline value and then
        // does not count as a change.
        EXPECT_GE (changed.size(), 5) << "variant " << v;

        for (const auto& id : changed)
        {
            EXPECT_TRUE (jitteredIds.contains (id)) << "variant " << v << " changes " << id;
            // 0.18 x 0.358 of the 0..100 range, plus half a snapping step.
            EXPECT_LE (std::abs (nodeValue (variant, id) - nodeValue (session.baseline, id)), 6.45) << id;
        }
    }

    // The variation workflow offers the same Before and variants, as copies of its own.
    const auto baseline = access.variation().getBaseline();
    const auto variants = access.variation().getVariants();
    ASSERT_EQ (variants.size(), 4u);
    // isEquivalentTo compares contents, while the inequality compares whether both handles refer
    // to the same tree. Together they demand equal but separate trees: with a shared one, an edit
    // in the workflow would also alter the session.
    EXPECT_TRUE (baseline.isEquivalentTo (session.baseline));
    EXPECT_NE (baseline, session.baseline);

    for (size_t v = 0; v < 4; ++v)
    {
        EXPECT_TRUE (variants[v].isEquivalentTo (session.variants[v])) << v;
        EXPECT_NE (variants[v], session.variants[v]) << v;
    }

    // Selecting does not audition: the sound is the program's, not a variant's.
    EXPECT_NEAR (plain ("glitch"), 58.0, 1.0e-4);
}

TEST_F (FactoryPrograms, TheSessionIsTheSameEveryTimeTheProgramIsSelected)
{
    processor->setCurrentProgram (15);
    const auto first = processor->getQuarnSession();

    // An edit and another program come between the two selections, so equal variants show that the
    // jitters depend on the program and its seed and not on the sound that was live before.
    setPlainValue (*processor, "glitch", 5.0f);
    processor->setCurrentProgram (7);
    processor->setCurrentProgram (15);
    const auto second = processor->getQuarnSession();

    // The recent-preset list travels with every snapshot and has grown in between; it is browsing
    // history, not part of the sound.
    const auto withoutHistory = [] (const juce::ValueTree& variant)
    {
        // Removes the property from a copy, because a ValueTree is a handle and removing it
        // directly would change the session's own variant.
        auto copy = variant.createCopy();
        copy.removeProperty ("recentPresetHistory", nullptr);
        return copy.toXmlString();
    };

    for (size_t v = 0; v < 4; ++v)
        EXPECT_EQ (withoutHistory (first.variants[v]), withoutHistory (second.variants[v])) << v;
}

TEST_F (FactoryPrograms, ProgramsWithOneVariationGetThreeJitters)
{
    const std::pair<int, const char*> cases[] { { 23, "FLOAT" }, { 24, "DREAM DECAY" } };

    for (const auto& [index, name] : cases)
    {
        processor->setCurrentProgram (index);
        const auto session = processor->getQuarnSession();
        ASSERT_TRUE (session.isComplete()) << index;
        // The same rule as for program 15, with another index: 23 gives 0x53484F57 + 23 =
        // 0x53484F6E.
        EXPECT_EQ (session.seed, (uint32_t) index + 0x53484F57u);
        EXPECT_EQ (session.variants[0]["quarnVariantName"].toString(), name);

        // One named variation takes place 0, so the jitters start at 1 here instead of 2.
        for (size_t v = 1; v < 4; ++v)
        {
            EXPECT_FALSE (session.variants[v].hasProperty ("quarnVariantName")) << index << " " << v;

            for (const auto& id : changedIds (session.baseline, session.variants[v]))
                EXPECT_TRUE (jitteredIds.contains (id)) << index << " variant " << v << " changes " << id;
        }
    }
}

TEST_F (FactoryPrograms, AProgramWithoutVariationsEmptiesTheSessionAndTheWorkflowButKeepsTheSeed)
{
    // Fills the session and the workflow first; on a new processor the checks for emptiness below
    // would have nothing to prove.
    processor->setCurrentProgram (15);
    ASSERT_EQ (access.variation().getVariants().size(), 4u);

    processor->setCurrentProgram (16);

    const auto session = processor->getQuarnSession();
    EXPECT_FALSE (session.isComplete());
    EXPECT_FALSE (session.baseline.isValid());
    EXPECT_TRUE (session.history.empty());
    EXPECT_TRUE (access.variation().getVariants().empty());
    EXPECT_FALSE (access.variation().getBaseline().isValid());
    // Still the seed of program 15. Had program 16 set one by the same rule, it would end in 67.
    EXPECT_EQ (access.variation().getSeed(), 0x53484F66u);
}

TEST_F (FactoryPrograms, NamedVariationsIgnoreTheLevelLock)
{
    root().setProperty ("presetLevelLock", true, nullptr);
    setPlainValue (*processor, "mix", 30.0f);
    processor->setCurrentProgram (15);

    const auto session = processor->getQuarnSession();
    // The lock works on the selection, so the baseline keeps the user's mix of 30. The first
    // variation then writes its own 60 over it, and the second its own output of -4.
    EXPECT_NEAR (nodeValue (session.baseline, "mix"), 30.0, 1.0e-4);
    EXPECT_EQ (nodeValue (session.variants[0], "mix"), 60.0);
    EXPECT_EQ (nodeValue (session.variants[1], "output"), -4.0);
}

TEST_F (FactoryPrograms, JitteredVariantsMatchTheirPinnedValues)
{
    // Both arrays follow the order of jitteredIds. For example, glitch is 58 in program 15 and
    // comes out as 62.3 in variant 2 and 58.6 in variant 3. The pinned values must match to the
    // last bit, so any change to the order of draws, the seed or the rounding shows up here.
    struct Golden
    {
        int program;
        size_t variant;
        std::array<float, 7> pinned;    // from this implementation, exactly
        std::array<double, 7> emulated; // an independent single-precision emulation, to one decimal
    };

    const Golden goldens[] {
        { 15,
          2,
          { 62.2999992f, 16.2000008f, 26.2000008f, 10.4000006f, 23.7000008f, 19.7000008f, 14.3000002f },
          { 62.3, 16.2, 26.2, 10.4, 23.7, 19.7, 14.3 } },
        { 15,
          3,
          { 58.6000023f, 23.1000004f, 31.1000004f, 12.1000004f, 21.3999996f, 25.1000004f, 15.9000006f },
          { 58.6, 23.1, 31.1, 12.1, 21.4, 25.1, 15.9 } },
        { 23,
          1,
          { 4.0999999f, 46.9000015f, 22.1000004f, 71.4000015f, 65.0999985f, 80.5999985f, 15.9000006f },
          { 4.1, 46.9, 22.1, 71.4, 65.1, 80.6, 15.9 } },
    };

    for (const auto& golden : goldens)
    {
        processor->setCurrentProgram (golden.program);
        const auto variant = processor->getQuarnSession().variants[golden.variant];

        for (int i = 0; i < jitteredIds.size(); ++i)
        {
            const auto value = nodeValue (variant, jitteredIds[i]);
            EXPECT_EQ (value, (double) golden.pinned[(size_t) i]) << golden.program << " " << jitteredIds[i];
            // The second check does not rest on the implementation's own output. Its tolerance of
            // 0.1 allows for values noted to one decimal.
            EXPECT_NEAR (value, golden.emulated[(size_t) i], 0.1) << golden.program << " " << jitteredIds[i];
        }
    }
}

TEST_F (FactoryPrograms, TheJitterTakesItsDrawEvenForAMissingParameter)
{
    processor->setCurrentProgram (15);
    const auto baseline = processor->getQuarnSession().baseline;
    const auto& program = getFactoryProgram (15);

    // Counter past the named variations, so both calls jitter with the same seed.
    uint64_t counterA = 2, counterB = 2;
    // Each recipe works on its own counter and advances it by one per call. With a shared counter
    // the second call would get number 3 and draw other values.
    const FactoryVariationRecipe recipeA (processor->getParameterState(), program, counterA);
    const FactoryVariationRecipe recipeB (processor->getParameterState(), program, counterB);

    auto withoutGlitch = baseline.createCopy();
    // Takes away the first parameter in the jitter order. If its draw were skipped, each of the
    // six others would get the draw meant for the one before it, and the comparison below would
    // fail.
    withoutGlitch.removeChild (withoutGlitch.getChildWithProperty ("id", "glitch"), nullptr);

    const auto complete = recipeA (baseline, 0xA08DD998u, 0.358f);
    const auto missing = recipeB (withoutGlitch, 0xA08DD998u, 0.358f);

    EXPECT_EQ (counterA, 3u);
    EXPECT_FALSE (missing.getChildWithProperty ("id", "glitch").isValid());

    for (int i = 1; i < jitteredIds.size(); ++i)
        EXPECT_EQ (nodeValue (missing, jitteredIds[i]), nodeValue (complete, jitteredIds[i])) << jitteredIds[i];

    // The recipe and the removal above worked on copies, so the session's baseline still has its
    // parameter.
    EXPECT_TRUE (baseline.getChildWithProperty ("id", "glitch").isValid());
}

TEST_F (FactoryPrograms, SetParameterByIdSnapsClampsAndSkipsWhatItCannotSet)
{
    const auto before = processor->captureStateSnapshot().toXmlString();
    processor->setParameterById ("noSuchParameter", 3.0f);
    // NaN passes through ordinary range comparisons, since they are all false for it, so it needs
    // a check of its own. Like an unknown id, it must leave the snapshot as it was.
    processor->setParameterById ("drive", std::nanf (""));
    EXPECT_EQ (processor->captureStateSnapshot().toXmlString(), before);

    // The rows show both steps. Values outside the range end at its limit, such as tone -5 at 250,
    // and values inside it go to the nearest step: division 3.4 to 3, 3.6 to 4, and drive 12.34 to
    // 12.3.
    const std::tuple<const char*, float, double> cases[] {
        { "tone", 30000.0f, 20000.0 }, { "tone", -5.0f, 250.0 },    { "division", 3.4f, 3.0 },
        { "division", 3.6f, 4.0 },     { "division", 40.0f, 5.0 },  { "drive", 12.34f, (double) 12.3f },
        { "delaySync", 2.0f, 2.0 },    { "input", -100.0f, -18.0 },
    };

    for (const auto& [id, value, expected] : cases)
    {
        processor->setParameterById (id, value);
        EXPECT_NEAR (plain (id), expected, 1.0e-3) << id << " " << value;
    }
}

TEST_F (FactoryPrograms, AProgramChosenOnAnotherThreadIsAppliedUnderTheMessageThreadsLock)
{
    std::atomic<bool> finished { false };
    std::thread hostThread (
            [&]
            {
                processor->setCurrentProgram (15);
                finished.store (true);
            });

    // The other thread needs this thread's message loop to run before it can get the lock, so
    // joining at once would leave both waiting for each other. The loop pumps for up to 500 turns
    // of 10 ms, about 5 s.
    for (int i = 0; i < 500 && ! finished.load(); ++i)
        pumpMessages (10);

    hostThread.join();
    ASSERT_TRUE (finished.load());
    EXPECT_EQ (processor->getCurrentProgram(), 15);
    EXPECT_EQ (root()["presetName"].toString(), "BREAK MY DRUMS");
    EXPECT_TRUE (processor->getQuarnSession().isComplete());
}
