/*
 * Wires a QuarnSurfaceActions to bare controls and a prepared processor, then plays one session in
 * order: nothing generated yet, GENERATE, AGAIN, and sharing. The actions work on references to
 * the controls and to the editor's own variables, so the test reads results straight from its
 * locals after a click. Later steps rest on earlier ones: seed 8 follows from the 7 of the first
 * run, and SHARE RESULT needs the window frozen in between.
 */
#include "editor/quarn/QuarnSurfaceActions.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/RecordedFeedback.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// The Quarn controls on their own, without an editor around them.
struct QuarnControls
{
    QuarnControls()
    {
        personality.addItemList ({ "P0", "P1", "P2" }, 1); // the index is the personality
        // Personality 1 with seed 7 is what leads to the BROKEN checked in the status text later.
        personality.setSelectedItemIndex (1, juce::dontSendNotification);
        sanityChaos.setRange (0.0, 100.0);
        sanityChaos.setValue (40.0, juce::dontSendNotification);
        for (auto* box : { &socialAspect, &socialDuration, &socialBackground })
            box->addItemList ({ "A", "B", "C" }, 1);
        seed.setText ("7", false);
    }

    // The actions refer to these controls, so a QuarnControls has to be declared before them and
    // stay in place.
    juce::ComboBox personality, captureLength, bestMoments, socialAspect, socialDuration, socialBackground;
    juce::Slider sanityChaos;
    juce::Label sanityChaosValue;
    juce::TextButton generate, again, daily, before, keep, beforeAfterCapture, keepThat, copyDna, pasteDna, shareResult;
    juce::ToggleButton reducedMotion, videoEffectedOnly;
    std::array<juce::TextButton, 4> variantButtons;
    juce::TextEditor videoArtist, seed;
};
} // namespace

TEST (QuarnSurfaceActions, GenerationDrivesTheQuarnRowAndShareResultFollowsTheClaim)
{
    auto processor = makePreparedProcessor (false);
    QuarnControls c;
    RecordedFeedback feedback;
    // -2 is no variant index and 0 no running countdown, so the later checks can only pass if the
    // actions wrote to these variables.
    int activeVariant = -2, revealCountdown = 0, durationRefreshes = 0, shares = 0;
    bool quarnMode = true;
    // The claim that exports share; the test sets it by hand to play another export.
    std::atomic<bool> exportRunning { false };
    std::function<juce::Time()> clock;

    QuarnSurfaceActions::EditorCalls calls;
    calls.refreshSocialDurationChoices = [&] { ++durationRefreshes; };
    calls.chooseSocialExport = [&] { ++shares; };
    calls.collectLockedParameterIds = [] { return juce::StringArray(); };

    QuarnSurfaceActions actions (*processor,
                                 QuarnSurfaceActions::Controls { c.personality,
                                                                 c.sanityChaos,
                                                                 c.sanityChaosValue,
                                                                 c.generate,
                                                                 c.again,
                                                                 c.daily,
                                                                 c.reducedMotion,
                                                                 c.before,
                                                                 c.variantButtons,
                                                                 c.keep,
                                                                 c.beforeAfterCapture,
                                                                 c.keepThat,
                                                                 c.copyDna,
                                                                 c.pasteDna,
                                                                 c.shareResult,
                                                                 c.captureLength,
                                                                 c.bestMoments,
                                                                 c.socialAspect,
                                                                 c.socialDuration,
                                                                 c.socialBackground,
                                                                 c.videoArtist,
                                                                 c.videoEffectedOnly,
                                                                 c.seed },
                                 QuarnSurfaceActions::EditorState { activeVariant, quarnMode, revealCountdown, exportRunning, clock },
                                 calls, feedback);
    actions.attachQuarnSurfaceActions();

    // First refresh, before any generation: it calls back for the duration choices exactly once
    // and leaves the variants and sharing disabled.
    actions.refreshQuarnVariantButtons();
    EXPECT_EQ (durationRefreshes, 1);
    EXPECT_FALSE (c.before.isEnabled());
    EXPECT_FALSE (c.variantButtons[0].isEnabled());
    EXPECT_FALSE (c.shareResult.isEnabled()) << "nothing to share yet";

    c.generate.triggerClick();
    // triggerClick only posts a message, so the click is handled when the queue is pumped.
    pumpMessages();
    const auto session = processor->getQuarnSession();
    ASSERT_TRUE (session.isComplete());
    EXPECT_EQ (session.seed, 7u);
    EXPECT_EQ (activeVariant, session.selectedVariant);
    EXPECT_EQ (revealCountdown, 30);
    EXPECT_TRUE (feedback.status.startsWith ("QUARN / BROKEN / ")) << feedback.status;
    // The first refresh counted one; generating has to add at least one more, and how many is left
    // open.
    EXPECT_GE (durationRefreshes, 2);
    EXPECT_TRUE (c.before.isEnabled());

    for (size_t i = 0; i < c.variantButtons.size(); ++i)
    {
        EXPECT_TRUE (c.variantButtons[i].isEnabled());
        // The comparison runs over all four buttons, so it also fails if a second one is lit.
        EXPECT_EQ (c.variantButtons[i].getToggleState(), (int) i == session.selectedVariant);
    }

    // AGAIN advances the seed shown in the field.
    c.again.triggerClick();
    pumpMessages();
    // AGAIN writes 8 into the field and generates with it, so field and session have to agree.
    EXPECT_EQ (c.seed.getText(), "8");
    EXPECT_EQ (processor->getQuarnSession().seed, 8u);

    // With a Before/After window there is something to share, but not while another export holds the claim.
    juce::String error;
    ASSERT_TRUE (freezeKeepThatWindow (*processor, error)) << error;

    actions.refreshQuarnVariantButtons();
    EXPECT_TRUE (c.shareResult.isEnabled());
    exportRunning = true;
    // The button follows the flag at a refresh, so each change of the flag here is followed by
    // one.
    actions.refreshQuarnVariantButtons();
    EXPECT_FALSE (c.shareResult.isEnabled());
    exportRunning = false;
    actions.refreshQuarnVariantButtons();

    // The claim has to be free and the button enabled again by now, because a disabled button
    // ignores triggerClick.
    c.shareResult.triggerClick();
    pumpMessages();
    EXPECT_EQ (shares, 1);
}
