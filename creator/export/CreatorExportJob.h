#pragma once

#include "core/BackgroundJob.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vortisane
{
// What an export job produces. The job behaves the same for every kind; owners use it to tell their
// jobs apart when they read the outcome. 3 is not used.
enum class CreatorExportKind : int
{
    wavExport = 1,      // a WAV file the user chose
    dragOutWav = 2,     // a WAV file in the temporary captures folder, dragged out afterwards
    socialPackage = 4,  // a social result package folder
    projectAutosave = 5 // the autosave generation of the current project
};

class CreatorExportJob;
} // namespace vortisane

// Everything a job needs, handed over once when the job is made.
struct CreatorExportRequest
{
    // Writes the export into target (a temporary file, or a temporary folder for folder jobs), stores
    // its progress from 0 to 1, stops early when cancel becomes true, and returns false with a
    // user-facing sentence in message when it fails. It runs on the job's thread and must not keep the
    // references it is given beyond its return.
    using Work = std::function<bool (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel,
                                     juce::String& message)>;

    vortisane::CreatorExportKind kind = vortisane::CreatorExportKind::wavExport;
    juce::File destination;
    bool destinationIsFolder = false;
    juce::Array<juce::File> requiredFiles;
    Work work;

    CreatorExportRequest() = default;
    CreatorExportRequest (CreatorExportRequest&&) = default;
    CreatorExportRequest& operator= (CreatorExportRequest&&) = default;

    // The work function may capture a whole project or a long capture: it is moved, never copied.
    CreatorExportRequest (const CreatorExportRequest&) = delete;
    CreatorExportRequest& operator= (const CreatorExportRequest&) = delete;
};

// What an owner polls from its timer.
struct CreatorExportProgress
{
    vortisane::CreatorExportKind kind = vortisane::CreatorExportKind::wavExport;
    int state = 0;
    float progress = 0.0f;
    juce::File destination;
    juce::String message;
};

// The only way to create a job. The job is idle: nothing is checked or started until start().
// Letting go of it cancels a running export and waits up to 10 seconds for its thread before the
// request (and with it everything the work function captured) is freed.
vortisane::JobPtr<vortisane::CreatorExportJob> makeCreatorExportJob (CreatorExportRequest&& request);

namespace vortisane
{
// Runs one export on its own thread so that the destination either receives the complete result in a
// single rename or stays exactly as it was. A file export is written to a temporary sibling file that
// then replaces the destination; a folder export is filled under "<name>.partial" beside the
// destination and renamed into place. A cancelled or failed export removes its temporary output.
class CreatorExportJob : public BackgroundJob
{
public:
    // Job states. completed, cancelled and failed are final.
    static constexpr int stateIdle = 0;
    static constexpr int stateChecking = 1;
    static constexpr int stateExporting = 2;
    static constexpr int stateCompleted = 3;
    static constexpr int stateCancelled = 4;
    static constexpr int stateFailed = 5;

    static bool isFinalState (int state) noexcept { return state >= stateCompleted; }

    // Checks the destination and the required files and starts the thread. False when the job was
    // started before (nothing changes) or a check failed (state 5, the reason in the message).
    bool start();

    // Safe from any thread; a poller that sees a final state also sees the message of that state.
    CreatorExportProgress getProgress() const;

    // Asks the work to stop; the job then ends as cancelled and removes its partial output. Does not wait.
    void cancel();

private:
    friend JobPtr<CreatorExportJob> (::makeCreatorExportJob) (CreatorExportRequest&&);

    explicit CreatorExportJob (CreatorExportRequest&& requestToRun);

    void run() override;
    void runFileExport();
    void runFolderExport();

    bool stopRequested() const;

    CreatorExportRequest request;
};
} // namespace vortisane
