#include "processor/VortisaneAudioProcessor.h"
#include "processor/parameters/VariationLocks.h"

// Variation and Quarn on the message thread: the session builds and keeps the trees; here they meet
// the lock word, the live sound and the undo history.

juce::StringArray VortisaneAudioProcessor::takeLockedIds (const juce::StringArray& lockedIds)
{
    setMacroLocks (lockedIds);
    return effectiveLockedParameterIds (macroLockMask.load(), lockedIds);
}

void VortisaneAudioProcessor::generateVariants (uint32_t seed, float amount, const juce::StringArray& lockedIds)
{
    const auto locked = takeLockedIds (lockedIds);
    variation.offerVariants (captureStateSnapshot(), seed, amount, locked);

    // The sound stays A, so this is no undo step; the variants are new state all the same.
    applyStateSnapshot (variation.getBaseline());
    tellHostOfStateChange();
}

void VortisaneAudioProcessor::mutate (uint32_t seed, float amount, const juce::StringArray& lockedIds)
{
    recordHandEdits();
    const auto locked = takeLockedIds (lockedIds);
    const auto variant = variation.mutate (captureStateSnapshot(), seed, amount, locked);
    applyStateSnapshot (variant);
    pushStateHistory (variant);
}

bool VortisaneAudioProcessor::restoreBaseline()
{
    if (! variation.getBaseline().isValid())
        return false;

    recordHandEdits();
    const auto baseline = variation.getBaseline();
    applyStateSnapshot (baseline);
    pushStateHistory (captureStateSnapshot());
    return true;
}

bool VortisaneAudioProcessor::selectVariant (int index)
{
    if (static_cast<unsigned int> (index) >= static_cast<unsigned int> (variation.getVariantCount()))
        return false;

    recordHandEdits();
    const auto variant = variation.getVariants()[static_cast<size_t> (index)];
    applyStateSnapshot (variant);
    pushStateHistory (captureStateSnapshot());
    return true;
}

void VortisaneAudioProcessor::generateQuarn (uint32_t seed, vortisane::QuarnPersonality personality, float chaosPercent,
                                             const juce::StringArray& lockedIds, bool reducedMotion, bool fromSessionBaseline)
{
    recordHandEdits();
    const auto locked = takeLockedIds (lockedIds);

    // Only AUTO reads the loaded source's analysis.
    const auto analysis = personality == vortisane::QuarnPersonality::Auto ? getSourceAnalysis() : SourceAnalysis {};

    variation.generateQuarn (captureStateSnapshot(), seed, personality, chaosPercent, locked, reducedMotion, fromSessionBaseline, analysis);

    if (! auditionQuarnVariant (0))
        applyStateSnapshot (variation.getBaseline());
}

bool VortisaneAudioProcessor::auditionQuarnVariant (int index)
{
    juce::ValueTree variant;

    if (! getQuarnSessionStore().selectVariant (index, variant))
        return false;

    if (variant.isValid())
    {
        recordHandEdits();
        applyStateSnapshot (variant);
        pushStateHistory (variant);
    }

    return true;
}

bool VortisaneAudioProcessor::keepQuarnVariant()
{
    juce::ValueTree kept;

    if (! getQuarnSessionStore().keepSelectedVariant (kept))
        return false;

    // The variant as stored, so edits made while auditioning it are replaced.
    if (kept.isValid())
    {
        recordHandEdits();
        applyStateSnapshot (kept);
        pushStateHistory (kept);
    }

    return true;
}

bool VortisaneAudioProcessor::restoreQuarnBaseline()
{
    const auto session = getQuarnSession();

    if (! session.baseline.isValid())
        return false;

    recordHandEdits();
    applyStateSnapshot (session.baseline);
    pushStateHistory (session.baseline);
    return true;
}

bool VortisaneAudioProcessor::restoreWorkflowGroup (unsigned group)
{
    VariationSession::WorkflowRestore restore;

    if (! variation.prepareWorkflowRestore (group, captureStateSnapshot(), macroLockMask.load(), restore))
        return false;

    // Both entries carry the marks, so undo and redo bring the session's variant along.
    pushStateHistory (restore.before);
    applyStateSnapshot (restore.after);
    pushStateHistory (restore.after);
    variation.storeWorkflowRestore (restore);
    markStateDirty();
    return true;
}
