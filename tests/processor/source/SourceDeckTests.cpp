#include "processor/source/SourceDeck.h"

#include <gtest/gtest.h>

#include <functional>

// Whatever brings a new source or range reaches the one callback, and only a change does.
TEST (SourceDeck, ANewSampleOrRangeReachesTheOneCallback)
{
    struct Case
    {
        const char* what;
        std::function<void (SourceDeck&)> act;
        int expectedCalls;
    };

    const auto sample = []
    {
        auto loaded = std::make_shared<LoadedSample>();
        loaded->samples.setSize (1, 4800);
        loaded->samples.clear();
        loaded->sampleRate = 48000.0;
        return loaded;
    };

    const Case cases[] {
        { "publish", [&] (SourceDeck& deck) { deck.getPublication().publish (sample()); }, 1 },
        { "clear", [] (SourceDeck& deck) { deck.getPublication().publish (nullptr); }, 1 },
        { "restore range", [] (SourceDeck& deck) { deck.getRange().restore (0.25, 0.75, true, false); }, 1 },
        { "set range",
          [&] (SourceDeck& deck)
          {
              deck.getPublication().publish (sample());
              juce::String error;
              ASSERT_TRUE (deck.getRange().set (0.2, 0.6, false, false, error)) << error;
          },
          2 },
        { "refused range",
          [] (SourceDeck& deck)
          {
              juce::String error;
              EXPECT_FALSE (deck.getRange().set (0.8, 0.1, false, false, error));
          },
          0 },
        { "play and pause", [] (SourceDeck& deck) { deck.getPlayer().pause(); }, 0 },
    };

    for (const auto& c : cases)
    {
        int calls = 0;
        SourceDeck deck ({ {}, {} }, [&calls] { ++calls; });
        c.act (deck);
        EXPECT_EQ (calls, c.expectedCalls) << c.what;
    }
}
