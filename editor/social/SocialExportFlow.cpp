/*
 * Takes a share request from the folder dialog to a running background export. chooseSocialExport
 * opens the dialog, its answer goes to parentFolderChosen, and startSocialExportJob gathers the
 * audio, options and visuals on the message thread before handing them to a job. Audio comes from
 * a loaded sample, rendered later inside the job, or else from the captured before/after window,
 * built at once. The shared exportRunning flag admits one export at a time and must be put back on
 * each path that fails to start. The duration helpers keep the user's stored choice apart from the
 * one the current selection allows.
 */
#include "editor/social/SocialExportFlow.h"

#include "creator/quarn/QuarnPersonality.h"
#include "creator/social/SocialCover.h"
#include "creator/social/SocialExportProfile.h"
#include "creator/social/SocialPackage.h"
#include "editor/status/AnsweredChooser.h"
#include "processor/VortisaneAudioProcessor.h"
#include "processor/capture/BeforeAfterAudio.h"

#include <cmath>

namespace
{
constexpr int statusTicks = 105;
const juce::String folderKey { "socialExportDirectory" };

// An empty selection, -1, becomes 0, so the options carry an index from 0 to 2.
int clampedIndex (const juce::ComboBox& box)
{
    return juce::jlimit (0, 2, box.getSelectedItemIndex());
}
} // namespace

SocialExportFlow::SocialExportFlow (VortisaneAudioProcessor& p, Controls c, ExportSlots s, EditorFeedback& f, EditorSettings& e,
                                    juce::Component& parent, std::function<vortisane::ScopeVisualInputs()> v)
    : processor (p), controls (c), slots (std::move (s)), feedback (f), settings (e), dialogParent (parent), visuals (std::move (v))
{
}

// A selection of 20 seconds gives true, false, true. NaN or infinity leaves only FULL, which is
// available whatever the length.
std::array<bool, 3> SocialExportFlow::allowedDurations (double selectedSeconds) noexcept
{
    const auto finite = std::isfinite (selectedSeconds);
    return { finite && selectedSeconds >= 15.0, finite && selectedSeconds >= 30.0, true };
}

double SocialExportFlow::durationSecondsOfIndex (int index) noexcept
{
    // 0.0 marks the full length rather than a duration; sourceDescription tests for it with
    // chosenSeconds > 0.0.
    return index == 0 ? 15.0 : index == 1 ? 30.0 : 0.0;
}

juce::String SocialExportFlow::resultFolderName (juce::Time localTime)
{
    return "Vortisane-Result-" + localTime.formatted ("%Y%m%d-%H%M%S");
}

juce::File SocialExportFlow::resultFolderIn (const juce::File& parent, juce::Time localTime)
{
    // The name ends in a digit, so the counter goes after an underscore rather than in brackets.
    return parent.getNonexistentChildFile (resultFolderName (localTime), {}, false);
}

juce::String SocialExportFlow::sourceDescription (double chosenSeconds, double renderedSeconds, bool effectedOnly)
{
    // The length is doubled unless only the effected sound is exported. A choice of 15 seconds
    // reads 30.0 s with both parts, and a full 12.5 second render reads 12.5 s when effected only.
    const auto seconds = (chosenSeconds > 0.0 ? chosenSeconds : renderedSeconds) * (effectedOnly ? 1.0 : 2.0);
    return juce::String (chosenSeconds > 0.0 ? "SELECTED AUDIO / " : "FULL SAMPLE / ") + juce::String (seconds, 1) + " s";
}

void SocialExportFlow::refreshSocialDurationChoices()
{
    const auto allowed = allowedDurations (processor.getSelectedSourceSeconds());

    for (int i = 0; i < 3; ++i)
        controls.duration.setItemEnabled (i + 1, allowed[(size_t) i]);

    // The stored choice stays the user's: a selection too short for it (or none yet, while a source is
    // still being prepared) only shows and exports FULL.
    controls.duration.setSelectedId (shownDurationId (processor.getSocialExportSettings()[1], allowed), juce::dontSendNotification);
}

