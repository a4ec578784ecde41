#include "processor/VortisaneAudioProcessor.h"

// Nothing in the processor writes workflow-restore marks yet: the group restore that marks its
// snapshots, and with it the session bookkeeping these marks drive, is still to come. Applying a
// marked snapshot therefore has nothing to bring back in step.
void VortisaneAudioProcessor::reconcileWorkflowRestoreMarks (const juce::ValueTree& appliedTree)
{
    juce::ignoreUnused (appliedTree);
}
