// Test runner: a JUCE message manager for the whole run and a fresh, empty HOME for every test, so
// that nothing a test writes under the user's folders leaks into the next one or into the real HOME.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace
{
class FreshHomeForEveryTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override
    {
        home = juce::File::createTempFile ("vortisane-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        ::setenv ("HOME", originalHome.c_str(), 1);
        home.deleteRecursively();
    }

private:
    std::string originalHome { std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "" };
    juce::File home;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#if VORTISANE_HOSTING_TEST
    // The hosting tests' process is a plug-in host, and Linux hosts ignore SIGPIPE: a write to a pipe
    // or socket whose reader has gone then fails with EPIPE instead of ending the whole host.
    std::signal (SIGPIPE, SIG_IGN);
#endif
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshHomeForEveryTest());

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
