/*
 * Renders a stretch of a loaded sample through the effect engine, either the effected sound alone
 * or the untouched stretch followed by the effected one. prepareSourceVideoRender checks the
 * request, fixes the stretch in whole frames and returns a result whose render function does the
 * work when called. That function holds its own copies of the settings and a share of the sample,
 * so it can run after the preparing call has returned. It reports through progress and a message,
 * and gives an empty buffer when cancelled or refused memory.
 */
#include "processor/render/SourceVideoRender.h"

#include "processor/engine/EffectEngine.h"
#include "processor/source/SourceRange.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
const char* const cancelledSentence = "Social export cancelled.";
const char* const budgetSentence = "FULL export exceeds the available rendering memory budget. Use 15 SEC or 30 SEC.";

constexpr int renderBlockFrames = 1024;
constexpr int64_t renderMemoryBudgetBytes = 1073741824; // 1 GiB of output and working copies
constexpr int64_t bytesPerRenderedSample = 12;

// The engine runs over this view of the output: the render writes its result in place, no copy.
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& buffer, int start, int length)
{
    // The view owns no samples, so it must not outlive the buffer.
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
}

void copyFrames (juce::AudioBuffer<float>& destination, int destinationStart, const juce::AudioBuffer<float>& source, int sourceStart,
                 int length, bool sourceIsSilent)
{
    for (int channel = 0; channel < destination.getNumChannels(); ++channel)
    {
        // Silence has to be written out as well, because the render sizes its output without
        // clearing it.
        if (sourceIsSilent)
            destination.clear (channel, destinationStart, length);
        else
            destination.copyFrom (channel, destinationStart, source, channel, sourceStart, length);
    }
}
} // namespace

namespace vortisane
{
bool sourceRenderFitsMemoryBudget (int64_t frames, int channels, bool effectedOnly) noexcept
{
    if (frames < 0 || channels < 0)
        return false;

    // Without effectedOnly the output holds the stretch twice. In stereo that allows 22369621
    // frames: 2 * 22369621 * 2 * 12 is 16 bytes under the budget.
    const auto length = effectedOnly ? frames : 2 * frames;
    return length <= std::numeric_limits<int>::max() && (int64_t) channels * length * bytesPerRenderedSample <= renderMemoryBudgetBytes;
}

SourceVideoRender prepareSourceVideoRender (std::shared_ptr<const LoadedSample> sample, double rangeStartFraction, double rangeEndFraction,
                                            double durationSeconds, const EngineParameters& params, double tempo, juce::String& message)
{
    message.clear();

    if (sample == nullptr)
    {
        message = "Load a sample before exporting video.";
        return {};
    }

    const auto frames = sample->samples.getNumSamples();
    const auto rate = sample->sampleRate;
    // A duration of 0 stands for FULL, which takes the whole sample and ignores the range
    // fractions.
    const bool full = durationSeconds == 0.0;

    int start = 0, end = frames;

    if (! full)
        std::tie (start, end) = SourceRange::rangeSamples (frames, rangeStartFraction, rangeEndFraction);

    const bool knownDuration = full || durationSeconds == 15.0 || durationSeconds == 30.0;

    // The order matters: the rate is known to be above zero (a NaN fails too) before it divides.
    // At 48000 Hz a range of 700000 frames lasts about 14.6 s, so 15 is refused.
    if (frames <= 0 || ! (rate > 0.0) || ! knownDuration || durationSeconds > (double) (end - start) / rate)
    {
        message = "The selected sample or moment is too short. Select FULL or a shorter duration.";
        return {};
    }

    // Halves go away from zero, as the range's own frames do.
    const int64_t count = full ? (int64_t) (end - start) : juce::jmin<int64_t> (std::llround (durationSeconds * rate), end - start);

    SourceVideoRender result;
    // These describe what will be rendered, not what was asked for: a 20 s range with a duration
    // of 15 ends 15 s after its start.
    result.rangeStart = (double) start / frames;
    result.rangeEnd = (double) (start + count) / frames;
    result.sampleRate = rate;
    result.durationSeconds = (double) count / rate;

    result.render = [sample, start, count, params, tempo] (bool effectedOnly, std::atomic<float>& progress, const std::atomic<bool>& cancel,
                                                           juce::String& renderMessage)
    {
        renderMessage.clear();

        if (cancel.load())
        {
            renderMessage = cancelledSentence;
            return juce::AudioBuffer<float>();
        }

        // Restores the caller's mode on every way out.
        const juce::ScopedNoDenormals noDenormals;

        const auto& source = sample->samples;
        const int channels = source.getNumChannels();

        // Passing this also means that 2 * frameCount below fits in an int when both parts are
        // wanted.
        if (! sourceRenderFitsMemoryBudget (count, channels, effectedOnly))
        {
            renderMessage = budgetSentence;
            return juce::AudioBuffer<float>();
        }

        const int frameCount = (int) count;
        // For 720000 frames the untouched part fills 0..719999 and the effected part starts at
        // 720000.
        const int processedStart = effectedOnly ? 0 : frameCount;
        const bool sourceIsSilent = source.hasBeenCleared();

        // The budget bounds what is asked for, not what the system can give at this moment (another
        // program's memory, a capped address space): memory that cannot be had is the budget refusing,
        // never an exception that would end the program on the export thread.
        juce::AudioBuffer<float> output;
        std::unique_ptr<EffectEngine> engine;

        try
        {
            output.setSize (channels, effectedOnly ? frameCount : 2 * frameCount, false, false, false);

            // Fresh and seeded: the same frozen sound renders the same samples every time.
            engine = std::make_unique<EffectEngine>();
            engine->prepare (sample->sampleRate, channels);
        }
        catch (const std::bad_alloc&)
        {
            renderMessage = budgetSentence;
            return juce::AudioBuffer<float>();
        }

        if (! effectedOnly)
            copyFrames (output, 0, source, start, frameCount, sourceIsSilent);

        // One engine takes the blocks in order. Cancelling is noticed between blocks, so at most
        // one more block is processed after the flag is set.
        for (int done = 0; done < frameCount; done += renderBlockFrames)
        {
            if (cancel.load())
            {
                renderMessage = cancelledSentence;
                return juce::AudioBuffer<float>();
            }

            // The last block may be shorter: 720000 frames make 703 full blocks and one of 128.
            const int length = juce::jmin (renderBlockFrames, frameCount - done);
            // The dry frames must be in place first, since the engine overwrites its input with
            // the result.
            copyFrames (output, processedStart + done, source, start + done, length, sourceIsSilent);

            auto block = viewOf (output, processedStart + done, length);
            engine->process (block, params, tempo);

            // Ends at 0.08, not 1, after the last block; halfway it is 0.04.
            progress.store (0.08f * (float) (done + length) / (float) frameCount);
        }

        return output;
    };

    return result;
}
} // namespace vortisane
