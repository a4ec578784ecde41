#include "app/advisor/EncoderProbe.h"

#include <juce_core/juce_core.h>

namespace vortisane
{
namespace
{
constexpr int probeTimeoutMilliseconds = 3000;
constexpr int pollIntervalMilliseconds = 2;
// After a kill the child is gone within a moment; its exit is collected so no zombie stays behind.
constexpr int reapTimeoutMilliseconds = 1000;

bool probeExecutableSucceeds (const char* const* arguments, int numArguments, int timeoutMilliseconds)
{
    juce::StringArray argumentList;

    for (int i = 0; i < numArguments; ++i)
        argumentList.add (arguments[i]);

    juce::ChildProcess process;

    // No stream flags: the child's output goes to /dev/null, so a chatty binary cannot fill a pipe and
    // stall. A missing executable still "starts" on POSIX and exits with 255.
    if (! process.start (argumentList, 0))
        return false;

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();

    while (process.isRunning())
    {
        if (juce::Time::getMillisecondCounterHiRes() - startedAt >= timeoutMilliseconds)
        {
            process.kill();
            const auto killedAt = juce::Time::getMillisecondCounterHiRes();

            while (process.isRunning() && juce::Time::getMillisecondCounterHiRes() - killedAt < reapTimeoutMilliseconds)
                juce::Thread::sleep (pollIntervalMilliseconds);

            return false;
        }

        juce::Thread::sleep (pollIntervalMilliseconds);
    }

    return process.getExitCode() == 0;
}
} // namespace

bool probeEncoderAvailable (int known)
{
    if (known >= 0)
        return known != 0;

    static constexpr const char* arguments[] { "ffmpeg", "-version" };
    return probeExecutableSucceeds (arguments, 2, probeTimeoutMilliseconds);
}
} // namespace vortisane
