#pragma once

namespace vortisane
{
// Whether the optional video encoder can be used. A known value (0 or more) answers without starting
// anything (anything but 0 means present); -1 starts "ffmpeg -version" by name, found through the
// PATH, reading /dev/null with its output discarded, and answers whether it exited with code 0 within three seconds.
// A process still running then is killed and reaped, and counts as absent.
//
// Blocks the calling thread for up to three seconds: the advisor worker's thread, never the message
// or audio thread.
bool probeEncoderAvailable (int known);
} // namespace vortisane
