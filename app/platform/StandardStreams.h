#pragma once

namespace vortisane::StandardStreams
{
// Puts the null device on each of standard input, output and error that the process was started
// without. A desktop launcher or a shell line such as `Vortisane <&- >&- 2>&-` can start the program
// with them closed; the next files it opens then take their numbers. JUCE's message queue opens its
// socket pair first, so every line later written to "stderr" (a damaged settings file set aside, a
// failed settings write, the audio server's library complaining) went into that queue's socket: the
// message thread found it readable for good and spun at full load, and with enough such lines the
// socket would fill and the next posted message would block the message thread.
//
// Must run before anything else opens a descriptor, that is before JUCE starts up. Returns how many
// of the three were closed and now lead to the null device; a stream that is open is left as it is.
int attachNullDeviceToClosed();
} // namespace vortisane::StandardStreams
