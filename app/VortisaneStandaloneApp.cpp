// The standalone program's application object. It sets up the settings file, reads the command
// line, keeps the program to one instance per user profile, opens the main window and, when asked,
// runs an unattended self-check that ends the program and reports through a JSON file and the exit
// code. Everything here runs on the message thread.

#include "app/CommandLineOptions.h"
#include "app/advisor/AdvisorAcknowledgement.h"
#include "app/instance/SingleInstanceGuard.h"
#include "app/platform/BoundedTeardown.h"
#include "app/platform/DisplayCheck.h"
#include "app/platform/QuitSignals.h"
#include "app/platform/StandardStreams.h"
#include "app/reports/JsonReport.h"
#include "app/reports/SelfCheckReports.h"
#include "app/window/StandaloneFullscreenWindow.h"
#include "app/workflow/SelfCheckProfile.h"
#include "app/workflow/StandaloneReleaseWorkflow.h"
#include "core/SettingsFileGuard.h"
#include "core/UserFolders.h"
#include "processor/VortisaneAudioProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Run as the program is loaded, before JUCE's start-up opens its message queue: a stream the program
// was started without must not lend its number to that queue or to a file.
[[maybe_unused]] const int standardStreamsAttached = vortisane::StandardStreams::attachNullDeviceToClosed();

constexpr int smokeDelayMilliseconds = 750;
constexpr int instanceOwnerWaitMilliseconds = 10000;
constexpr int workflowTickMilliseconds = 20;

// How long a start keeps trying to reach a running instance that holds the lock but is not yet (or
// no longer) listening.
constexpr int handOverTimeoutMilliseconds = 5000;

// How long closing the window and its audio device may take once everything is saved; a healthy
// JACK server lets it go within two seconds.
constexpr int teardownLimitMilliseconds = 10000;

juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Vortisane";
    options.filenameSuffix = ".settings";
    options.folderName = "Vortisane";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

#if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into the home folder; the user's configuration folder is
    // where it belongs. An absolute folder name is taken as it is.
    if (const auto appData = vortisane::UserFolders::applicationData(); vortisane::UserFolders::isUsable (appData))
        options.folderName = appData.getChildFile ("Vortisane").getFullPathName();
#endif

    return options;
}

class VortisaneStandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    // The release self-check moves to a private profile before anything looks up a folder, so the
    // settings below, the instance lock and everything the processor and editor keep are its own.
    VortisaneStandaloneApp() : selfCheckProfile (enterSelfCheckProfile())
    {
        applicationSettings.setStorageParameters (makeSettingsOptions());
    }

    ~VortisaneStandaloneApp() override = default;

    const juce::String getApplicationName() override { return "Vortisane"; }
    const juce::String getApplicationVersion() override { return "2.13.3"; }

    // JUCE's own single-instance path takes a machine-wide lock and hands the second command line to
    // a broadcast that is empty on Linux; SingleInstanceGuard does both per user profile instead.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Without a screen the window cannot be built. Nothing has been opened or written yet, and
        // nothing will be: no instance lock or pipe, no session marker, no settings.
        if (! vortisane::DisplayCheck::hasScreen())
        {
            std::fprintf (stderr, "%s\n", vortisane::DisplayCheck::noScreenMessage (std::getenv ("DISPLAY")).toRawUTF8());
            quitWith (1);
            return;
        }

        // From the start, a shutdown or logout ends the program as its close button does.
        quitSignals = std::make_unique<vortisane::QuitSignals> ([this] { systemRequestedQuit(); });

        const auto arguments = getCommandLineParameterArray();
        const auto options = vortisane::CommandLineOptions::parse (arguments, juce::File::getCurrentWorkingDirectory());

        // Without a profile of its own the self-check would change the user's.
        if (isSet (options.workflowReportFile) && selfCheckProfile == nullptr)
        {
            std::fprintf (stderr, "Vortisane: the release self-check could not make its private profile folder.\n");
            quitWith (1);
            return;
        }

        if (! claimSingleInstance (arguments))
            return;

        smokeReportFile = options.smokeReportFile;
        instanceOwnerReportFile = options.instanceOwnerReportFile;
        workflowReportFile = options.workflowReportFile;

        // The advisor's first-run offer must not interrupt the unattended release self-check; whether
        // the acknowledgement could be saved is not the self-check's concern.
        if (isSet (workflowReportFile))
        {
            juce::String ignoredError;
            vortisane::saveAdvisorAcknowledgement (vortisane::advisorAcknowledgementFile(), getApplicationVersion(), ignoredError);
        }

        mainWindow = radoviri::createMainWindow (userSettings());
        mainWindow->setVisible (true);

        if (isSet (instanceOwnerReportFile))
        {
            if (writeInstanceOwnerReport (false))
                startTimer (instanceOwnerWaitMilliseconds);
            else
                quitWith (1);
        }
        else if (isSet (workflowReportFile))
        {
            startReleaseWorkflow();
        }
        else if (isSet (smokeReportFile))
        {
            startTimer (smokeDelayMilliseconds);
        }
    }

    void shutdown() override
    {
        // The message loop has stopped: a later start handed over now would be heard by nobody.
        if (instanceGuard != nullptr)
            instanceGuard->refuseHandOvers();

        stopTimer();

        // First, while the processor and editor it drives still exist: it cancels its job, the
        // preparation and the capture, stops playback and puts PATH back.
        releaseWorkflow = nullptr;

        if (mainWindow != nullptr)
            if (auto* holder = mainWindow->getPluginHolder())
                holder->savePluginState();

        // Written before the window goes: closing its audio device waits on the audio server, which
        // may never answer. The next start reopens the sound kept there; when it could not be written
        // (a profile that cannot be written, a full disk), the run is not marked as closed cleanly, so
        // the next start offers its newest autosave instead of losing the work without a word.
        if (! applicationSettings.saveIfNeeded())
        {
            std::fprintf (stderr, "Vortisane: the settings could not be written; the next start offers the last autosave.\n");

            if (auto* processor = windowProcessor())
                processor->leaveSessionOpenForRecovery();
        }

        if (mainWindow != nullptr)
        {
            mainWindow->setVisible (false);

            // The editor and the processor go first, in the order the window's own reset takes, with
            // no time limit: the processor ends its work and marks the session closed cleanly.
            if (auto* holder = mainWindow->getPluginHolder())
            {
                holder->stopPlaying();
                mainWindow->clearContentComponent();
                holder->deletePlugin();
            }

            // Everything is written by now; what is left is the audio device, whose close a stalled
            // audio server holds up for good. The process then ends rather than hangs.
            const auto exitCode = getApplicationReturnValue();
            const vortisane::BoundedTeardown bounded (teardownLimitMilliseconds,
                                                      [exitCode]
                                                      {
                                                          std::fputs ("Vortisane: the audio device did not close in time; the program ends "
                                                                      "without waiting for it.\n",
                                                                      stderr);
                                                          std::fflush (stderr);
                                                          std::_Exit (exitCode);
                                                      });
            mainWindow = nullptr;
        }

        // Again for what the window wrote as it closed (its audio setup).
        applicationSettings.saveIfNeeded();

        // Only now may a new start become the instance: everything it will read has been written.
        instanceGuard = nullptr;
        quitSignals = nullptr;
    }

    void anotherInstanceStarted (const juce::String&) override
    {
        if (mainWindow != nullptr)
        {
            mainWindow->setVisible (true);
            mainWindow->toFront (true);
        }

        if (isSet (instanceOwnerReportFile))
        {
            stopTimer();
            anotherInstanceObserved = true;
            quitWith (writeInstanceOwnerReport (true) ? 0 : 1);
        }
    }

    void systemRequestedQuit() override
    {
        // From here on nothing a later start sends would be dispatched any more.
        if (instanceGuard != nullptr)
            instanceGuard->refuseHandOvers();

        quit();
    }

