#pragma once

// Audio files made at test time (no binary fixtures in the repository), and a scripted audio
// format whose readers can be held inside a read or made to fail, for the preparation tests.

#include "tests/support/TestProcessors.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace vortisane::testing
{
// A test signal whose value tells channel and frame apart.
inline float fixtureSignal (int channel, int64_t frame, double sampleRate)
{
    const auto frequency = 220.0 * (channel + 1);
    return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) frame / sampleRate));
}

// The folder tests write their audio into: inside the test's own temporary HOME.
inline juce::File fixtureFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("fixtures");
    folder.createDirectory();
    return folder;
}

// Writes frames x channels of fixtureSignal with the given format; returns the file.
inline juce::File writeAudioFile (juce::AudioFormat& format, const juce::String& name, int channels, double sampleRate, int bitsPerSample,
                                  int64_t frames, int qualityOption = 0)
{
    auto file = fixtureFolder().getChildFile (name);
    file.deleteFile();

    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, {}, qualityOption));

    if (writer == nullptr)
        return {};

    stream.release(); // the writer owns it now

    constexpr int chunk = 8192;
    juce::AudioBuffer<float> buffer (channels, chunk);

    for (int64_t offset = 0; offset < frames; offset += chunk)
    {
        const auto count = (int) juce::jmin<int64_t> (chunk, frames - offset);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < count; ++i)
                buffer.setSample (c, i, fixtureSignal (c, offset + i, sampleRate));

        writer->writeFromAudioSampleBuffer (buffer, 0, count);
    }

    writer.reset();
    return file;
}

inline juce::File writeWav (const juce::String& name, int channels, double sampleRate, int64_t frames, int bits = 16)
{
    juce::WavAudioFormat wav;
    return writeAudioFile (wav, name, channels, sampleRate, bits, frames);
}

// A canonical 16-byte-fmt WAV header whose data chunk claims dataBytes, followed by only the bytes
// given (the reader takes its length from the header).
// formatTag: 1 for integer PCM, 3 for IEEE floats.
inline juce::File writeWavHeader (const juce::String& name, int channels, int sampleRate, int bits, uint32_t dataBytes,
                                  const juce::MemoryBlock& data = {}, short formatTag = 1)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = (uint16_t) (channels * bits / 8);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (formatTag);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.write (data.getData(), data.getSize());

    auto file = fixtureFolder().getChildFile (name);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

//==============================================================================
// Named gates a scripted reader waits at: the test learns when a reader has arrived and decides
// when it may go on.
class ReaderGates
{
public:
    struct Gate
    {
        juce::WaitableEvent arrived { true };
        juce::WaitableEvent released { true };
        std::atomic<std::thread::id> arrivedOn {}; // the thread that arrived last
    };

    static ReaderGates& instance()
    {
        static ReaderGates gates;
        return gates;
    }

    std::shared_ptr<Gate> get (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& gate = gates[name];

        if (gate == nullptr)
            gate = std::make_shared<Gate>();

        return gate;
    }

    bool waitUntilArrived (const juce::String& name, int milliseconds = 10000) { return get (name)->arrived.wait (milliseconds); }
    void release (const juce::String& name) { get (name)->released.signal(); }

    void releaseAll()
    {
        const std::lock_guard<std::mutex> lock (mutex);

        for (auto& entry : gates)
            entry.second->released.signal();
    }

    void reset()
    {
        releaseAll();
        const std::lock_guard<std::mutex> lock (mutex);
        gates.clear();
    }

private:
    std::mutex mutex;
    std::map<juce::String, std::shared_ptr<Gate>> gates;
};

// A ".scripted" file is a line of text: "<frames> <channels> <sampleRate> <behaviour> [gate name]".
// Behaviours: "plain" reads fixtureSignal; "gate" waits at the named gate on its first read;
// "fail" fails every read from frame 65,536 on; "stall" waits at the named gate while its header is
// read (storage that does not answer), then reads as "plain".
class ScriptedAudioFormat : public juce::AudioFormat
{
public:
    ScriptedAudioFormat() : juce::AudioFormat ("Scripted audio", ".scripted") {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return { 32 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override
    {
        std::unique_ptr<juce::InputStream> stream (source);
        const auto words = juce::StringArray::fromTokens (stream->readEntireStreamAsString(), " \n", "");

        if (words.size() < 4)
        {
            if (! deleteStreamIfOpeningFails)
                stream.release();

            return nullptr;
        }

        if (words[3] == "stall" && words.size() > 4)
        {
            auto g = ReaderGates::instance().get (words[4]);
            g->arrivedOn.store (std::this_thread::get_id());
            g->arrived.signal();
            g->released.wait (20000);
        }

        // As with every format, a reader that opens owns the stream from then on.
        return new Reader (stream.release(), words[0].getLargeIntValue(), words[1].getIntValue(), words[2].getDoubleValue(), words[3],
                           words.size() > 4 ? words[4] : juce::String());
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;

private:
    class Reader : public juce::AudioFormatReader
    {
    public:
        Reader (juce::InputStream* source, int64_t frames, int channels, double rate, const juce::String& behaviourName,
                const juce::String& gateName)
            : juce::AudioFormatReader (source, "Scripted audio"), behaviour (behaviourName), gate (gateName)
        {
            lengthInSamples = frames;
            numChannels = (unsigned int) channels;
            sampleRate = rate;
            bitsPerSample = 32;
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                          int numSamples) override
        {
            if (behaviour == "gate" && ! passedGate)
            {
                passedGate = true;
                auto g = ReaderGates::instance().get (gate);
                g->arrived.signal();
                g->released.wait (20000);
            }

            if (behaviour == "fail" && startSampleInFile + numSamples > 65'536)
                return false;

            for (int c = 0; c < numDestChannels; ++c)
                if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                    for (int i = 0; i < numSamples; ++i)
                        dest[startOffsetInDestBuffer + i] = fixtureSignal (c, startSampleInFile + i, sampleRate);

            return true;
        }

    private:
        juce::String behaviour, gate;
        bool passedGate = false;
    };
};

inline juce::File writeScripted (const juce::String& name, int64_t frames, int channels, double rate, const juce::String& behaviour,
                                 const juce::String& gate = {})
{
    auto file = fixtureFolder().getChildFile (name + ".scripted");
    file.replaceWithText (juce::String (frames) + " " + juce::String (channels) + " " + juce::String (rate) + " " + behaviour + " " + gate);
    return file;
}

inline void addScriptedFormat (ProcessorTestAccess& access)
{
    access.sourcePreparation().addAudioFormats ([] (juce::AudioFormatManager& manager)
                                                { manager.registerFormat (new ScriptedAudioFormat(), false); });
}

// Polls the newest job's status until it is final (or 30 s pass).
inline SourcePreparationStatus waitForPreparation (VortisaneAudioProcessor& processor)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    auto status = processor.getSourcePreparationStatus();

    while (! isFinalPreparationState (status.state) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        status = processor.getSourcePreparationStatus();
    }

    return status;
}
} // namespace vortisane::testing
