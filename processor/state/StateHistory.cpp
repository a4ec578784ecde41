#include "processor/state/StateHistory.h"

void StateHistory::push (const juce::ValueTree& snapshot)
{
    if (! snapshot.isValid())
        return;

    if (! entries.empty() && index + 1 < entries.size())
        entries.erase (entries.begin() + static_cast<std::ptrdiff_t> (index + 1), entries.end());

    entries.push_back (snapshot.createCopy());

    if (entries.size() > maximumSize)
        entries.erase (entries.begin());

    index = entries.size() - 1;
}

bool StateHistory::stepBack (juce::ValueTree& snapshot)
{
    if (! canUndo())
        return false;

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