private:
    static bool isSet (const juce::File& file) { return file.getFullPathName().isNotEmpty(); }

    static std::unique_ptr<vortisane::SelfCheckProfile> enterSelfCheckProfile()
    {
        const auto options = vortisane::CommandLineOptions::parse (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());

        if (! isSet (options.workflowReportFile))
            return nullptr;

        const auto userSettingsFile = makeSettingsOptions().getDefaultFile();
        auto profile = vortisane::SelfCheckProfile::enter();

        // The run reaches the audio device the user chose; a failed copy leaves the default device.
        if (profile != nullptr)
            profile->seedAudioSetup (userSettingsFile, makeSettingsOptions().getDefaultFile());

        return profile;
    }

    // Returns false when this process handed its command line to the running instance and must end.
    bool claimSingleInstance (const juce::StringArray& arguments)
    {
        const auto appData = vortisane::UserFolders::applicationData();
        const auto profile = vortisane::UserFolders::isUsable (appData) ? appData : juce::File {};

        instanceGuard = std::make_unique<vortisane::SingleInstanceGuard> (profile, "uid-" + juce::String ((int) getuid()));
        instanceGuard->onAnotherInstance = [this] (const juce::StringArray& commandLine)
        { anotherInstanceStarted (commandLine.joinIntoString (" ")); };

        switch (instanceGuard->claim (arguments, handOverTimeoutMilliseconds))
        {
            case vortisane::SingleInstanceGuard::Role::owner: return true;

            case vortisane::SingleInstanceGuard::Role::handedOver:
                instanceGuard = nullptr;
                quitWith (0);
                return false;

            case vortisane::SingleInstanceGuard::Role::unreachable: break;
        }

        // The running instance holds the lock but never answered: it is hung, or it could not open its pipe.
        // Opening a window of our own beats vanishing without a word.
        std::fprintf (stderr, "Vortisane: a running instance did not answer; starting another one.\n");
        instanceGuard = nullptr;
        return true;
    }

    juce::PropertiesFile* userSettings()
    {
        if (! vortisane::UserFolders::isUsable (vortisane::UserFolders::applicationData()))
            return nullptr;

        // JUCE's reader is not guarded: a damaged file is moved aside before JUCE opens it.
        if (! settingsFileChecked)
        {
            settingsFileChecked = true;
            const auto check = vortisane::checkSettingsFile (applicationSettings.getStorageParameters().getDefaultFile());
            settingsFileUsable = check.usable;

            if (check.message.isNotEmpty())
                std::fprintf (stderr, "Vortisane: %s\n", check.message.toRawUTF8());
        }

        return settingsFileUsable ? applicationSettings.getUserSettings() : nullptr;
    }

    void quitWith (int exitCode)
    {
        setApplicationReturnValue (exitCode);

        if (instanceGuard != nullptr)
            instanceGuard->refuseHandOvers();

        quit();
    }

    vortisane::SelfCheckFacts currentFacts() const
    {
        vortisane::SelfCheckFacts facts;
        facts.windowVisible = mainWindow != nullptr && mainWindow->isVisible();

        if (mainWindow != nullptr)
            if (auto* processor = mainWindow->getAudioProcessor())
                facts.processorReady = processor->getName() == "Vortisane";

        return facts;
    }

    bool writeSmokeReport()
    {
        const auto report = vortisane::makeSmokeReport (currentFacts(), juce::TopLevelWindow::getNumTopLevelWindows());
        return vortisane::writeJsonReport (*report, smokeReportFile);
    }

    bool writeInstanceOwnerReport (bool final)
    {
        const auto report = vortisane::makeInstanceOwnerReport (currentFacts(), anotherInstanceObserved, final);
        return vortisane::writeJsonReport (*report, instanceOwnerReportFile);
    }

    // The processor the window plays, or nullptr while there is none.
    VortisaneAudioProcessor* windowProcessor() const
    {
        auto* holder = mainWindow != nullptr ? mainWindow->getPluginHolder() : nullptr;
        return holder != nullptr ? dynamic_cast<VortisaneAudioProcessor*> (holder->processor.get()) : nullptr;
    }

    void startReleaseWorkflow()
    {
        auto* processor = windowProcessor();
        auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;

        if (processor == nullptr || editor == nullptr)
        {
            quitWith (1);
            return;
        }

        releaseWorkflow = std::make_unique<vortisane::StandaloneReleaseWorkflow> (*processor, editor, workflowReportFile);

        if (releaseWorkflow->start())
            startTimer (workflowTickMilliseconds);
        else
            quitWith (1);
    }

    void timerCallback() override
    {
        if (releaseWorkflow != nullptr)
        {
            releaseWorkflow->advance();

            if (releaseWorkflow->isFinished())
            {
                stopTimer();
                quitWith (releaseWorkflow->hasPassed() ? 0 : 1);
            }

            return;
        }

        stopTimer();

        if (isSet (instanceOwnerReportFile))
        {
            const bool written = writeInstanceOwnerReport (true);
            quitWith (written && anotherInstanceObserved ? 0 : 1);
            return;
        }

        const auto facts = currentFacts();
        const bool written = writeSmokeReport();
        quitWith (facts.windowVisible && facts.processorReady && written ? 0 : 1);
    }

    // Declared first: it is entered before every other member is built and removed after all of them.
    std::unique_ptr<vortisane::SelfCheckProfile> selfCheckProfile;

    // Released last (see shutdown), so the lock outlives everything the instance writes.
    std::unique_ptr<vortisane::SingleInstanceGuard> instanceGuard;

    // SIGTERM and SIGHUP as the system's request to quit, from initialise to the end of shutdown.
    std::unique_ptr<vortisane::QuitSignals> quitSignals;

    juce::ApplicationProperties applicationSettings;
    bool settingsFileChecked = false;
    bool settingsFileUsable = true;
    std::unique_ptr<radoviri::StandaloneFullscreenWindow> mainWindow;
    juce::File smokeReportFile;
    juce::File instanceOwnerReportFile;
    juce::File workflowReportFile;
    std::unique_ptr<vortisane::StandaloneReleaseWorkflow> releaseWorkflow;
    bool anotherInstanceObserved = false;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new VortisaneStandaloneApp();
}
