// The advisor group on its own, without an editor around it.

#include "core/UserFolders.h"
#include "editor/advisor/AdvisorActions.h"
#include "editor/pacing/VisualQuality.h"
#include "editor/settings/EditorSettings.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/RecordedFeedback.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
struct AdvisorControls
{
    AdvisorControls()
    {
        visualQualityMode.addItemList ({ "AUTO", "HIGH", "MED", "LOW" }, 1);
        captureLength.addItemList ({ "1", "2", "4", "8", "16" }, 1);
    }

    juce::Component parent;
    juce::TextButton advisorButton;
    juce::ComboBox visualQualityMode, captureLength;
    VisualQualityState visualQuality;

    // The request the advisor group makes of the processor and these controls.
    vortisane::SetupAdvisorRequest requestOf (VortisaneAudioProcessor& processor, EditorSettings& settings)
    {
        RecordedFeedback feedback;
        AdvisorActions actions (processor, settings, feedback,
                                AdvisorActions::Controls { parent, advisorButton, visualQualityMode, captureLength, visualQuality },
                                nullptr);
        return actions.makeAdvisorRequest();
    }
};
} // namespace

// The request carries what the window shows at the moment of the run: the chosen visual quality and
// capture length, the late frames measured so far, the processor's social choices, and the folder an
// export would go to (the social export's folder before the audio export's, the documents folder
// when neither was remembered).
TEST (AdvisorActions, RequestReadsTheControlsAndTheFolderAnExportWouldUse)
{
    auto processor = makePreparedProcessor (true);
    processor->setSocialExportSettings (2, 1, 2);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto socialFolder = home.getChildFile ("social"), audioFolder = home.getChildFile ("audio");
    ASSERT_TRUE (socialFolder.createDirectory().wasOk());
    ASSERT_TRUE (audioFolder.createDirectory().wasOk());
    // A remembered or preferred folder counts only when it exists.
    ASSERT_TRUE (vortisane::UserFolders::documents().createDirectory().wasOk());

    struct Case
    {
        int visualId, captureId, expectedTier, expectedBars;
        bool rememberAudio, rememberSocial;
        juce::File expectedDestination;
    };

    const Case cases[] = {
        { 3, 4, 2, 8, false, false, vortisane::UserFolders::documents() },
        { 4, 1, 3, 1, true, false, audioFolder },
        { 1, 5, 0, 16, true, true, socialFolder },
    };

    for (const auto& c : cases)
    {
        EditorSettings settings (home.getChildFile ("settings-" + juce::String (c.visualId)), "Vortisane", home);
        if (c.rememberAudio)
            settings.rememberFolder ("audioExportDirectory", audioFolder);
        if (c.rememberSocial)
            settings.rememberFolder ("socialExportDirectory", socialFolder);

        AdvisorControls controls;
        controls.visualQualityMode.setSelectedId (c.visualId, juce::dontSendNotification);
        controls.captureLength.setSelectedId (c.captureId, juce::dontSendNotification);
        controls.visualQuality.lateFrames = 17 + c.visualId;
        const auto request = controls.requestOf (*processor, settings);

        EXPECT_EQ (request.selectedVisualTier, c.expectedTier) << c.visualId;
        EXPECT_EQ (request.captureBars, c.expectedBars) << c.visualId;
        EXPECT_EQ (request.lateFrameCount, 17 + c.visualId) << c.visualId;
        EXPECT_EQ (request.destinationDirectory, c.expectedDestination) << c.visualId;
        EXPECT_TRUE (request.standalone);
        EXPECT_EQ (request.socialAspect, 2);
        EXPECT_EQ (request.socialDuration, 1);
        EXPECT_EQ (request.socialBackground, 2);
    }
}

// The audio configuration the advisor reports is the block size the audio runs at. A JACK server
// whose buffer size another program changes keeps the standalone program running without a new
// prepareToPlay; its window reads the device's size and tells the processor. Without a size from the
// window (a plug-in, or no device running) the size prepareToPlay was given stands.
TEST (AdvisorActions, RequestStatesTheBlockSizeTheAudioRunsAt)
{
    struct Case
    {
        bool standalone;
        int deviceBlockSize, expectedBlockSize;
    };

    const Case cases[] = {
        { true, 0, 512 },     // no device runs
        { true, 512, 512 },
        { true, 256, 256 },   // the server's buffer shrank
        { true, 1024, 1024 }, // or grew: the processor still gets blocks of 512
        { false, 0, 512 },
    };

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EditorSettings settings (home.getChildFile ("settings-blocks"), "Vortisane", home);

    for (const auto& c : cases)
    {
        auto processor = c.standalone ? makeStandaloneProcessor() : makePluginProcessor();
        // What JUCE's audio processor player and the plug-in wrappers do before prepareToPlay.
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        processor->setAudioDeviceBlockSize (c.deviceBlockSize);

        AdvisorControls controls;
        const auto request = controls.requestOf (*processor, settings);

        EXPECT_EQ (request.blockSize, c.expectedBlockSize) << c.standalone << " " << c.deviceBlockSize;
        EXPECT_EQ (request.sampleRate, 48000.0);
    }
}
