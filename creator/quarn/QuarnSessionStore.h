#pragma once

#include "creator/quarn/QuarnSession.h"

#include <functional>

// The processor's holder of the current Quarn session. Every read and write goes through its lock;
// callers never hold the lock themselves, and every tree handed out is a deep copy.
class QuarnSessionStore
{
public:
    QuarnSessionStore() = default;

    // Back to a fresh, incomplete session.
    void reset();

    // Replaces the whole session (restoring a project, host state or DNA).
    void set (const QuarnSession& newSession);

    // A copy of the session; its trees are shared with the store, so treat them as read-only.
    QuarnSession get() const;

    // Starts auditioning variant index (0..3) of a complete session: variantOut receives a deep copy
    // and the history another one, of which the 16 most recent are kept. False changes nothing.
    bool selectVariant (int index, juce::ValueTree& variantOut);

    // Keeps the variant being auditioned: keptOut receives a deep copy and the session's DNA id
    // becomes its hash. False (incomplete session, nothing selected) changes nothing.
    bool keepSelectedVariant (juce::ValueTree& keptOut);

private:
    QuarnSession storeAndCopy (const QuarnSession& newSession);

    friend QuarnSession buildQuarnSession (QuarnSessionStore&, const juce::ValueTree&, uint32_t, vortisane::QuarnPersonality, float, bool,
                                           const std::function<juce::ValueTree (const juce::ValueTree&, uint32_t, float)>&);

    juce::CriticalSection lock;
    QuarnSession session;

    JUCE_DECLARE_NON_COPYABLE (QuarnSessionStore)
};

// Makes a variant of the baseline from a variant seed and an amount.
using QuarnVariantRecipe = std::function<juce::ValueTree (const juce::ValueTree& baseline, uint32_t variantSeed, float amount)>;

// Builds a new session from a baseline: four variants made by the recipe with the seeds and the
// amount of the resolved personality. The recipes run without the store's lock; the finished
// session replaces the stored one, and a copy of it is returned.
QuarnSession buildQuarnSession (QuarnSessionStore& store, const juce::ValueTree& baseline, uint32_t seed,
                                vortisane::QuarnPersonality personality, float chaosPercent, bool reducedMotion,
                                const QuarnVariantRecipe& recipe);
