/*
 * Converts a session to a tree and back. Writing puts the settings on the root and wraps each
 * sound in its own child element; reading checks the type and schema, clamps the settings, sorts
 * the children by role and hands the session over only if it is complete. Both directions clamp
 * the chaos percentage and the variant indices, so a bad value in memory is not stored as such.
 */
#include "creator/quarn/QuarnSessionTree.h"

#include <cmath>

namespace
{
// These texts are the stored format. With a renamed one, existing trees would lose that setting or
// be refused.
const juce::Identifier schemaVersionId { "schemaVersion" };
const juce::Identifier personalityId { "personality" };
const juce::Identifier chaosPercentId { "chaosPercent" };
const juce::Identifier seedId { "seed" };
const juce::Identifier selectedVariantId { "selectedVariant" };
const juce::Identifier keptVariantId { "keptVariant" };
const juce::Identifier reducedMotionId { "reducedMotion" };
const juce::Identifier dnaIdId { "dnaId" };
const juce::Identifier parentDnaIdId { "parentDnaId" };
const juce::Identifier roleId { "role" };
const juce::Identifier indexId { "index" };

constexpr float defaultChaosPercent = 35.0f;
// Must match the last enum value, ENHANCE, or a newly added personality would be read back as this
// one.
constexpr int highestPersonality = 12;

// A clamp keeps NaN, and JUCE reads the attribute texts "nan" and "inf" as non-finite numbers, so
// anything that is not a finite number falls back to the default. The clamp comes before the
// narrowing, which keeps a huge value from overflowing the float (it clamps to 100 all the same).
float chaosPercentFrom (double chaos)
{
    if (! std::isfinite (chaos))
        return defaultChaosPercent;

    return static_cast<float> (juce::jlimit (0.0, 100.0, chaos));
}

// -1 stands for no variant and 3 is the last one, so 7 becomes 3 and -5 becomes -1.
int variantIndexFrom (const juce::var& value)
{
    return juce::jlimit (-1, 3, static_cast<int> (value));
}
} // namespace

void writeQuarnStateElement (juce::ValueTree& parent, const juce::String& role, int index, const juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    juce::ValueTree element (quarnStateElementType);
    element.setProperty (roleId, role, nullptr);
    element.setProperty (indexId, index, nullptr);
    // A ValueTree can have only one parent, so the session's own tree must not be attached here;
    // the copy leaves it free to be written again.
    element.appendChild (state.createCopy(), nullptr);
    parent.appendChild (element, nullptr);
}

juce::ValueTree writeQuarnSessionTree (const QuarnSession& session)
{
    juce::ValueTree root (quarnSessionTreeType);
    // Writes the current number and not the session's own, so a session read as schema 1 is stored
    // as 2.
    root.setProperty (schemaVersionId, QuarnSession::currentSchemaVersion, nullptr);
    root.setProperty (personalityId, static_cast<int> (session.personality), nullptr);
    root.setProperty (chaosPercentId, static_cast<double> (chaosPercentFrom (session.chaosPercent)), nullptr);
    // Widened to 64 bits because a seed above 2147483647 would turn negative in an int.
    root.setProperty (seedId, static_cast<juce::int64> (session.seed), nullptr);
    root.setProperty (selectedVariantId, juce::jlimit (-1, 3, static_cast<int> (session.selectedVariant)), nullptr);
    root.setProperty (keptVariantId, juce::jlimit (-1, 3, static_cast<int> (session.keptVariant)), nullptr);
    root.setProperty (reducedMotionId, session.reducedMotion, nullptr);
    root.setProperty (dnaIdId, session.dnaId, nullptr);
    root.setProperty (parentDnaIdId, session.parentDnaId, nullptr);

    writeQuarnStateElement (root, "baseline", -1, session.baseline);

    for (int i = 0; i < QuarnSession::numVariants; ++i)
        writeQuarnStateElement (root, "variant", i, session.variants[(size_t) i]);

    const auto& history = session.history;
    // With 20 entries this is 4: entries 4 to 19 are written, renumbered 0 to 15, and the oldest
    // four are dropped.
    const auto firstWritten = history.size() > QuarnSession::maximumHistorySize ? history.size() - QuarnSession::maximumHistorySize : 0;

    for (auto i = firstWritten; i < history.size(); ++i)
        writeQuarnStateElement (root, "history", static_cast<int> (i - firstWritten), history[i]);

    return root;
}

bool readQuarnSessionTree (const juce::ValueTree& tree, QuarnSession& sessionOut, juce::String& error)
{
    error.clear();

    if (! tree.isValid() || ! tree.hasType (quarnSessionTreeType))
    {
        error = "The QUARN session payload belongs to another product or is damaged.";
        return false;
    }

    const auto schema = static_cast<int> (tree.getProperty (schemaVersionId, 0));

    // A missing version reads as 0 and is refused. Schemas 1 and 2 are read in the same way.
    if (schema != 1 && schema != 2)
    {
        error = "This QUARN session schema is not supported by this Vortisane version.";
        return false;
    }

    // Filled locally so that a failure further down cannot leave the caller with half a session.
    QuarnSession session;
    session.schemaVersion = schema;
    // Clamping before the cast means the result is a declared enum value; 40 becomes 12, ENHANCE.
    session.personality = static_cast<vortisane::QuarnPersonality> (
            juce::jlimit (0, highestPersonality, static_cast<int> (tree.getProperty (personalityId, 0))));
    session.chaosPercent = tree.hasProperty (chaosPercentId) ? chaosPercentFrom (static_cast<double> (tree.getProperty (chaosPercentId)))
                                                             : defaultChaosPercent;
    // Keeps the low 32 bits, so a seed stored as the negative number -1 comes back as 4294967295.
    session.seed = static_cast<uint32_t> (static_cast<uint64_t> (static_cast<juce::int64> (tree.getProperty (seedId, juce::int64 { 0 }))));
    session.selectedVariant = variantIndexFrom (tree.getProperty (selectedVariantId, -1));
    session.keptVariant = variantIndexFrom (tree.getProperty (keptVariantId, -1));
    session.reducedMotion = static_cast<bool> (tree.getProperty (reducedMotionId, false));
    session.dnaId = tree.getProperty (dnaIdId).toString();
    session.parentDnaId = tree.getProperty (parentDnaIdId).toString();

    for (const auto& element : tree)
    {
        // A malformed or foreign child is skipped without an error; if it was a needed sound, the
        // completeness check below refuses the session.
        if (! element.hasType (quarnStateElementType) || element.getNumChildren() != 1)
            continue;

        // The copy has no parent and shares nothing with the tree being read.
        auto payload = element.getChild (0).createCopy();
        const auto role = element.getProperty (roleId).toString();
        const auto index = static_cast<int> (element.getProperty (indexId, -1));

        if (role == "baseline")
            session.baseline = payload;
        else if (role == "variant")
        {
            // An index outside the range is ignored and not clamped, since clamping would
            // overwrite variant 0 or 3. When an index or the baseline appears twice, the last one
            // wins.
            if (index >= 0 && index < QuarnSession::numVariants)
                session.variants[(size_t) index] = payload;
        }
        else if (role == "history")
        {
            // Entries are taken in child order and their index is not consulted, so the writer's
            // oldest-first order must be kept. Past 16, later entries are dropped.
            if (session.history.size() < QuarnSession::maximumHistorySize)
                session.history.push_back (payload);
        }
    }

    if (! session.isComplete())
    {
        error = "The QUARN session does not contain an exact baseline and four variants.";
        return false;
    }

    sessionOut = std::move (session);
    return true;
}
