/*
 * Checks how a QUARN session is written to a ValueTree and read back. Root properties hold the
 * scalars, and each saved state sits in its own child element with a role and an index. The
 * helpers give every state a different drive value, so a test can tell by one number which state
 * landed where. The writer and reader have different duties: the writer keeps the newest history
 * and always writes schema 2, while the reader clamps or defaults odd values, refuses damaged
 * trees and then leaves the caller's session alone.
 */
#include "creator/quarn/QuarnSessionTree.h"

#include <gtest/gtest.h>

#include <functional>

using vortisane::QuarnPersonality;

namespace
{
juce::ValueTree makeState (double drive)
{
    juce::ValueTree tree ("VORTISANE_STATE");
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", "drive", nullptr);
    node.setProperty ("value", drive, nullptr);
    tree.appendChild (node, nullptr);
    return tree;
}

double driveOf (const juce::ValueTree& state)
{
    // The value may be a number or, after XML, a string; the conversion to double handles both. A
    // state without a drive node reads as 0, which none of the states here use.
    return state.getChildWithProperty ("id", "drive").getProperty ("value");
}

// Every scalar but schemaVersion is set away from its default, so a field that is not carried over
// shows up. The states hold drive 1 for the baseline, 10 to 13 for the variants and 100 upwards
// for history.
QuarnSession makeCompleteSession (int historyEntries)
{
    QuarnSession session;
    session.personality = QuarnPersonality::Glass;
    session.chaosPercent = 62.5f;
    // The top bit is set, so a trip through a signed 32-bit value would turn it negative.
    session.seed = 0xDEADBEEFu;
    session.selectedVariant = 2;
    session.keptVariant = 1;
    session.reducedMotion = true;
    session.dnaId = "0123456789abcdef";
    session.parentDnaId = "fedcba9876543210";
    session.baseline = makeState (1.0);

    for (int i = 0; i < QuarnSession::numVariants; ++i)
        session.variants[(size_t) i] = makeState (10.0 + i);

    for (int i = 0; i < historyEntries; ++i)
        session.history.push_back (makeState (100.0 + i));

    return session;
}

juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}

// The written tree as a reader sees it after a trip through XML text (every value a string).
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    return juce::ValueTree::fromXml (tree.toXmlString());
}
} // namespace

TEST (QuarnSessionTree, WritesPropertiesInOrderAndTheLastSixteenHistoryEntries)
{
    auto session = makeCompleteSession (20);
    // Three values out of range to show where the writer steps in: it clamps the selection and the
    // chaos percent but passes the personality on. The reader is the one that clamps that.
    session.personality = static_cast<QuarnPersonality> (99);
    session.selectedVariant = 9;
    session.chaosPercent = 150.0f;

    const auto tree = writeQuarnSessionTree (session);

    EXPECT_EQ (propertyNames (tree).joinIntoString (" "),
               "schemaVersion personality chaosPercent seed selectedVariant keptVariant reducedMotion dnaId parentDnaId");
    EXPECT_EQ (static_cast<int> (tree["schemaVersion"]), 2);
    EXPECT_EQ (static_cast<int> (tree["personality"]), 99) << "the personality is written as the session holds it";
    EXPECT_EQ (static_cast<int> (tree["selectedVariant"]), 3);
    EXPECT_DOUBLE_EQ (static_cast<double> (tree["chaosPercent"]), 100.0);
    // The seed has to arrive as 3735928559; sign extension would make it -559038737.
    EXPECT_EQ (static_cast<juce::int64> (tree["seed"]), juce::int64 { 0xDEADBEEF }) << "no sign extension";

    // The children come in a fixed order: the baseline at 0, the variants at 1 to 4 and history
    // from 5.
    ASSERT_EQ (tree.getNumChildren(), 1 + 4 + 16);
    EXPECT_EQ (tree.getChild (0)["role"].toString(), "baseline");
    EXPECT_EQ (static_cast<int> (tree.getChild (0)["index"]), -1);

    for (int i = 0; i < 4; ++i)
    {
        const auto element = tree.getChild (1 + i);
        EXPECT_EQ (element["role"].toString(), "variant");
        EXPECT_EQ (static_cast<int> (element["index"]), i);
        EXPECT_EQ (driveOf (element.getChild (0)), 10.0 + i);
    }

    // Of the 20 entries the first four are dropped, so drive starts at 100 + 4 = 104. The index
    // counts from 0 again and does not keep the old position.
    for (int i = 0; i < 16; ++i)
    {
        const auto element = tree.getChild (5 + i);
        EXPECT_EQ (element["role"].toString(), "history");
        EXPECT_EQ (static_cast<int> (element["index"]), i);
        EXPECT_EQ (driveOf (element.getChild (0)), 104.0 + i) << "oldest of the last sixteen first";
    }

    // The written trees are copies: changing one never reaches the session.
    tree.getChild (0).getChild (0).getChild (0).setProperty ("value", -1.0, nullptr);
    EXPECT_EQ (driveOf (session.baseline), 1.0);
}

