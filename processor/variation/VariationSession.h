#pragma once

#include "creator/quarn/QuarnSessionStore.h"
#include "processor/source/SourceAnalysis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

// The variation workflow and the Quarn session: baseline A, the offered variants B1..B4, the seed of
// the last generation or mutation, and the session they were cut from. It builds variant trees from
// the trees it is handed and never applies one: the caller installs what it returns.
//
// Threads: everything runs on the message thread (a host's program or state call first takes the
// message manager's lock); the audio thread never reaches it.
class VariationSession
{
public:
    // The parameter state gives ranges and the host order; its values are never read or written.
    explicit VariationSession (juce::AudioProcessorValueTreeState& parameterState);

    // GENERATE 4: baseline becomes A and four seeded variants of it are offered; the session ends.
    void offerVariants (const juce::ValueTree& baseline, uint32_t seed, float amount, const juce::StringArray& lockedIds);

    // MUTATE: one variant of current, with A, the offered variants and the session forgotten.
    juce::ValueTree mutate (const juce::ValueTree& current, uint32_t seed, float amount, const juce::StringArray& lockedIds);

    // A seeded jitter of every unlocked creative parameter of base, then one to three stronger
    // pushes of the character stages. The same inputs always give the same tree.
    juce::ValueTree buildVariant (const juce::ValueTree& base, uint32_t seed, float amount, const juce::StringArray& lockedIds) const;

    // Builds a Quarn session from current (or, regenerating, from the session's Before with what the
    // user protects now taken from current) and makes its Before and variants A and B1..B4. AUTO
    // follows analysis when it is sure of the source's family.
    void generateQuarn (const juce::ValueTree& current, uint32_t seed, vortisane::QuarnPersonality personality, float chaosPercent,
                        const juce::StringArray& lockedIds, bool reducedMotion, bool fromSessionBaseline, const SourceAnalysis& analysis);

    // A and B1..B4 address this session's Before and variants.
    void adoptSession (const QuarnSession& session);

    // A workflow group restore as the session sees it: the current sound marked with the session's
    // seed and selected variant (before), the same tree with the group's unlocked controls back at
    // their Before values (after), and the copy of the session both were cut from.
    struct WorkflowRestore
    {
        juce::ValueTree before;
        juce::ValueTree after;
        QuarnSession session;
    };

    // Builds the restore of group (0 TONE, 1 RHYTHM, 2 SPACE) from the current snapshot, leaving the
    // effective locks of lockWord alone. False, with nothing built, when the group is unknown, the
    // session has no Before, no complete set of variants or no selected variant, or when every
    // restorable control already holds its Before value.
    bool prepareWorkflowRestore (unsigned group, const juce::ValueTree& current, uint64_t lockWord, WorkflowRestore& restore) const;

    // The restored sound becomes the stored form of the selected variant, in the session and among
    // the offered variants.
    void storeWorkflowRestore (const WorkflowRestore& restore);

    // Per group, the controls whose value in current differs from the session's Before, largest
    // change (in knob travel) first, at most four each; a sentence when there is no Before.
    juce::String describeQuarnChanges (const juce::ValueTree& current) const;

    // Brings the session's stored variant back in step with a marked workflow-restore snapshot that
    // was applied, while the session is still the one the marks name.
    void reconcileWorkflowRestoreMarks (const juce::ValueTree& appliedTree);

    // Whatever was being compared or auditioned is forgotten: no A, no variants, no session.
    void clear();

    // Puts back what was kept before an excursion (a preset audition): A, the variants, the session
    // (an incomplete one counts as none) and the seed, each as a copy of its own.
    void restore (const juce::ValueTree& savedBaseline, const std::vector<juce::ValueTree>& savedVariants, const QuarnSession& session,
                  uint32_t savedSeed);

    const juce::ValueTree& getBaseline() const noexcept { return baseline; }
    const std::vector<juce::ValueTree>& getVariants() const noexcept { return variants; }
    int getVariantCount() const noexcept { return static_cast<int> (variants.size()); }
    uint32_t getSeed() const noexcept { return seed; }
    void setSeed (uint32_t newSeed) noexcept { seed = newSeed; }

    QuarnSessionStore& getQuarnSessionStore() noexcept { return quarnSessionStore; }
    const QuarnSessionStore& getQuarnSessionStore() const noexcept { return quarnSessionStore; }

private:
    // Replaces the selected variant of session (a copy) and of the offered variants by copies of tree.
    void storeSelectedVariant (QuarnSession session, const juce::ValueTree& tree);

    juce::ValueTree buildQuarnVariant (const juce::ValueTree& base, uint32_t variantSeed, float amount, const juce::StringArray& lockedIds,
                                       const juce::StringArray& focusIds, int resolvedPersonality, int requestedPersonality) const;

    juce::AudioProcessorValueTreeState& parameters;
    juce::ValueTree baseline;
    std::vector<juce::ValueTree> variants;
    uint32_t seed = 0;
    QuarnSessionStore quarnSessionStore;
};
