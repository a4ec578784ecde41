/*
 * Binds the workflow panel's services to one processor. The parameter pointer and standalone flag
 * are taken once, while the lambdas ask the processor again at each call and therefore see its
 * current state.
 */
#include "editor/workflow/WorkflowServices.h"

#include "processor/VortisaneAudioProcessor.h"

WorkflowServices workflowServicesFor (VortisaneAudioProcessor& processor)
{
    WorkflowServices services;
    services.parameters = &processor.getParameterState();
    services.standalone = processor.isStandalone();
    services.lockWord = [&processor] { return processor.getMacroLocks(); };
    services.setLockGroups = [&processor] (unsigned groupBits, int focus) { processor.setMacroLockGroups (groupBits, focus); };
    services.restoreGroup = [&processor] (unsigned group) { return processor.restoreWorkflowGroup (group); };
    services.describeChanges = [&processor] { return processor.describeQuarnChanges(); };
    services.hasCompleteQuarnResult = [&processor]
    {
        // Both checks below work on this one session value, so they cannot mix a baseline from one
        // session with variants from another.
        const auto session = processor.getQuarnSession();

        if (! session.baseline.isValid())
            return false;

        // A single invalid variant is enough to report the result as incomplete.
        for (const auto& variant : session.variants)
            if (! variant.isValid())
                return false;

        return true;
    };
    services.hostTempo = [&processor] { return std::make_pair (processor.getCurrentTempo(), processor.isTempoValid()); };
    return services;
}
