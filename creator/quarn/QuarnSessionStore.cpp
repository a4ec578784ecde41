/*
 * Builds sessions and guards the current one while variants are auditioned and kept. A build works
 * on a local session and swaps it in at the end; selecting then records the choice and the
 * history, and keeping depends on that recorded choice. Each store method takes the lock once for
 * its whole step.
 */
#include "creator/quarn/QuarnSessionStore.h"

#include "core/ContentHash.h"

void QuarnSessionStore::reset()
{
    const juce::ScopedLock scope (lock);
    session = QuarnSession {};
}

void QuarnSessionStore::set (const QuarnSession& newSession)
{
    const juce::ScopedLock scope (lock);
    session = newSession;
}

QuarnSession QuarnSessionStore::get() const
{
    const juce::ScopedLock scope (lock);
    return session;
}

// Storing and copying under one lock keeps another thread's set or reset from slipping in between,
// which would hand the builder a session it did not build.
QuarnSession QuarnSessionStore::storeAndCopy (const QuarnSession& newSession)
{
    const juce::ScopedLock scope (lock);
    session = newSession;
    return session;
}

bool QuarnSessionStore::selectVariant (int index, juce::ValueTree& variantOut)
{
    const juce::ScopedLock scope (lock);

    // The unsigned cast turns -1 into a huge number, so one comparison rejects both negative and
    // too large indices.
    if (! session.isComplete() || static_cast<unsigned int> (index) >= static_cast<unsigned int> (QuarnSession::numVariants))
        return false;

    session.selectedVariant = index;
    variantOut = session.variants[static_cast<size_t> (index)].createCopy();

    session.history.push_back (variantOut.createCopy());

    // The Before copy is the oldest entry, so the sixteenth audition pushes it out.
    while (session.history.size() > QuarnSession::maximumHistorySize)
        session.history.erase (session.history.begin());

    return true;
}

bool QuarnSessionStore::keepSelectedVariant (juce::ValueTree& keptOut)
{
    const juce::ScopedLock scope (lock);

    // The range is checked again because set accepts a session without looking at its selection.
    if (! session.isComplete() || session.selectedVariant < 0 || session.selectedVariant >= QuarnSession::numVariants)
        return false;

    session.keptVariant = session.selectedVariant;
    keptOut = session.variants[static_cast<size_t> (session.selectedVariant)].createCopy();
    session.dnaId = hashTreeXmlHex (keptOut);
    return true;
}

//==============================================================================
QuarnSession buildQuarnSession (QuarnSessionStore& store, const juce::ValueTree& baseline, uint32_t seed,
                                vortisane::QuarnPersonality personality, float chaosPercent, bool reducedMotion,
                                const QuarnVariantRecipe& recipe)
{
    QuarnSession session;
    session.baseline = baseline.isValid() ? baseline.createCopy() : juce::ValueTree {};
    session.seed = seed;
    session.personality = personality;
    session.chaosPercent = juce::jlimit (0.0f, 100.0f, chaosPercent);
    session.reducedMotion = reducedMotion;

    // AUTO and ??? draw their amount range and seed tag from the personality they resolve to.
    const auto resolved = static_cast<int> (resolveQuarnPersonality (personality, seed));
    const auto amount = quarnAmountForChaos (resolved, session.chaosPercent);
    const auto seedTag = getQuarnPersonality (resolved).seedTag;

    // Without a recipe the variants stay invalid and the session incomplete, which every user of
    // the store already treats as "nothing to audition".
    jassert (recipe != nullptr);

    if (recipe != nullptr)
    {
        // Unsigned arithmetic wraps, so any seed works; the variants' seeds lie 0, 7919, 15838 and
        // 23757 above seed plus tag. The recipe receives the session's own baseline and must copy
        // it before changing anything.
        for (uint32_t i = 0; i < static_cast<uint32_t> (QuarnSession::numVariants); ++i)
            session.variants[i] = recipe (session.baseline, seed + i * 7919u + seedTag, amount).createCopy();
    }

    session.history.push_back (session.baseline.createCopy());

    return store.storeAndCopy (session);
}
