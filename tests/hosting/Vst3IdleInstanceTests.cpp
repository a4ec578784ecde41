// The built plug-in loaded by a host that has not opened its editor, as the instances of a loaded
// session wait on the tracks nobody is editing: the plug-in serves its own messages on a thread of
// its own until a view is opened, and that thread must wait for something to do rather than wake
// over and over to look.

#include "tests/hosting/Vst3BuiltModule.h"
#include "tests/hosting/Vst3TestHostApplication.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

namespace
{
// The threads of this process, by id.
std::set<int> threadsOfThisProcess()
{
    std::set<int> ids;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        ids.insert (entry.getFile().getFileName().getIntValue());

    return ids;
}

// The system call a thread is blocked in, from /proc: -1 while it runs (or when it has gone).
long systemCallOf (int thread)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    std::string first;

    if (! (in >> first) || first == "running")
        return -1;

    return std::stol (first);
}

// A thread's name, from /proc.
std::string nameOf (int thread)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (thread) + "/comm");
    std::string name;
    std::getline (in, name);
    return name;
}

bool isFixedSleep (long call)
{
    return call == SYS_nanosleep || call == SYS_clock_nanosleep;
}
} // namespace

TEST (Vst3IdleInstance, ThePlugInsMessageThreadWaitsForEventsWhileNoEditorIsOpen)
{
    // ThreadSanitizer's runtime starts a thread of its own, which sleeps in a loop, with the first
    // thread the process makes: one made here puts it among the threads that were there before.
    std::thread ([] {}).join();
    const auto before = threadsOfThisProcess();

    vortisane::testing::Vst3TestHostApplication host;
    vortisane::testing::Vst3BuiltModule module;
    ASSERT_TRUE (module.isOpen());

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    const auto created = module.createComponentAndController (&host, component, controller);

    // Look many times at where each thread the plug-in started is blocked. A thread that looks for
    // work and, finding none, sleeps a fixed time is seen in that sleep nearly every time and almost
    // never in poll (it polls without waiting); one that waits for its descriptors is seen in poll,
    // and in a sleep only while it joins a thread that is ending (JUCE waits for a thread's end in
    // short sleeps), which a busy machine can stretch but not make the rule.
    std::map<long, int> seen;
    std::map<std::string, std::map<long, int>> byThread;

    if (created)
    {
        for (int look = 0; look < 400; ++look)
        {
            for (const auto thread : threadsOfThisProcess())
                if (before.count (thread) == 0)
                {
                    const auto call = systemCallOf (thread);
                    ++seen[call];
                    ++byThread[std::to_string (thread) + " " + nameOf (thread)][call];
                }

            juce::Thread::sleep (1);
        }
    }

    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }

    ASSERT_TRUE (created);

    juce::String calls;
    for (const auto& [thread, callsOfThread] : byThread)
    {
        calls << "[" << thread << ":";
        for (const auto& [call, times] : callsOfThread)
            calls << " " << call << " x" << times;
        calls << "] ";
    }

    int sleeping = 0;

    for (const auto& [call, times] : seen)
        if (isFixedSleep (call))
            sleeping += times;

    EXPECT_GT (seen[SYS_poll] + seen[SYS_ppoll], sleeping)
            << "the idle plug-in's message thread sleeps and looks again instead of waiting for its descriptors; calls seen: " << calls;
}
