// Audio files a user loads as a source: the first byte picks the extension the file is given (so the
// format named by it is tried first, as for a file the user picked), the rest is the file. It is opened,
// budgeted and decoded as the preparation job does; whatever the file holds, the reader must not crash,
// hang or leak, and a decoded source must be finite and no longer than the reader said it would be.
#include "processor/source/DecodedSourceBudget.h"
#include "processor/source/SourceFileReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include <unistd.h>

namespace
{
// Larger claims are real files' business (the job allocates what the budget allows); here they
// would only make each input slow.
constexpr int64_t largestFramesDecoded = 1 << 21;

const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3", ".bwf", ".aiff", ".bin" };

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    static const bool registered = (manager.registerBasicFormats(), true);
    juce::ignoreUnused (registered);
    return manager;
}

juce::File scratchFile (const char* extension)
{
    // One file per extension, in the fuzzer's own temporary folder, overwritten by each input.
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                       .getChildFile ("source-file-fuzzer-" + juce::String (getpid()));
    static const bool made = folder.createDirectory().wasOk();
    static const bool removedAtExit = std::atexit ([] { folder.deleteRecursively(); }) == 0;
    juce::ignoreUnused (made, removedAtExit);
    return folder.getChildFile (juce::String ("input") + extension);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto file = scratchFile (extensions[data[0] % std::size (extensions)]);

    if (! file.replaceWithData (data + 1, size - 1))
        __builtin_trap();

    SourceFileReader source;
    const auto opened = source.open (formats(), file);
    const auto* reader = source.getReader();

    if (opened == SourceFileReader::OpenResult::noReader || reader == nullptr || reader->lengthInSamples <= 0
        || reader->numChannels <= 0 || opened == SourceFileReader::OpenResult::unreadableHeader)
        return 0;

    // An MP3's frames are walked for its length, as the job does before it budgets the decode.
    source.measureEstimatedLength();
    const auto present = source.getFramesPresent();

    if (present < 0 || present > source.getClaimedFrames())
        __builtin_trap();

    auto estimate = estimateDecodedSource (source.getClaimedFrames(), reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict == DecodeEstimate::refuse || present <= 0)
        return 0;

    estimate = estimateDecodedSource (present, reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict == DecodeEstimate::refuse || present > largestFramesDecoded)
        return 0;

    if (estimate.channels < 1 || estimate.channels > 2)
        __builtin_trap();

    juce::AudioBuffer<float> samples (estimate.channels, (int) present);
    const auto decoded = source.decode (samples);

    if (decoded == SourceFileReader::DecodeResult::decoded)
    {
        if (samples.getNumSamples() > present || samples.getNumChannels() != estimate.channels)
            __builtin_trap();

        for (int c = 0; c < samples.getNumChannels(); ++c)
            for (int i = 0; i < samples.getNumSamples(); ++i)
                if (! std::isfinite (samples.getSample (c, i)))
                    __builtin_trap();
    }

    return 0;
}
