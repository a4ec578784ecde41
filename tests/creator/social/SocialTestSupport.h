#pragma once

// Fixtures of the social package tests: ramp and tone buffers, a PATH that a test controls, and
// fake ffmpeg programs that record what they were started with.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace vortisane::testing
{
// channels x frames where every channel holds its own sample index (exact in float up to 2^24).
inline juce::AudioBuffer<float> makeRamp (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, (float) i);

    return buffer;
}

inline juce::AudioBuffer<float> makeTone (int channels, int frames, double sampleRate, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, level * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate));

    return buffer;
}

// Sets PATH for the lifetime of the object (never unsets it: an unset PATH makes the C library
// search /bin and /usr/bin, which would find the real ffmpeg).
class ScopedPath
{
public:
    explicit ScopedPath (const juce::String& path)
    {
        if (const char* previous = std::getenv ("PATH"))
            saved = previous;

        ::setenv ("PATH", path.toRawUTF8(), 1);
    }

    ~ScopedPath() { ::setenv ("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

// A shell command writing the smallest finished MP4 (ftyp, moov, mdat boxes) to the last argument.
inline const char* const writeFinishedMp4 = "printf '\\000\\000\\000\\010ftyp\\000\\000\\000\\010moov\\000\\000\\000\\010mdat' > \"$last\"";

// A folder holding an executable "ffmpeg" shell script. versionBody runs for "-version"; encodeBody
// runs for an encode, after the arguments were written one per line to argv.txt and the process id
// to pid.txt. $last holds the last argument (the MP4 path).
class FakeFfmpeg
{
public:
    FakeFfmpeg (const juce::File& folderToUse, const juce::String& versionBody, const juce::String& encodeBody) : folder (folderToUse)
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("ffmpeg");
        script.replaceWithText ("#!/bin/sh\nPATH=/usr/bin:/bin\nif [ \"$1\" = \"-version\" ]; then\n" + versionBody
                                        + "\nfi\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argvFile().getFullPathName()
                                        + "'\necho $$ > '" + pidFile().getFullPathName() + "'\nfor last; do :; done\n" + encodeBody + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }

    juce::String path() const { return folder.getFullPathName(); }
    juce::File argvFile() const { return folder.getChildFile ("argv.txt"); }
    juce::File pidFile() const { return folder.getChildFile ("pid.txt"); }

private:
    juce::File folder;
};
} // namespace vortisane::testing
