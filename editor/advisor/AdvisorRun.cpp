/*
 * Takes one advisor run from launch to report, with the worker object itself as the run's only
 * state. launch() stores the request and creates the worker, poll() stores the report and destroys
 * the worker, and exportBundle() writes from that stored pair. Until poll() has collected a
 * worker, even a finished one, another launch() only asks it to cancel.
 */
#include "editor/advisor/AdvisorRun.h"

#include "app/advisor/AdvisorAcknowledgement.h"
#include "app/advisor/AdvisorReportJson.h"

AdvisorRun::AdvisorRun (EditorFeedback& f)
    : acknowledgementFile (vortisane::advisorAcknowledgementFile()),
      makeWorker ([] (vortisane::SetupAdvisorRequest request)
                  { return std::make_unique<vortisane::SetupAdvisorWorker> (std::move (request)); }),
      feedback (f)
{
}

AdvisorRun::Launch AdvisorRun::launch (bool confirmFirst, const std::function<vortisane::SetupAdvisorRequest()>& makeRequest)
{
    if (advisorWorker != nullptr)
    {
        advisorWorker->requestCancel();
        feedback.setStatusMessage ("ADVISOR CANCELLATION REQUESTED / NO SETTINGS CHANGED", 105);
        return Launch::cancelRequested;
    }

    // Returns before makeRequest is called, so the stored request stays that of the last run; a
    // later call with confirmFirst false starts the new one.
    if (confirmFirst)
        return Launch::needsConfirmation;

    // The member keeps the request for exportBundle(), while the worker gets its own copy.
    lastAdvisorRequest = makeRequest();
    advisorWorker = makeWorker (lastAdvisorRequest);

    // A null worker and a failed start() share the failure path below. The reset there matters: a
    // worker left behind would turn the next launch() into a cancellation.
    if (advisorWorker != nullptr && advisorWorker->start())
    {
        feedback.setStatusMessage ("LOCAL ADVISOR RUNNING OFF THE AUDIO AND MESSAGE CALLBACKS", 300);
        return Launch::started;
    }

    advisorWorker.reset();
    feedback.setStatusMessage ("THE LOCAL ADVISOR WORKER COULD NOT START", 105);
    return Launch::failedToStart;
}

std::optional<vortisane::SetupAdvisorReport> AdvisorRun::poll()
{
    if (advisorWorker == nullptr || ! advisorWorker->isDone())
        return std::nullopt;

    // Stored before the reset, which destroys the worker that holds it.
    lastAdvisorReport = advisorWorker->getResult();
    // The thread has stored its report and is leaving: the join is immediate.
    advisorWorker.reset();

    // A completed run sets no message here, because its report goes to the result dialog. A
    // stopped one shows its summary in capitals, or a fixed text when the summary is empty.
    if (! lastAdvisorReport.completed || lastAdvisorReport.cancelled)
        feedback.setStatusMessage (lastAdvisorReport.summary.isEmpty() ? juce::String ("ADVISOR STOPPED / NO SETTINGS CHANGED")
                                                                       : lastAdvisorReport.summary.toUpperCase(),
                                   105);

    return lastAdvisorReport;
}

void AdvisorRun::requestCancel() noexcept
{
    // The worker stays in place after this; poll() still has to collect it.
    if (advisorWorker != nullptr)
        advisorWorker->requestCancel();
}

void AdvisorRun::skipOffer()
{
    juce::String error;
    vortisane::saveAdvisorAcknowledgement (acknowledgementFile, productVersion, error);
    feedback.setStatusMessage (error.isNotEmpty() ? error : juce::String ("SETUP ADVISOR SKIPPED / AVAILABLE ON DEMAND"), 105);
}

// Hands the error back instead of showing it, so that the message of the chosen answer does not
// overwrite it; closeResult() shows it in place of its own.
juce::String AdvisorRun::acknowledgeResult()
{
    juce::String error;
    vortisane::saveAdvisorAcknowledgement (acknowledgementFile, productVersion, error);
    return error;
}

void AdvisorRun::closeResult (const juce::String& acknowledgementError)
{
    feedback.setStatusMessage (
            acknowledgementError.isNotEmpty() ? acknowledgementError : juce::String ("ADVISOR CLOSED / NO SETTINGS CHANGED"), 105);
}

bool AdvisorRun::exportBundle (const juce::File& chosen)
{
    juce::String error;

    if (! vortisane::exportRedactedSupportBundle (chosen, lastAdvisorRequest, lastAdvisorReport, error))
    {
        feedback.setStatusMessage (error, 105);
        return false;
    }

    feedback.setStatusMessage ("REDACTED SUPPORT BUNDLE EXPORTED / NO AUDIO, PATHS, PRESETS, PROJECT OR DNA", 105);
    return true;
}

juce::MessageBoxOptions AdvisorRun::confirmationOptions()
{
    return juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::InfoIcon)
            .withTitle ("Run Vortisane's local setup advisor?")
            .withMessage ("This optional offline check measures only local limits and produces no telemetry. Skip leaves every setting "
                          "unchanged; ADVISOR remains available on demand.")
            .withButton ("Run Advisor")
            .withButton ("Skip");
}

juce::String AdvisorRun::resultMessage (const vortisane::SetupAdvisorReport& report)
{
    return report.summary + "\n\n" + report.observations.joinIntoString ("\n") + "\n\nRecommendations:\n"
            + report.recommendations.joinIntoString ("\n");
}

// The dialog reports its answer as a number tied to the button order, so reordering these changes
// what the answer means.
juce::MessageBoxOptions AdvisorRun::resultOptions (const vortisane::SetupAdvisorReport& report)
{
    return juce::MessageBoxOptions()
            .withIconType (juce::MessageBoxIconType::InfoIcon)
            .withTitle ("Vortisane Setup & Performance Advisor")
            .withMessage (resultMessage (report))
            .withButton ("Apply Visual Advice")
            .withButton ("Export Redacted Support")
            .withButton ("Close");
}
