/*
 * Moves one analysis off the caller's thread. start() claims the running flag and spawns the
 * thread, run() computes the report and publishes it under the mutex, and the destructor joins
 * before the members that thread uses are destroyed.
 */
#include "app/advisor/SetupAdvisorWorker.h"

#include "app/advisor/SetupAdvisor.h"

#include <system_error>

namespace vortisane
{
void setupAdvisorThreadMain (SetupAdvisorWorker* worker)
{
    juce::Thread::setCurrentThreadName ("Vortisane setup advisor");
    worker->run();
}

SetupAdvisorWorker::SetupAdvisorWorker (SetupAdvisorRequest requestToAnalyse) : request (std::move (requestToAnalyse)) {}

SetupAdvisorWorker::~SetupAdvisorWorker()
{
    cancel.store (true);

    if (thread.joinable())
        thread.join();
}

std::thread SetupAdvisorWorker::createThread()
{
    return std::thread (setupAdvisorThreadMain, this);
}

bool SetupAdvisorWorker::start()
{
    auto expected = false;

    // Of two overlapping calls, one swaps false for true; the other leaves the flag alone.
    if (! running.compare_exchange_strong (expected, true))
        return false;

    // A worker serves one run: a second thread would be assigned over a joinable one, which ends the
    // program.
    if (thread.joinable() || done.load())
    {
        // This call set running itself, so it must clear it again.
        running.store (false);
        return false;
    }

    try
    {
        thread = createThread();
        return true;
    }
    catch (const std::system_error&)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        result.summary = "The advisor worker could not start; no settings were changed.";
        running.store (false);
        // Set although nothing ran, so polling ends; completed and cancelled both stay false.
        done.store (true);
        return false;
    }
}

SetupAdvisorReport SetupAdvisorWorker::getResult() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return result;
}

void SetupAdvisorWorker::run()
{
    // Runs unlocked, so getResult() need not wait for the analysis.
    auto report = runSetupAdvisor (request, &cancel);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        result = std::move (report);
    }

    done.store (true);
    running.store (false);
}
} // namespace vortisane