TEST (QuarnSessionTree, InvalidStatesWriteNoElement)
{
    auto session = makeCompleteSession (2);
    session.variants[2] = {};
    session.history[0] = {};

    const auto tree = writeQuarnSessionTree (session);
    // One baseline, three of four variants and one of two history entries remain. Invalid states
    // are skipped, with no empty element to mark the gap.
    EXPECT_EQ (tree.getNumChildren(), 1 + 3 + 1);
}

TEST (QuarnSessionTree, RoundTripGivesTheSessionBackWithSchemaTwo)
{
    auto session = makeCompleteSession (5);
    // The reader accepts and keeps a schema of 1, so the 2 expected below has to come from the
    // writer, whatever the session holds.
    session.schemaVersion = 1;

    QuarnSession read;
    // Starts with text so that the check below proves a successful read clears it.
    juce::String error = "stale";
    ASSERT_TRUE (readQuarnSessionTree (throughXml (writeQuarnSessionTree (session)), read, error));
    EXPECT_TRUE (error.isEmpty());

    EXPECT_EQ (read.schemaVersion, 2);
    EXPECT_EQ (read.personality, session.personality);
    EXPECT_EQ (read.chaosPercent, session.chaosPercent);
    EXPECT_EQ (read.seed, session.seed);
    EXPECT_EQ (read.selectedVariant, session.selectedVariant);
    EXPECT_EQ (read.keptVariant, session.keptVariant);
    EXPECT_EQ (read.reducedMotion, session.reducedMotion);
    EXPECT_EQ (read.dnaId, session.dnaId);
    EXPECT_EQ (read.parentDnaId, session.parentDnaId);
    // Compared as XML text because the values read back are strings while the originals are
    // numbers.
    EXPECT_EQ (read.baseline.toXmlString(), session.baseline.toXmlString());

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (read.variants[i].toXmlString(), session.variants[i].toXmlString());

    ASSERT_EQ (read.history.size(), 5u);

    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ (driveOf (read.history[i]), 100.0 + (double) i);
}