int SocialExportFlow::shownDurationId (int storedDuration, const std::array<bool, 3>& allowed) noexcept
{
    const auto stored = juce::jlimit (0, 2, storedDuration);
    // With 1 stored and only 20 seconds selected, this gives id 3, FULL. Once 30 seconds are
    // selected, the same stored value gives id 2 again.
    return allowed[(size_t) stored] ? stored + 1 : 3;
}

int SocialExportFlow::durationToStore (int shownIndex, int storedDuration, bool storedAllowed) noexcept
{
    // FULL standing in for a choice the selection cannot serve is no choice of the user's.
    if (shownIndex == 2 && ! storedAllowed)
        return juce::jlimit (0, 2, storedDuration);

    // Any other shown item is a real choice and replaces the stored one, as is FULL when the
    // stored duration was available.
    return juce::jlimit (0, 2, shownIndex);
}

void SocialExportFlow::chooseSocialExport()
{
    refreshSocialDurationChoices();

    if (! processor.hasLoadedSample() && ! processor.hasBeforeAfterWindow())
    {
        feedback.setStatusMessage ("CAPTURE BEFORE / AFTER OR KEEP THAT BEFORE SHARING", statusTicks);
        return;
    }

    // launchAsync returns at once, so the chooser is held in the shared slot to keep it alive
    // until the dialog answers.
    slots.activeFileChooser = std::make_unique<juce::FileChooser> (dialogTitle, settings.rememberedFolder (folderKey), juce::String(), true,
                                                                   false, &dialogParent);

    // The editor (and with it this flow) may be gone by the time the dialog answers.
    slots.activeFileChooser->launchAsync (
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
            [this, editor = juce::Component::SafePointer<juce::Component> (&dialogParent)] (const juce::FileChooser& chooser)
            {
                // This test has to come before any use of a member, because the captured this is
                // only usable while the editor exists.
                if (editor == nullptr)
                    return;

                releaseAnsweredChooser (slots.activeFileChooser, chooser, *editor);

                // A cancelled dialog gives an empty File, and then neither the remembered folder
                // nor an export is touched.
                if (chooser.getResult() != juce::File())
                    parentFolderChosen (chooser.getResult());
            });
}

void SocialExportFlow::parentFolderChosen (const juce::File& parent)
{
    // The chosen parent is remembered, not the result folder, so the next dialog opens where the
    // user left it and the exports sit side by side.
    settings.rememberFolder (folderKey, parent);
    startSocialExportJob (resultFolderIn (parent, currentTime != nullptr ? currentTime() : juce::Time::getCurrentTime()));
}

vortisane::SocialExportOptions SocialExportFlow::collectOptions (bool withSource, double rangeStart, double rangeEnd, bool loop) const
{
    vortisane::SocialExportOptions options;
    const auto effectedOnly = controls.effectedOnly.getToggleState();
    options.title = effectedOnly ? "VORTISANE RESULT" : "VORTISANE BEFORE / AFTER";
    options.creator = controls.artist.getText().trim();

    const auto session = processor.getQuarnSession();
    // Auto-like personalities are resolved with the session's seed, not the seed field, so the
    // name describes the session even if the field was edited since.
    const auto resolved = resolveQuarnPersonality (session.personality, session.seed);
    options.personality = getQuarnPersonality (static_cast<int> (resolved)).name;

    juce::String dnaError;
    options.dna = processor.exportDna (dnaError);

    options.aspect = clampedIndex (controls.aspect);
    options.duration = clampedIndex (controls.duration);
    options.background = clampedIndex (controls.background);
    options.sourceRangeStart = rangeStart;
    options.sourceRangeEnd = rangeEnd;
    // The loop flag applies only to a captured window; a source render is always described as not
    // looping.
    options.sourceRangeLoopEnabled = withSource ? false : loop;
    options.effectedOnly = effectedOnly;
    return options;
}

