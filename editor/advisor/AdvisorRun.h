#pragma once

#include "app/advisor/SetupAdvisorReport.h"
#include "app/advisor/SetupAdvisorRequest.h"
#include "app/advisor/SetupAdvisorWorker.h"
#include "editor/status/EditorFeedback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The editor's side of one setup advisor run at a time: starts and cancels the worker, picks up its
// report, keeps the request and report of the last run for the support bundle, and tells the outcome
// on the status line. The editor shows the dialogs and sets the advisor button's caption from what
// these calls answer.
//
// Message thread only: every call, the dialog answers and the destructor (which waits for a running
// worker's thread, after requestCancel() asked it to stop).
class AdvisorRun
{
public:
    // The product version every request and acknowledgement names.
    static constexpr const char* productVersion = "2.13.3";

    enum class Launch
    {
        cancelRequested,   // a run was going (or finished but not yet picked up): it was asked to stop
        needsConfirmation, // nothing started: the caller asks the user first
        started,
        failedToStart
    };

    explicit AdvisorRun (EditorFeedback& feedback);

    // Cancels a run that exists; otherwise asks for confirmation when confirmFirst is set; otherwise
    // takes a request and starts a worker on a copy of it.
    Launch launch (bool confirmFirst, const std::function<vortisane::SetupAdvisorRequest()>& makeRequest);

    // Once the worker is done: takes its report, destroys the worker and returns the report. A completed
    // run's report is for the result dialog; any other outcome has already been told on the status line
    // and comes back with completed false.
    std::optional<vortisane::SetupAdvisorReport> poll();

    bool hasWorker() const noexcept { return advisorWorker != nullptr; }
    void requestCancel() noexcept;

    // Skip in the start-up offer: acknowledges and tells the outcome.
    void skipOffer();

    // Acknowledges a result dialog answer; the error text, empty when saved.
    juce::String acknowledgeResult();

    // Close in the result dialog, with the error of its acknowledgement.
    void closeResult (const juce::String& acknowledgementError);

    // Writes the support bundle of the last run to the chosen file and tells the outcome.
    bool exportBundle (const juce::File& chosen);

    const vortisane::SetupAdvisorRequest& lastRequest() const noexcept { return lastAdvisorRequest; }
    const vortisane::SetupAdvisorReport& lastReport() const noexcept { return lastAdvisorReport; }

    // Where the acknowledgement is read and written; the user's file unless a test says otherwise.
    juce::File acknowledgementFile;

    // Makes the worker of a run; tests hand in workers whose thread cannot start.
    std::function<std::unique_ptr<vortisane::SetupAdvisorWorker> (vortisane::SetupAdvisorRequest)> makeWorker;

    // The dialogs' texts.
    static juce::MessageBoxOptions confirmationOptions();
    static juce::MessageBoxOptions resultOptions (const vortisane::SetupAdvisorReport& report);
    static juce::String resultMessage (const vortisane::SetupAdvisorReport& report);

private:
    EditorFeedback& feedback;
    std::unique_ptr<vortisane::SetupAdvisorWorker> advisorWorker;
    vortisane::SetupAdvisorRequest lastAdvisorRequest;
    vortisane::SetupAdvisorReport lastAdvisorReport;

    JUCE_DECLARE_NON_COPYABLE (AdvisorRun)
};
