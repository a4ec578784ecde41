#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

// Counts the samples an MPEG audio stream holds by walking its frame headers, the way JUCE's MP3
// reader steps through the frames as it decodes them. That reader's own length is an estimate: the
// frame count of a VBR tag (which in files joined end to end describes the first file only) or the
// file size divided by the first frame's size (wrong for any variable bit rate file without a tag),
// and always 1152 samples a frame, twice the 576 that an MPEG-2 or 2.5 Layer III frame holds. A
// source decoded to that length loses what follows it, or fails where the estimate runs past the
// audio.
//
// The walk skips a leading ID3v2 tag, does not count a VBR tag frame ("Xing" or "Info") that opens
// the stream or follows a gap, and finds its way past a gap (a tag between joined files) within
// 32,768 bytes as the reader does, accepting only frames of the first frame's layer, version,
// sample rate and channel count. It reads every frame header once: call it off the message thread.
//
// Threads: pure apart from reading the stream it is given; any thread but the audio thread.
class Mp3FrameWalk
{
public:
    // Samples per channel in the frames found from the stream's start; 0 when no frame is found or
    // stop is set (checked every 4096 frames).
    static int64_t countSamples (juce::InputStream& stream, const std::atomic<bool>* stop = nullptr);

    // How far past a gap the walk looks for the next frame, as the reader does.
    static constexpr int resyncWindowBytes = 32'768;
};