// Returns true only once the job has started. Every earlier exit reports its reason in the status
// line and returns false.
bool SocialExportFlow::startSocialExportJob (const juce::File& resultFolder)
{
    // Has to precede reading the duration box, so that a choice the current selection is too short
    // for has already turned into FULL.
    refreshSocialDurationChoices();

    // exchange tests and claims the flag in one step. If it was already true, another export owns
    // it, so this exit must not clear it.
    if (slots.exportRunning.exchange (true))
    {
        feedback.setStatusMessage ("ANOTHER CREATOR EXPORT IS ALREADY RUNNING", statusTicks);
        return false;
    }

    const auto withSource = processor.hasLoadedSample();
    const auto chosenSeconds = durationSecondsOfIndex (controls.duration.getSelectedItemIndex());

    vortisane::SourceVideoRender render;
    BeforeAfterWindow window;
    juce::String renderError;

    if (withSource)
        render = processor.prepareSourceVideo (chosenSeconds, renderError);
    else
        window = processor.getBeforeAfterWindow();

    // A source is ready when it has a render function to call. A window needs samples, and its two
    // halves must match in length and channel count.
    const auto ready = withSource ? static_cast<bool> (render.render)
                                  : window.before.getNumSamples() > 0 && window.before.getNumSamples() == window.after.getNumSamples()
                    && window.before.getNumChannels() == window.after.getNumChannels();

    if (! ready)
    {
        // Released before returning; otherwise every later export would be refused as already
        // running.
        slots.exportRunning = false;
        feedback.setStatusMessage (renderError.isNotEmpty() ? renderError : juce::String ("THE BEFORE / AFTER WINDOW IS NOT READY"),
                                   statusTicks);
        return false;
    }

    const auto effectedOnly = controls.effectedOnly.getToggleState();
    // With a source the buffer stays empty for now, and the job's work fills it by calling the
    // render function.
    auto audio = withSource ? juce::AudioBuffer<float>() : buildBeforeAfterAudio (window, effectedOnly);
    const auto sampleRate = withSource ? render.sampleRate : window.sampleRate;
    auto options = withSource ? collectOptions (true, render.rangeStart, render.rangeEnd, false)
                              : collectOptions (false, window.rangeStart, window.rangeEnd, window.loopEnabled);
    // The export thread draws the cover's text with a typeface of its own, made here on the message thread.
    options.coverTypeface = vortisane::makeCoverTypeface();
    const auto profile = vortisane::makeSocialExportProfile (audio, sampleRate, options);
    // The profile of a source export is made from a still empty buffer, so its description is
    // worked out from the chosen or rendered seconds instead.
    const auto description = withSource ? sourceDescription (chosenSeconds, render.durationSeconds, effectedOnly) : profile.description;

    CreatorExportRequest request;
    request.kind = vortisane::CreatorExportKind::socialPackage;
    request.destination = resultFolder;
    request.destinationIsFolder = true;
    // The work holds its own values and does not capture this, so it can run without the flow.
    // visuals() is called now, which fixes the visual inputs at the moment of starting. mutable is
    // needed because a source render assigns to the captured audio.
    request.work = [audio = std::move (audio), sampleRate, renderFunction = std::move (render.render), frozenVisuals = visuals(),
                    options] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel,
                              juce::String& message) mutable
    {
        if (renderFunction)
        {
            audio = renderFunction (options.effectedOnly, progress, cancel, message);
            // An empty buffer means the render failed or was stopped, so no package is written and
            // the message the render left is kept.
            if (audio.getNumSamples() == 0)
                return false;
        }

        const auto result = vortisane::writeSocialPackage (target, audio, sampleRate, frozenVisuals, options, &progress, &cancel);
        message = result.message;
        return result.succeeded;
    };

    slots.exportJob = makeCreatorExportJob (std::move (request));
    slots.dragExportPending = false;

    // On success exportRunning stays true when this function returns, which keeps further exports
    // out.
    if (slots.exportJob->start())
    {
        if (slots.refreshExportActivity)
            slots.refreshExportActivity();
        feedback.setStatusMessage ("SOCIAL " + description + " STARTED", statusTicks);
        return true;
    }

    // The message is read before the job is reset, since it belongs to the job. Releasing the flag
    // then lets the user try again.
    feedback.setStatusMessage (slots.exportJob->getProgress().message, statusTicks);
    slots.exportRunning = false;
    slots.exportJob.reset();
    return false;
}
