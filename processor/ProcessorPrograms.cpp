// Factory programs: the host's program list and applying one program.
//
// Threads: the editor's preset browser calls these on the message thread. A VST3 host delivers its
// program choice on its own UI thread, which on Linux is not JUCE's message thread until a plug-in
// view has opened; the undo history, the variation workflow and the Quarn session belong to the
// message thread, so such a call first takes the message manager's lock. The audio thread never
// calls anything here and never waits for it: values reach it through the parameter state.

#include "creator/presets/FactoryBank.h"
#include "creator/presets/FactoryVariationRecipe.h"
#include "processor/VortisaneAudioProcessor.h"

#include <cmath>
#include <optional>

namespace
{
// The letters "SHOW": a program with variations seeds its session with its index plus this.
constexpr uint32_t factorySessionSeedBase = 0x53484F57u;

// A factory session starts as a fresh Quarn generation would: AUTO, 35 % towards chaos.
constexpr float factorySessionChaosPercent = 35.0f;

bool isFactoryProgramIndex (int index) noexcept
{
    return static_cast<unsigned int> (index) < numFactoryPrograms;
}

juce::String bankText (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

int VortisaneAudioProcessor::getNumPrograms()
{
    return static_cast<int> (numFactoryPrograms);
}

int VortisaneAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void VortisaneAudioProcessor::setCurrentProgram (int index)
{
    if (! isFactoryProgramIndex (index))
        return;

    std::optional<juce::MessageManagerLock> messageThreadLock;

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread() && ! messageManager->currentThreadHasLockedMessageManager())
    {
        messageThreadLock.emplace();

        // Only fails while this thread is being asked to stop; then nothing is applied.
        if (! messageThreadLock->lockWasGained())
            return;
    }

    // The host made this choice and knows of it; telling it back would echo its own change.
    const juce::ScopedValueSetter<bool> fromHost (hostIsChoosingProgram, true);
    applyFactoryProgram (static_cast<size_t> (index));
    ++outsideVariations;
}

const juce::String VortisaneAudioProcessor::getProgramName (int index)
{
    if (! isFactoryProgramIndex (index))
        return {};

    return bankText (getFactoryProgram (static_cast<size_t> (index)).name);
}

void VortisaneAudioProcessor::changeProgramName (int, const juce::String&)
{
    // The factory names are part of the product; hosts cannot rename them.
}

void VortisaneAudioProcessor::setParameterById (const juce::String& parameterId, float plainValue)
{
    auto* parameter = getParameterState().getParameter (parameterId);

    // A NaN would pass the range's clamp untouched and reach the engine.
    if (parameter == nullptr || std::isnan (plainValue))
        return;

    const auto& legalRange = parameter->getNormalisableRange();

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (legalRange.convertTo0to1 (legalRange.snapToLegalValue (plainValue)));
    parameter->endChangeGesture();
}

void VortisaneAudioProcessor::applyFactoryProgram (size_t index)
{
    recordHandEdits();

    const auto& program = getFactoryProgram (index);
    currentProgram = static_cast<int> (index);

    // Programs are designed in milliseconds, whatever the delay sync was before.
    setParameterById ("delaySync", 0.0f);

    // Read once, so that a program never applies half of its level.
    const auto levelLocked = isPresetLevelLocked();

    for (const auto& value : program.values)
    {
        const juce::StringRef parameterId (value.parameterId);

        if (levelLocked && (parameterId == juce::StringRef ("mix") || parameterId == juce::StringRef ("output")))
            continue;

        setParameterById (bankText (value.parameterId), value.value);
    }

    auto root = getParameterState().state;
    root.setProperty ("presetName", bankText (program.name), nullptr);
    root.setProperty ("presetCategory", bankText (program.category), nullptr);
    root.setProperty ("presetTags", bankText (program.tags), nullptr);
    root.setProperty ("presetBestSource", bankText (program.bestSource), nullptr);
    root.setProperty ("presetIntensity", static_cast<int> (program.intensity), nullptr);
    root.setProperty ("presetBank", bankText (effectiveFactoryBank (program)), nullptr);
    root.removeProperty ("quarnVariantName", nullptr);

    // Whatever was being compared or auditioned belonged to the previous sound.
    variation.clear();

    if (! program.variations.empty())
    {
        variation.setSeed (static_cast<uint32_t> (index) + factorySessionSeedBase);

        uint64_t variantCounter = 0;
        const FactoryVariationRecipe recipe (getParameterState(), program, variantCounter);
        const QuarnVariantRecipe sessionRecipe = [&recipe] (const juce::ValueTree& baseline, uint32_t seed, float amount)
        { return recipe (baseline, seed, amount); };

        const auto session = buildQuarnSession (getQuarnSessionStore(), captureStateSnapshot(), variation.getSeed(),
                                                vortisane::QuarnPersonality::Auto, factorySessionChaosPercent, false, sessionRecipe);

        variation.adoptSession (session);
    }

    recordFactoryProgramAsRecent (index);

    pushStateHistory (captureStateSnapshot());
}

void VortisaneAudioProcessor::recordFactoryProgramAsRecent (size_t index)
{
    recordRecentPreset (static_cast<int> (index), {});
}
