/*
 * Checks the editor and processor in one synchronous pass, writes a generated sound file, and
 * hands over to the timed run by requesting that file as its source. Every check reports through
 * the run: results go into its shared WorkflowResults, and a failure calls run.fail, which ends
 * the run and writes the report. start must come before advance, because the source request is
 * what begins step 0. The artifact folder is emptied first, since the screenshot, the source and
 * the later exports are judged by what lies in it.
 */
#include "app/workflow/StandaloneReleaseWorkflow.h"

#include "app/workflow/InterfaceCertification.h"
#include "app/workflow/ProcessorCertification.h"
#include "creator/export/ProcessedWavWriter.h"
#include "editor/VortisaneAudioProcessorEditor.h"
#include "processor/VortisaneAudioProcessor.h"

#include <cmath>

namespace
{
constexpr int screenshotBufferBytes = 32768;
// 144000 samples at 48000 per second make a source of three seconds.
constexpr int fixtureSamples = 144000;
constexpr double fixtureSampleRate = 48000.0;
} // namespace

namespace vortisane
{
StandaloneReleaseWorkflow::StandaloneReleaseWorkflow (VortisaneAudioProcessor& processorToCheck, juce::AudioProcessorEditor* editorToCheck,
                                                      const juce::File& reportFile, ReleaseWorkflowRun::Clock clock)
    : processor (processorToCheck), editor (editorToCheck), host (processorToCheck), run (host, reportFile, std::move (clock))
{
}

StandaloneReleaseWorkflow::~StandaloneReleaseWorkflow() = default;

bool StandaloneReleaseWorkflow::start()
{
    if (! certifyInterface())
        return false;

    const auto source = run.getArtifacts().sourceFile;
    // Capturing the local source by reference works because requestSource calls the function
    // before it returns and does not keep it.
    return run.requestSource ([this, &source] (juce::String& error) { return processor.startSourcePreparation (source, error, false); });
}

bool StandaloneReleaseWorkflow::resetArtifactDirectory()
{
    const auto& folder = run.getArtifacts().artifactDirectory;

    if (folder.exists() && ! folder.deleteRecursively())
    {
        run.fail ("Could not reset the bounded workflow artifact directory.");
        return false;
    }

    // Both the result of the creation and the folder itself are checked, so that later write
    // failures are not caused by a missing folder.
    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
    {
        run.fail ("Could not create the workflow artifact directory.");
        return false;
    }

    return true;
}

bool StandaloneReleaseWorkflow::certifyInterface()
{
    if (! resetArtifactDirectory())
        return false;

    // Without an editor no control can be found: the first one fails.
    if (editor == nullptr)
    {
        run.fail ("Installed workflow control failed accessibility/layout: " + certifiedControlIds()[0]);
        return false;
    }

    if (const auto failedId = firstUncertifiableControl (*editor); failedId.isNotEmpty())
    {
        run.fail ("Installed workflow control failed accessibility/layout: " + failedId);
        return false;
    }

    // The casts below are dereferenced without a null check and rely on this test having passed.
    if (! hasExpectedControlTypes (*editor))
    {
        run.fail ("Installed workflow controls have unexpected concrete types.");
        return false;
    }

    auto& interfaceMode = *dynamic_cast<juce::ComboBox*> (findFirstDirectChild (*editor, "interfaceMode"));
    auto& search = *dynamic_cast<juce::TextEditor*> (findFirstDirectChild (*editor, "presetTextSearch"));
    auto& audioQuality = *dynamic_cast<juce::ComboBox*> (findFirstDirectChild (*editor, "audioQualityMode"));
    auto& visualQuality = *dynamic_cast<juce::ComboBox*> (findFirstDirectChild (*editor, "visualQualityMode"));

    // Sent synchronously, so the editor has reacted to the mode before the checks go on, and done
    // before the timed span begins.
    interfaceMode.setSelectedId (1, juce::sendNotificationSync);

    auto& results = run.getResults();
    // The span covers the preset, macro, quality and keyboard checks as one message-thread task:
    // four parts of 30 ms count as 120 ms, not as four short ones. The screenshot and the source
    // file are made after it and are not counted.
    const auto spanStart = run.now();

    search.setText ("broken", true);
    const auto presets = certifyPresetFavourite (processor, search.getText());

    // Two kinds of bad result are kept apart: a failure text ends the run at once, while a held
    // value of false is only stored and judged at the end with the others.
    if (presets.failure.isNotEmpty())
    {
        run.fail (presets.failure);
        return false;
    }

    results.presetSearchAndFavourite = presets.held;

    const auto macro = certifyMacroLockAndUndo (processor);

    if (macro.failure.isNotEmpty())
    {
        run.fail (macro.failure);
        return false;
    }

    results.macroLockUndo = macro.held;
    results.audioAndVisualQuality = certifyQualityModes (audioQuality, visualQuality);
    results.keyboardOnlyPath = certifyKeyboardPath();
    results.foldMessageTask (run.now() - spanStart);

    results.namedScreenshotRetained = retainScreenshot();

    if (! writeFixtureSource())
        return false;

    // Judged together only after all the checks have run, so the report shows the result of each
    // one and not just the first that went wrong.
    if (! (results.presetSearchAndFavourite && results.macroLockUndo && results.audioAndVisualQuality && results.keyboardOnlyPath
           && results.namedScreenshotRetained))
    {
        run.fail ("Preset, macro, quality, keyboard, or screenshot certification failed.");
        return false;
    }

    return true;
}

bool StandaloneReleaseWorkflow::certifyQualityModes (juce::ComboBox& audio, juce::ComboBox& visual)
{
    const auto audioBefore = audio.getSelectedId();
    const auto visualBefore = visual.getSelectedId();

    // The new choice always differs from the old one: audio goes from 1 to 2 and from anything
    // else to 1, visual from 4 to 2 and from anything else to 4. A box that refuses the change is
    // noticed by reading it back before the old choices are restored.
    audio.setSelectedId (audioBefore == 1 ? 2 : 1, juce::sendNotificationSync);
    visual.setSelectedId (visualBefore == 4 ? 2 : 4, juce::sendNotificationSync);

    const bool changed = audio.getSelectedId() != audioBefore && visual.getSelectedId() != visualBefore;

    audio.setSelectedId (audioBefore, juce::sendNotificationSync);
    visual.setSelectedId (visualBefore, juce::sendNotificationSync);
    return changed;
}

// Calls the handler directly, so keyboard focus plays no part; the result says whether the editor
// consumed the key.
bool StandaloneReleaseWorkflow::certifyKeyboardPath()
{
    // Ctrl+L with no text character, as the keyboard sends it; another editor class cannot answer it.
    if (auto* ownEditor = dynamic_cast<VortisaneAudioProcessorEditor*> (editor.getComponent()))
        return ownEditor->keyPressed (juce::KeyPress ('L', juce::ModifierKeys::ctrlModifier, 0));

    return false;
}

bool StandaloneReleaseWorkflow::retainScreenshot()
{
    // An existing file would be appended to, not replaced; the emptied artifact folder makes this
    // a new one.
    juce::FileOutputStream stream (run.getArtifacts().screenshotFile, screenshotBufferBytes);

    if (! stream.openedOk())
        return false;

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    juce::PNGImageFormat png;
    const bool written = image.isValid() && png.writeImageToStream (image, stream);
    // Image data may still sit in the buffer, so it is flushed before the status is read;
    // otherwise a failed last write would go unnoticed.
    stream.flush();
    return written && stream.getStatus().wasOk();
}

bool StandaloneReleaseWorkflow::writeFixtureSource()
{
    // A 196 Hz sine at 0.22, computed in single precision so that its samples are the same everywhere.
    juce::AudioBuffer<float> fixture (1, fixtureSamples);
    auto* samples = fixture.getWritePointer (0);

    // The factor is 2 pi times 196, so i = 48000 gives 1231.5044 radians, or 196 full turns in one
    // second. The divisor must match fixtureSampleRate, and the order of multiplication and
    // division affects the rounding of the samples.
    for (int i = 0; i < fixtureSamples; ++i)
        samples[i] = std::sin ((float) i * 1231.5044f / 48000.0f) * 0.22f;

    juce::String error;

    // The two null pointers stand where the export jobs pass progress and cancel: this write runs
    // directly on the calling thread, with nobody to watch or stop it.
    if (! writeProcessedWav24 (run.getArtifacts().sourceFile, fixture, fixtureSampleRate, nullptr, nullptr, error,
                               "Vortisane installed workflow fixture"))
    {
        run.fail ("Could not create the installed workflow source: " + error);
        return false;
    }

    return true;
}
} // namespace vortisane
