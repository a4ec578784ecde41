#include "app/advisor/EncoderProbe.h"

#include "core/ChildProcessRunner.h"

namespace vortisane
{
namespace
{
constexpr int probeTimeoutMilliseconds = 3000;
constexpr int pollIntervalMilliseconds = 2;
} // namespace

bool probeEncoderAvailable (int known)
{
    if (known >= 0)
        return known != 0;

    // The child reads /dev/null and its output goes to /dev/null, so a chatty binary cannot fill a
    // pipe and stall, nor take the terminal. One still running at the limit is killed and reaped.
    return ChildProcessRunner::run ({ "ffmpeg", "-version" }, probeTimeoutMilliseconds, 0, nullptr, pollIntervalMilliseconds).succeeded();
}
} // namespace vortisane
