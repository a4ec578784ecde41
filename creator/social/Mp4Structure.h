#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// Whether a file is a finished MP4 by its top-level boxes: "ftyp" first, a "moov" and an "mdat"
// somewhere, and box sizes that tile the file exactly. ffmpeg writes the "moov" box and patches the
// "mdat" size only when it finishes, so an encoder that died part way (killed by a signal, which
// reads as exit code 0 through juce::ChildProcess) leaves a file that fails here.
//
// Threads: any; reads the file and keeps no state.
bool isCompleteMp4 (const juce::File& file);
} // namespace vortisane
