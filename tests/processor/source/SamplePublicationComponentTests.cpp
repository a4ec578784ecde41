#include "tests/support/SyntheticSamples.h"

#include "processor/source/SamplePublication.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

// The audio thread is simulated through its two slots: a sample it names stays retired, and goes
// at the first release check after it stops naming it.
TEST (SamplePublication, AReplacedSampleLivesUntilTheAudioThreadLetsGoOfIt)
{
    for (const bool viaFadingSlot : { false, true })
    {
        SCOPED_TRACE (viaFadingSlot ? "named as fading out" : "named as in use");
        SamplePublication publication;

        auto old = makeConstantSample (100, 0.5f);
        std::weak_ptr<LoadedSample> watch = old;
        auto* oldPointer = old.get();
        publication.publish (std::move (old));
        EXPECT_EQ (publication.getPublished(), oldPointer);

        if (viaFadingSlot)
            publication.setFadingOut (oldPointer);
        else
            publication.announceInUse (oldPointer);

        auto replacement = makeConstantSample (100, 0.25f);
        auto* newPointer = replacement.get();
        publication.publish (std::move (replacement));
        EXPECT_EQ (publication.getPublished(), newPointer);
        EXPECT_EQ (publication.getRetiredCount(), 1u);
        EXPECT_FALSE (watch.expired());

        EXPECT_EQ (publication.releaseRetired(), 0);
        EXPECT_FALSE (watch.expired());

        publication.announceInUse (nullptr);
        publication.setFadingOut (nullptr);
        EXPECT_EQ (publication.releaseRetired(), 1);
        EXPECT_TRUE (watch.expired());
        EXPECT_EQ (publication.getRetiredCount(), 0u);
        EXPECT_EQ (publication.getLoaded().get(), newPointer);
    }
}

TEST (SamplePublication, TheChangeCallbackRunsBeforeEveryPublicationWithoutTheSampleMutex)
{
    SamplePublication publication;
    std::vector<LoadedSample*> seenBefore;

    publication.setChangeCallback (
            [&]
            {
                // Taking the sample mutex here would deadlock if publish held it.
                seenBefore.push_back (publication.getLoaded().get());
            });

    auto first = makeConstantSample (10, 0.1f);
    auto* firstPointer = first.get();
    publication.publish (std::move (first));
    publication.publish (nullptr);

    EXPECT_EQ (seenBefore, (std::vector<LoadedSample*> { nullptr, firstPointer }));
    EXPECT_EQ (publication.getPublished(), nullptr);
}

TEST (SamplePublication, TheAudioSideNamesThePublishedSampleUntilItLetsGo)
{
    SamplePublication publication;
    EXPECT_EQ (publication.acquireForAudio(), nullptr);

    auto sample = makeConstantSample (10, 0.1f);
    auto* pointer = sample.get();
    publication.publish (std::move (sample));

    EXPECT_EQ (publication.acquireForAudio(), pointer);
    EXPECT_EQ (publication.getInUse(), pointer);

    // Replaced while named: it stays until the audio side lets go.
    std::weak_ptr<LoadedSample> watch = publication.getLoaded();
    publication.publish (makeConstantSample (10, 0.2f));
    EXPECT_FALSE (watch.expired());

    publication.releaseAudio();
    EXPECT_EQ (publication.getInUse(), nullptr);
    EXPECT_EQ (publication.releaseRetired(), 1);
    EXPECT_TRUE (watch.expired());
}
