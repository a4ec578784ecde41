/*
 * Checks the helpers that add, read and write PARAM nodes in a state tree. Each test builds a
 * small tree by hand with parameterNode, calls one helper and looks at the plain values in the
 * nodes. The reading and writing tests also make a processor, because its parameters supply the
 * ranges for converting between plain and normalised values.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::ValueTree parameterNode (const juce::String& id, double value)
{
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", id, nullptr);
    node.setProperty ("value", value, nullptr);
    return node;
}
} // namespace

TEST (ParameterTree, EnsureExtraNodesAppendsMissingTempoNodesAtTheEnd)
{
    juce::ValueTree tree ("VORTISANE_STATE");
    tree.appendChild (parameterNode ("drive", 30.0), nullptr);

    ensureExtraParameterNodes (tree);

    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ (tree.getChild (1)["id"].toString(), "delaySync");
    EXPECT_DOUBLE_EQ ((double) tree.getChild (1)["value"], 0.0);
    // The cast above would also turn a string or an integer into 0.0, so the stored type is
    // checked as well.
    EXPECT_TRUE (tree.getChild (1)["value"].isDouble());
    EXPECT_EQ (tree.getChild (2)["id"].toString(), "standaloneTempo");
    EXPECT_DOUBLE_EQ ((double) tree.getChild (2)["value"], 120.0);
}

TEST (ParameterTree, EnsureExtraNodesKeepsExistingValues)
{
    juce::ValueTree tree ("VORTISANE_STATE");
    tree.appendChild (parameterNode ("standaloneTempo", 95.5), nullptr);
    tree.appendChild (parameterNode ("delaySync", 5.0), nullptr);

    ensureExtraParameterNodes (tree);

    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (0)["value"], 95.5);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (1)["value"], 5.0);
}

TEST (ParameterTree, ReadNormalisedSnapsAndFallsBackToTheLiveValue)
{
    auto processor = makePluginProcessor();
    auto& state = processor->getParameterState();
    auto* ringFreq = state.getParameter ("ringFreq");
    auto* reduce = state.getParameter ("reduce");

    juce::ValueTree tree ("VORTISANE_STATE");
    tree.appendChild (parameterNode ("ringFreq", 5000.0), nullptr);
    tree.appendChild (parameterNode ("reduce", 7.4), nullptr);

    // 5000 must read as the top of the range, 1.0, and 7.4 as the step at 7.
    EXPECT_FLOAT_EQ (readParameterNodeNormalised (tree, *ringFreq), 1.0f);
    EXPECT_FLOAT_EQ (readParameterNodeNormalised (tree, *reduce), reduce->convertTo0to1 (7.0f));

    // The tree has no drive node, so the read must return the live 42.
    setPlainValue (*processor, "drive", 42.0f);
    auto* drive = state.getParameter ("drive");
    EXPECT_FLOAT_EQ (readParameterNodeNormalised (tree, *drive), drive->convertTo0to1 (42.0f));
}

TEST (ParameterTree, WriteNormalisedChangesOnlyExistingNodes)
{
    auto processor = makePluginProcessor();
    auto& state = processor->getParameterState();

    juce::ValueTree tree ("VORTISANE_STATE");
    tree.appendChild (parameterNode ("reduce", 1.0), nullptr);
    // A ValueTree variable refers to shared data, so plain assignment would leave the check below
    // comparing the tree with itself.
    const auto before = tree.createCopy();

    writeParameterNodeNormalised (tree, *state.getParameter ("drive"), 0.5f);
    EXPECT_TRUE (tree.isEquivalentTo (before));

    auto* reduce = state.getParameter ("reduce");
    // Normalised 2.0 is limited to 1.0, which is 32 for this parameter; 9.6 below is stored as the
    // step at 10.
    writeParameterNodeNormalised (tree, *reduce, 2.0f);
    EXPECT_DOUBLE_EQ ((double) tree.getChild (0)["value"], 32.0);

    writeParameterNodeNormalised (tree, *reduce, reduce->convertTo0to1 (9.6f));
    EXPECT_DOUBLE_EQ ((double) tree.getChild (0)["value"], 10.0);
}
