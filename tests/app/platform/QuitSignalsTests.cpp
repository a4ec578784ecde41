#include "app/platform/QuitSignals.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <signal.h>
#include <unistd.h>

using vortisane::QuitSignals;

namespace
{
std::atomic<int> ownHandlerCalls { 0 };

extern "C" void ownHandler (int) { ++ownHandlerCalls; }

void (*currentAction (int signalNumber)) (int)
{
    struct sigaction action {};
    sigaction (signalNumber, nullptr, &action);
    return action.sa_handler;
}

// Pumps the message loop until the condition holds or a generous time has passed.
template <typename Condition>
bool pumpUntil (Condition condition)
{
    for (int round = 0; round < 250 && ! condition(); ++round)
        vortisane::testing::pumpMessages (20);

    return condition();
}

class QuitSignalsTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        struct sigaction own {};
        own.sa_handler = ownHandler;
        sigemptyset (&own.sa_mask);
        ASSERT_EQ (sigaction (SIGTERM, &own, &savedTerm), 0);
        ASSERT_EQ (sigaction (SIGHUP, &own, &savedHangUp), 0);
        ASSERT_EQ (sigaction (SIGINT, &own, &savedInterrupt), 0);
        ownHandlerCalls = 0;
    }

    void TearDown() override
    {
        sigaction (SIGTERM, &savedTerm, nullptr);
        sigaction (SIGHUP, &savedHangUp, nullptr);
        sigaction (SIGINT, &savedInterrupt, nullptr);
    }

    struct sigaction savedTerm {}, savedHangUp {}, savedInterrupt {};
};
} // namespace

// The signal reaches the application as one quit request on the message thread, once the loop runs;
// a second signal then takes the default action, and the handlers that were there before come back.
TEST_P (QuitSignalsTest, ASignalBecomesOneQuitRequestOnTheMessageThread)
{
    const int signalNumber = GetParam();
    int requests = 0;
    bool onMessageThread = false;

    {
        QuitSignals signals ([&]
                             {
                                 ++requests;
                                 onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                             });
        ASSERT_TRUE (signals.isListening());
        EXPECT_NE (currentAction (SIGTERM), &ownHandler);
        EXPECT_NE (currentAction (SIGHUP), &ownHandler);
        EXPECT_NE (currentAction (SIGINT), &ownHandler);

        ASSERT_EQ (::kill (::getpid(), signalNumber), 0);

        // The handler only leaves word for the loop.
        EXPECT_EQ (requests, 0);
        EXPECT_TRUE (pumpUntil ([&] { return requests > 0; }));
        EXPECT_EQ (requests, 1);
        EXPECT_TRUE (onMessageThread);
        EXPECT_EQ (ownHandlerCalls.load(), 0);

        // Insisting ends the process: either signal takes the default action now.
        EXPECT_EQ (currentAction (SIGTERM), SIG_DFL);
        EXPECT_EQ (currentAction (SIGHUP), SIG_DFL);
        EXPECT_EQ (currentAction (SIGINT), SIG_DFL);
    }

    EXPECT_EQ (currentAction (SIGTERM), &ownHandler);
    EXPECT_EQ (currentAction (SIGHUP), &ownHandler);
    EXPECT_EQ (currentAction (SIGINT), &ownHandler);

    // Once gone, a signal is the earlier handler's again and nothing is requested.
    ASSERT_EQ (::kill (::getpid(), signalNumber), 0);
    EXPECT_TRUE (pumpUntil ([] { return ownHandlerCalls.load() > 0; }));
    EXPECT_EQ (requests, 1);
}

// A signal the program was started with set to be ignored (nohup's SIGHUP, a background job's SIGINT)
// stays ignored and never asks to quit, also once another signal has asked; the others still ask.
TEST_P (QuitSignalsTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    const int ignoredSignal = GetParam();
    const int otherSignal = ignoredSignal == SIGTERM ? SIGHUP : SIGTERM;
    ASSERT_EQ (::signal (ignoredSignal, SIG_IGN), &ownHandler);
    int requests = 0;

    {
        QuitSignals signals ([&] { ++requests; });
        ASSERT_TRUE (signals.isListening());
        EXPECT_EQ (currentAction (ignoredSignal), SIG_IGN);

        ASSERT_EQ (::kill (::getpid(), ignoredSignal), 0);
        vortisane::testing::pumpMessages (200);
        EXPECT_EQ (requests, 0);

        ASSERT_EQ (::kill (::getpid(), otherSignal), 0);
        EXPECT_TRUE (pumpUntil ([&] { return requests > 0; }));
        EXPECT_EQ (requests, 1);
        EXPECT_EQ (currentAction (ignoredSignal), SIG_IGN);
        EXPECT_EQ (currentAction (otherSignal), SIG_DFL);
    }

    EXPECT_EQ (currentAction (ignoredSignal), SIG_IGN);
    EXPECT_EQ (currentAction (otherSignal), &ownHandler);
    EXPECT_EQ (ownHandlerCalls.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (TermAndHangUp, QuitSignalsTest, ::testing::Values (SIGTERM, SIGHUP),
                          [] (const ::testing::TestParamInfo<int>& signal) { return std::string (signal.param == SIGTERM ? "Term" : "HangUp"); });

// Ctrl+C in the terminal asks the same way, and a second one ends a program that could not answer.
INSTANTIATE_TEST_SUITE_P (Interrupt, QuitSignalsTest, ::testing::Values (SIGINT),
                          [] (const ::testing::TestParamInfo<int>&) { return std::string ("Interrupt"); });
