/*
 * Times a preset state's trip through its DNA text and through a preset file. One shared fixture
 * holds a session, a parameter tree, the DNA text encoded from them and the XML inside that text;
 * the encode, decode, Base64 and XML benchmarks all read it, so their times refer to the same
 * data. The oversized-text benchmark builds its own input, and the save and load benchmarks each
 * use their own processor and a temporary file deleted after the loop.
 */
#include "BenchmarkSupport.h"

#include "creator/dna/QuarnDna.h"

// DNA copy and paste and preset files, all on the message thread. The largest session (sixteen
// history entries) is what a user who auditioned for a while copies. JUCE's own Base64 decode and
// XML parse of the same text are measured beside them, as the floor the codec builds on.

namespace
{
struct LargestSession
{
    LargestSession()
    {
        processor = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        vortisane::benchmarks::setPlain (*processor, "drive", 55.0f);
        processor->generateQuarn (77u, vortisane::QuarnPersonality::Panic, 60.0f, {}, false, false);

        // Twenty auditions go round variants 0 to 3 five times, more than the sixteen history
        // entries a session holds.
        for (int i = 0; i < 20; ++i)
            processor->auditionQuarnVariant (i % 4);

        session = processor->getQuarnSession();
        state = processor->getParameterState().copyState();
        juce::String error;
        dna = encodeQuarnDna (session, state, error);

        // Dropping the four-character prefix leaves the Base64 payload, whose decoded bytes are
        // the XML text.
        juce::MemoryOutputStream decoded;
        juce::Base64::convertFromBase64 (decoded, dna.substring (4));
        xmlText = decoded.toUTF8();
    }

    std::unique_ptr<VortisaneAudioProcessor> processor;
    QuarnSession session;
    juce::ValueTree state;
    juce::String dna, xmlText;
};

LargestSession& largest()
{
    // Built on the first call and then reused. Callers fetch it before their loop, which keeps the
    // set-up out of the measured time.
    static LargestSession instance;
    return instance;
}
} // namespace

static void encodeLargestDna (benchmark::State& state)
{
    auto& fixture = largest();
    juce::String error;

    for (auto _ : state)
        benchmark::DoNotOptimize (encodeQuarnDna (fixture.session, fixture.state, error));

    state.counters["characters"] = fixture.dna.length();
}
BENCHMARK (encodeLargestDna)->Unit (benchmark::kMicrosecond);

static void decodeLargestDna (benchmark::State& state)
{
    auto& fixture = largest();
    juce::String error;

    for (auto _ : state)
    {
        // Fresh outputs on each pass keep one decode from starting with the results of the last;
        // making and destroying them is timed too.
        QuarnSession session;
        juce::ValueTree exact;
        benchmark::DoNotOptimize (decodeQuarnDna (fixture.dna, session, exact, error));
    }
}
BENCHMARK (decodeLargestDna)->Unit (benchmark::kMicrosecond);

static void refuseOversizedDna (benchmark::State& state)
{
    // Four prefix characters plus the maximum less three give a text exactly one character over
    // the limit.
    const auto text = "VX1:" + juce::String::repeatedString ("A", vortisane::maximumDnaLength - 3);
    juce::String error;

    for (auto _ : state)
    {
        QuarnSession session;
        juce::ValueTree exact;
        benchmark::DoNotOptimize (decodeQuarnDna (text, session, exact, error));
    }
}
BENCHMARK (refuseOversizedDna)->Unit (benchmark::kMicrosecond);

static void juceBase64DecodeOfLargestDna (benchmark::State& state)
{
    auto& fixture = largest();
    const auto payload = fixture.dna.substring (4);

    for (auto _ : state)
    {
        // A stream kept across passes would append each result and grow.
        juce::MemoryOutputStream decoded;
        benchmark::DoNotOptimize (juce::Base64::convertFromBase64 (decoded, payload));
    }
}
BENCHMARK (juceBase64DecodeOfLargestDna)->Unit (benchmark::kMicrosecond);

static void juceXmlParseOfLargestDna (benchmark::State& state)
{
    auto& fixture = largest();

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (fixture.xmlText));
}
BENCHMARK (juceXmlParseOfLargestDna)->Unit (benchmark::kMicrosecond);

static void savePreset (benchmark::State& state)
{
    auto processor = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    // This only picks an unused path; the first save creates the file.
    const auto file = juce::File::createTempFile (".vortisane");
    juce::String message;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor->savePresetFile (file, message));

    file.deleteFile();
}
BENCHMARK (savePreset)->Unit (benchmark::kMicrosecond);

static void loadPreset (benchmark::State& state)
{
    auto processor = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto file = juce::File::createTempFile (".vortisane");
    juce::String message;
    // Saved once before timing, so the loop has a file to read.
    processor->savePresetFile (file, message);

    for (auto _ : state)
        benchmark::DoNotOptimize (processor->loadPresetFile (file, message));

    file.deleteFile();
}
BENCHMARK (loadPreset)->Unit (benchmark::kMicrosecond);
