#include "editor/advisor/SupportBundleChooser.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace
{
// Puts a stand-in for the desktop's dialog program first on PATH for as long as this lives. Like a
// dialog the user cancels, it answers nothing; it notes the folder it was started in.
class FakeDialogProgram
{
public:
    explicit FakeDialogProgram (const juce::File& folder) : bin (folder.getChildFile ("bin")), startedIn (folder.getChildFile ("started-in.txt"))
    {
        bin.createDirectory();
        const auto script = bin.getChildFile ("zenity");
        script.replaceWithText ("#!/bin/sh\npwd > '" + startedIn.getFullPathName() + "'\nexit 1\n", false, false, "\n");
        script.setExecutePermission (true);

        const auto* path = std::getenv ("PATH");
        originalPath = path != nullptr ? path : "";
        ::setenv ("PATH", (bin.getFullPathName().toStdString() + ":" + originalPath).c_str(), 1);
    }

    ~FakeDialogProgram() { ::setenv ("PATH", originalPath.c_str(), 1); }

    juce::String folderItStartedIn() const { return startedIn.existsAsFile() ? startedIn.loadFileAsString().trim() : juce::String(); }

private:
    juce::File bin, startedIn;
    std::string originalPath;
};
// A scratch folder that is removed afterwards, with the process put back in its working folder.
struct ScratchWorkingFolders
{
    ScratchWorkingFolders() { scratch.createDirectory(); }
    ~ScratchWorkingFolders()
    {
        previous.setAsCurrentWorkingDirectory();
        scratch.deleteRecursively();
    }

    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("native-chooser", "");
};
} // namespace

// The system's file dialog is started in the folder it opens in, and JUCE moved the whole process
// there to do so and never back: after one LOAD AUDIO, say, the program (or, for the plug-in, the
// host) worked in the sample's folder, and a USB stick a file was picked from could not be ejected
// while the program ran. The dialog must still open in its folder; the process must stay where it was.
TEST (NativeFileChooser, TheDialogStartsInItsFolderAndTheProgramStaysInItsOwn)
{
    const ScratchWorkingFolders folders;
    const auto& scratch = folders.scratch;
    ASSERT_TRUE (scratch.isDirectory());
    const auto ownFolder = scratch.getChildFile ("own");
    const auto dialogFolder = scratch.getChildFile ("dialog folder");
    ASSERT_TRUE (ownFolder.createDirectory());
    ASSERT_TRUE (dialogFolder.createDirectory());

    const FakeDialogProgram dialogProgram (scratch);
    // Whether the system's dialog can be used is decided once per process, on first use.
    ASSERT_TRUE (juce::FileChooser::isPlatformDialogAvailable());

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::FileChooser>()> make;
        int flags;
    };

    const Case cases[] = {
        { "support bundle (save)", [&] { return makeSupportBundleChooser (dialogFolder, nullptr); }, supportBundleChooserFlags() },
        { "open a file",
          [&] { return std::make_unique<juce::FileChooser> ("Load an audio sample", dialogFolder, "*.wav", true); },
          juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (ownFolder.setAsCurrentWorkingDirectory());
        scratch.getChildFile ("started-in.txt").deleteFile();

        auto chooser = c.make();
        bool answered = false;
        juce::File result { "/not/answered" };
        chooser->launchAsync (c.flags,
                              [&] (const juce::FileChooser& fc)
                              {
                                  answered = true;
                                  result = fc.getResult();
                              });

        EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getFullPathName(), ownFolder.getFullPathName()) << c.what << " while the dialog is open";

        for (int i = 0; i < 500 && ! answered; ++i)
            vortisane::testing::pumpMessages (20);

        ASSERT_TRUE (answered) << c.what;
        EXPECT_EQ (result.getFullPathName(), juce::String()) << c.what;
        EXPECT_EQ (dialogProgram.folderItStartedIn(), dialogFolder.getFullPathName()) << c.what;
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory().getFullPathName(), ownFolder.getFullPathName()) << c.what << " after the dialog closed";
    }
}