// Each row changes one root attribute of a complete session tree, as text the way XML holds it.
TEST (QuarnSessionTree, ReaderClampsAndDefaults)
{
    struct Row
    {
        const char* property;
        const char* text; // nullptr removes the property
        std::function<bool (const QuarnSession&)> check;
    };

    // The seed is parsed as a 64-bit number and cut to its low 32 bits: 4294967296 is 2^32 and
    // leaves 0, while -1 leaves all bits set. The indices are clamped to -1 to 3 and the
    // personality to the table's ends. For the chaos percent a finite number is clamped, even one
    // too large for a float such as 1e300, while a missing or non-finite one becomes 35.
    const Row rows[] {
        { "seed", "4294967295", [] (const QuarnSession& s) { return s.seed == 0xFFFFFFFFu; } },
        { "seed", "4294967296", [] (const QuarnSession& s) { return s.seed == 0u; } },
        { "seed", "-1", [] (const QuarnSession& s) { return s.seed == 0xFFFFFFFFu; } },
        { "selectedVariant", "7", [] (const QuarnSession& s) { return s.selectedVariant == 3; } },
        { "selectedVariant", "-5", [] (const QuarnSession& s) { return s.selectedVariant == -1; } },
        { "keptVariant", "12", [] (const QuarnSession& s) { return s.keptVariant == 3; } },
        { "personality", "20", [] (const QuarnSession& s) { return s.personality == QuarnPersonality::Enhance; } },
        { "personality", "-3", [] (const QuarnSession& s) { return s.personality == QuarnPersonality::Auto; } },
        { "chaosPercent", "150", [] (const QuarnSession& s) { return s.chaosPercent == 100.0f; } },
        { "chaosPercent", "1e300", [] (const QuarnSession& s) { return s.chaosPercent == 100.0f; } },
        { "chaosPercent", nullptr, [] (const QuarnSession& s) { return s.chaosPercent == 35.0f; } },
        { "chaosPercent", "nan", [] (const QuarnSession& s) { return s.chaosPercent == 35.0f; } },
        { "chaosPercent", "inf", [] (const QuarnSession& s) { return s.chaosPercent == 35.0f; } },
        { "chaosPercent", "-inf", [] (const QuarnSession& s) { return s.chaosPercent == 35.0f; } },
        // Exponents past any double's range read as infinity or zero, not as what an int wraps them to
        // (10 and 0.1 here).
        { "chaosPercent", "1e4294967297", [] (const QuarnSession& s) { return s.chaosPercent == 35.0f; } },
        { "chaosPercent", "1e-4294967297", [] (const QuarnSession& s) { return s.chaosPercent == 0.0f; } },
        { "chaosPercent", "2.5e00000000000000000001", [] (const QuarnSession& s) { return s.chaosPercent == 25.0f; } },
        { "schemaVersion", "1", [] (const QuarnSession& s) { return s.schemaVersion == 1; } },
        { "reducedMotion", nullptr, [] (const QuarnSession& s) { return ! s.reducedMotion; } },
    };

    for (const auto& row : rows)
    {
        // Each row starts from a fresh tree, so one row's change cannot carry into the next.
        auto tree = throughXml (writeQuarnSessionTree (makeCompleteSession (1)));

        if (row.text == nullptr)
            tree.removeProperty (row.property, nullptr);
        else
            tree.setProperty (row.property, juce::String (row.text), nullptr);

        QuarnSession read;
        juce::String error;
        ASSERT_TRUE (readQuarnSessionTree (tree, read, error)) << row.property << " " << error;
        EXPECT_TRUE (row.check (read)) << row.property << "=" << (row.text != nullptr ? row.text : "(missing)");
    }
}

