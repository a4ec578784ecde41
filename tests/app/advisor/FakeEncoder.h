#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace vortisane::testing
{
// An "ffmpeg" of the test's own on the front of PATH for the object's life: a shell script with the
// given body that first records each start in a file. absent() gives a PATH holding only an empty
// folder instead, so that no encoder can be found. The previous PATH (or its absence) comes back
// afterwards.
class FakeEncoder
{
public:
    static std::unique_ptr<FakeEncoder> absent() { return std::unique_ptr<FakeEncoder> (new FakeEncoder ({}, false)); }

    explicit FakeEncoder (const juce::String& body, bool install = true)
    {
        folder = juce::File::createTempFile ("vortisane-fake-encoder");
        folder.createDirectory();
        starts = folder.getChildFile ("starts.log");

        if (install)
        {
            const auto script = folder.getChildFile ("ffmpeg");
            script.replaceWithText ("#!/bin/sh\necho started >> '" + starts.getFullPathName() + "'\n" + body + "\n", false, false, "\n");
            script.setExecutePermission (true);
        }

        if (const char* path = std::getenv ("PATH"))
            previousPath = std::string (path);

        const auto front = folder.getFullPathName().toStdString();
        ::setenv ("PATH", (previousPath && install ? front + ":" + *previousPath : front).c_str(), 1);
    }

    ~FakeEncoder()
    {
        if (previousPath)
            ::setenv ("PATH", previousPath->c_str(), 1);
        else
            ::unsetenv ("PATH");

        folder.deleteRecursively();
    }

    // How often the script was started.
    int startCount() const { return starts.existsAsFile() ? juce::StringArray::fromLines (starts.loadFileAsString().trim()).size() : 0; }

    FakeEncoder (const FakeEncoder&) = delete;
    FakeEncoder& operator= (const FakeEncoder&) = delete;

private:
    juce::File folder, starts;
    std::optional<std::string> previousPath;
};
} // namespace vortisane::testing
