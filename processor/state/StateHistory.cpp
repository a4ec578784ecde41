/*
 * Keeps a linear undo list of snapshots with one cursor: push cuts the list behind the cursor and
 * appends, and the two step functions move the cursor and hand out the entry it lands on. The
 * index always names an existing entry, or is 0 while the list is empty. The static functions work
 * on snapshots alone: they write, read and strip the marks of a group restore, and compare two
 * snapshots by sound.
 */
#include "processor/state/StateHistory.h"

#include "processor/parameters/ParameterTable.h"

namespace
{
const juce::Identifier groupRestoreMark { "workflowGroupRestore" };
const juce::Identifier restoreSeedMark { "workflowRestoreSeed" };
const juce::Identifier restoreVariantMark { "workflowRestoreVariant" };
} // namespace

void StateHistory::push (const juce::ValueTree& snapshot)
{
    if (! snapshot.isValid())
        return;

    // With five entries and index 2, entries 3 and 4 go, and the new one becomes index 3 of four.
    if (! entries.empty() && index + 1 < entries.size())
        entries.erase (entries.begin() + static_cast<std::ptrdiff_t> (index + 1), entries.end());

    entries.push_back (snapshot.createCopy());

    if (entries.size() > maximumSize)
        entries.erase (entries.begin());

    // Taken from the final size, since dropping the oldest entry moves the others down by one.
    index = entries.size() - 1;
}

bool StateHistory::stepBack (juce::ValueTree& snapshot)
{
    if (! canUndo())
        return false;

    // canUndo has ruled out index 0, so the unsigned index cannot wrap.
    --index;

    // A handle of its own, in case anything reacting to the applied values touches the history.
    snapshot = entries[static_cast<size_t> (index)];
    return true;
}

bool StateHistory::stepForward (juce::ValueTree& snapshot)
{
    if (! canRedo())
        return false;

    ++index;
    snapshot = entries[static_cast<size_t> (index)];
    return true;
}

bool StateHistory::canUndo() const noexcept
{
    return ! entries.empty() && index > 0;
}

bool StateHistory::canRedo() const noexcept
{
    return index + 1 < entries.size();
}

void StateHistory::clear() noexcept
{
    entries.clear();
    index = 0;
}

void StateHistory::markWorkflowRestore (juce::ValueTree& snapshot, uint32_t sessionSeed, int selectedVariant)
{
    snapshot.setProperty (groupRestoreMark, true, nullptr);
    snapshot.setProperty (restoreSeedMark, static_cast<juce::int64> (sessionSeed), nullptr);
    snapshot.setProperty (restoreVariantMark, selectedVariant, nullptr);
}

void StateHistory::removeWorkflowRestoreMarks (juce::ValueTree& tree)
{
    for (const auto& mark : { groupRestoreMark, restoreSeedMark, restoreVariantMark })
        tree.removeProperty (mark, nullptr);
}

bool StateHistory::isWorkflowRestore (const juce::ValueTree& tree)
{
    return static_cast<bool> (tree.getProperty (groupRestoreMark, false));
}

bool StateHistory::workflowRestoreMarksMatch (const juce::ValueTree& tree, uint32_t sessionSeed, int selectedVariant)
{
    // A seed of 2^31 or more is stored as a positive 64-bit number; reading it as int would turn it
    // negative and never match again.
    const auto storedSeed = static_cast<juce::int64> (tree.getProperty (restoreSeedMark, juce::int64 { -1 }));
    const auto storedVariant = static_cast<int> (tree.getProperty (restoreVariantMark, -1));
    // An unmarked tree reads as seed -1, which no widened 32-bit seed equals, so it never matches.
    return storedSeed == static_cast<juce::int64> (sessionSeed) && storedVariant == selectedVariant;
}

bool StateHistory::holdTheSameSound (const juce::ValueTree& a, const juce::ValueTree& b)
{
    const auto locks = [] (const juce::ValueTree& t) { return static_cast<juce::int64> (t.getProperty ("macroLocks", juce::int64 { 0 })); };

    if (locks (a) != locks (b))
        return false;

    for (const auto* id : parameterIdTable)
    {
        // A parameter missing from a tree reads as 0 and so equals a stored 0; narrowing to float
        // hides differences finer than float precision.
        const auto value = [id] (const juce::ValueTree& t)
        { return static_cast<float> (static_cast<double> (t.getChildWithProperty ("id", id).getProperty ("value"))); };

        if (value (a) != value (b))
            return false;
    }

    return true;
}