TEST (QuarnSessionTree, ReaderRefusalsLeaveTheSessionUntouched)
{
    const juce::String foreign = "The QUARN session payload belongs to another product or is damaged.";
    const juce::String schema = "This QUARN session schema is not supported by this Vortisane version.";
    const juce::String incomplete = "The QUARN session does not contain an exact baseline and four variants.";

    struct Row
    {
        const char* name;
        std::function<juce::ValueTree (juce::ValueTree)> damage;
        juce::String expected;
    };

    // Child 4 is the variant with index 3. getChild returns a handle to the node, so changes made
    // through it reach the tree itself.
    const auto lastVariant = [] (juce::ValueTree& tree) { return tree.getChild (4); };

    const Row rows[] {
        { "invalid tree", [] (juce::ValueTree) { return juce::ValueTree(); }, foreign },
        { "other root",
          [] (juce::ValueTree t) { return juce::ValueTree::fromXml (t.toXmlString().replace ("VORTISANE_QUARN_SESSION", "OTHER")); },
          foreign },
        { "schema 3",
          [] (juce::ValueTree t)
          {
              // Schemas 1 and 2 are read; 3 is refused. A missing version is refused too, not
              // taken for a default.
              t.setProperty ("schemaVersion", "3", nullptr);
              return t;
          },
          schema },
        { "schema missing",
          [] (juce::ValueTree t)
          {
              t.removeProperty ("schemaVersion", nullptr);
              return t;
          },
          schema },
        { "variant index 4",
          [lastVariant] (juce::ValueTree t)
          {
              // With index 4 the element no longer counts as a variant, which leaves the last slot
              // empty.
              lastVariant (t).setProperty ("index", 4, nullptr);
              return t;
          },
          incomplete },
        { "variant with two children",
          [lastVariant] (juce::ValueTree t)
          {
              // An element must hold exactly one state. With two there is no telling which is
              // meant, and the variant counts as missing, just as it does with none.
              lastVariant (t).appendChild (makeState (5.0), nullptr);
              return t;
          },
          incomplete },
        { "variant with no child",
          [lastVariant] (juce::ValueTree t)
          {
              lastVariant (t).removeAllChildren (nullptr);
              return t;
          },
          incomplete },
        { "role in other case",
          [] (juce::ValueTree t)
          {
              // Roles are matched with regard to case, so this leaves the session without a
              // baseline.
              t.getChild (0).setProperty ("role", "Baseline", nullptr);
              return t;
          },
          incomplete },
    };

    for (const auto& row : rows)
    {
        const auto tree = row.damage (throughXml (writeQuarnSessionTree (makeCompleteSession (2))));

        // The target has seed 42 and no history, while the damaged tree carries another seed and
        // two history entries. A reader that filled the target before finishing its checks would
        // fail here.
        auto untouched = makeCompleteSession (0);
        untouched.seed = 42;
        juce::String error = "stale";
        EXPECT_FALSE (readQuarnSessionTree (tree, untouched, error)) << row.name;
        EXPECT_EQ (error, row.expected) << row.name;
        EXPECT_EQ (untouched.seed, 42u) << row.name;
        EXPECT_TRUE (untouched.history.empty()) << row.name;
    }
}

TEST (QuarnSessionTree, LaterElementsWinAndTheFirstSixteenHistoryEntriesAreRead)
{
    // This tree goes to the reader without a trip through XML, so its values are still numbers and
    // not text.
    auto tree = writeQuarnSessionTree (makeCompleteSession (0));

    for (int i = 0; i < 20; ++i)
        writeQuarnStateElement (tree, "history", i, makeState (200.0 + i));

    // A second baseline and a second variant 1 follow the ones already written, and the later
    // element replaces the earlier. The unknown role after them must be ignored without failing
    // the read.
    writeQuarnStateElement (tree, "baseline", -1, makeState (7.0));
    writeQuarnStateElement (tree, "variant", 1, makeState (70.0));
    writeQuarnStateElement (tree, "somethingElse", 0, makeState (0.5));

    QuarnSession read;
    juce::String error;
    ASSERT_TRUE (readQuarnSessionTree (tree, read, error)) << error;
    EXPECT_EQ (driveOf (read.baseline), 7.0);
    EXPECT_EQ (driveOf (read.variants[1]), 70.0);
    EXPECT_EQ (driveOf (read.variants[2]), 12.0);
    // The reader stops taking history after sixteen entries and so keeps 200 to 215. The writer
    // does the opposite and keeps the last sixteen, but a tree it wrote from a session has no more
    // than that.
    ASSERT_EQ (read.history.size(), 16u);
    EXPECT_EQ (driveOf (read.history.front()), 200.0);
    EXPECT_EQ (driveOf (read.history.back()), 215.0);
}
