/*
 * Checks how an advisor report becomes one line of JSON, and when that line may be written to a
 * file. The tests fill a request, let runSetupAdvisor produce a real report from it, and pass both
 * to buildAdvisorReportJson or exportRedactedSupportBundle, since the output mixes fields of the
 * two. The text is checked raw where escapes and layout matter, and parsed where values matter.
 * The export test also counts folder entries, so that leftovers are noticed.
 */
#include "app/advisor/AdvisorReportJson.h"
#include "app/advisor/SetupAdvisor.h"
#include "core/GuardedJson.h"
#include "tests/support/StrictJson.h"

#include <gtest/gtest.h>

using namespace vortisane;

namespace
{
SetupAdvisorRequest pluginRequest (const juce::File& folder)
{
    SetupAdvisorRequest r;
    r.version = "2.13.3";
    r.sampleRate = 48000.0;
    r.blockSize = 256;
    r.logicalCpuCount = 4;
    r.physicalMemoryBytes = 8LL * 1024 * 1024 * 1024;
    // 0 states that there is no encoder, so the run does not have to start a process to find out.
    // Fields left out keep their defaults, among them the instance count of -1.
    r.encoderAvailable = 0;
    r.destinationDirectory = folder;
    return r;
}

juce::File scratchFolder()
{
    auto folder = juce::File::createTempFile ("vortisane-bundle");
    folder.createDirectory();
    return folder;
}
} // namespace

TEST (AdvisorReportJson, OneLineWithEveryKeyInOrderAndTheMeasuredFiguresOfTheReport)
{
    const auto folder = scratchFolder();
    // The folder name works as a marker: the destination is part of the request, so a leak of the
    // path into the text would show up as "Secret".
    const auto request = pluginRequest (folder.getChildFile ("My Secret Exports"));
    const auto report = runSetupAdvisor (request, nullptr);
    const auto json = buildAdvisorReportJson (request, report);

    EXPECT_FALSE (json.containsAnyOf ("\r\n"));
    EXPECT_TRUE (json.startsWith ("{\"schemaVersion\": 1, \"product\": \"Vortisane\", \"version\": \"2.13.3\", \"fingerprint\": \""
                                  + report.fingerprint + "\", "));
    EXPECT_TRUE (json.endsWith ("\"privacy\": \"No audio, project/DNA content, preset names, paths, or telemetry are included.\"}"));
    EXPECT_FALSE (json.contains ("Secret"));
    EXPECT_FALSE (json.contains (folder.getFullPathName()));

    const auto parsed = juce::JSON::parse (json);
    auto* object = parsed.getDynamicObject();
    ASSERT_NE (object, nullptr);

    // JUCE keeps parsed properties in the order they were read, so comparing the lists checks the
    // order in the text as well as the names. A new key has to be added here at its place.
    const juce::StringArray expectedKeys { "schemaVersion",
                                           "product",
                                           "version",
                                           "fingerprint",
                                           "standalone",
                                           "sampleRate",
                                           "blockSize",
                                           "logicalCpuCount",
                                           "physicalMemoryBytes",
                                           "displayScale",
                                           "selectedVisualTier",
                                           "recommendedVisualTier",
                                           "instanceCount",
                                           "certifiedInstanceCeiling",
                                           "sourceDurationSeconds",
                                           "sourceSampleRate",
                                           "sourceChannels",
                                           "sourceDecodedBytes",
                                           "sourcePolicy",
                                           "encoderAvailable",
                                           "outputProfile",
                                           "predictedOutputBytes",
                                           "captureBars",
                                           "tempo",
                                           "destinationFreeBytes",
                                           "recommendedJobConcurrency",
                                           "observations",
                                           "recommendations",
                                           "privacy" };
    juce::StringArray keys;

    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys, expectedKeys);

    EXPECT_EQ ((bool) parsed["standalone"], false);
    EXPECT_DOUBLE_EQ ((double) parsed["sampleRate"], 48000.0);
    // 8 GiB is 8,589,934,592, which does not fit in an int, hence the 64-bit cast.
    EXPECT_EQ ((juce::int64) parsed["physicalMemoryBytes"], 8LL * 1024 * 1024 * 1024);
    // -1 stands for an unknown instance count and is written out as it is.
    EXPECT_EQ (parsed["instanceCount"].toString(), "-1");
    EXPECT_EQ (parsed["selectedVisualTier"].toString(), "AUTO");
    EXPECT_EQ (parsed["recommendedVisualTier"].toString(), "AUTO");
    EXPECT_EQ (parsed["sourcePolicy"].toString(), "NO_SOURCE");
    EXPECT_DOUBLE_EQ ((double) parsed["sourceDurationSeconds"], 0.0);
    EXPECT_EQ ((int) parsed["sourceChannels"], 0);
    EXPECT_EQ ((bool) parsed["encoderAvailable"], false);
    EXPECT_EQ (parsed["outputProfile"].toString(), "AUDIO_ONLY");
    EXPECT_EQ ((int) parsed["recommendedJobConcurrency"], 1);
    // The free space the run measured, not the request's -1.
    EXPECT_EQ ((juce::int64) parsed["destinationFreeBytes"], report.destinationFreeBytes);
    // The lists are stored as one string with a line break between entries, not as JSON arrays.
    EXPECT_EQ (parsed["observations"].toString(), report.observations.joinIntoString ("\n"));
    EXPECT_TRUE (parsed["recommendations"].toString().contains (
            "FFmpeg was not found; use WAV export until the optional encoder is available."));
    // In the raw text the break between two observations is a backslash and an n, which is how the
    // output stays on one line.
    EXPECT_TRUE (json.contains ("Process instance count is unavailable inside this host.\\nNo source is loaded"));

    folder.deleteRecursively();
}

TEST (AdvisorReportJson, NamesOfTheReportNumbers)
{
    // One number goes through all three naming functions. 3 lies beyond the output profiles and -1
    // below every list, and both fall back to the name that 0 has.
    const std::tuple<int, const char*, const char*, const char*> cases[] = {
        { 0, "AUTO", "NO_SOURCE", "AUDIO_ONLY" },
        { 1, "HIGH", "DECODE_IN_MEMORY", "COMPACT_VIDEO" },
        { 2, "MEDIUM", "WARN_BEFORE_DECODE", "SELECTED_VIDEO" },
        { 3, "LOW", "REJECT_FOR_BOUNDED_MEMORY", "AUDIO_ONLY" },
        { -1, "AUTO", "NO_SOURCE", "AUDIO_ONLY" },
    };

    for (const auto& [number, tier, policy, profile] : cases)
    {
        EXPECT_EQ (visualTierName (number), tier);
        EXPECT_EQ (sourcePolicyName (number), policy);
        EXPECT_EQ (outputProfileName (number), profile);
    }
}

TEST (AdvisorReportJson, ExportWritesOnlyACompletedRunIntoNewFoldersAndReplacesWhole)
{
    const auto folder = scratchFolder();
    const auto request = pluginRequest ({});
    const auto report = runSetupAdvisor (request, nullptr);
    juce::String error;

    // Neither "new" nor "deeper" exists, so the export has to create both levels.
    const auto target = folder.getChildFile ("new").getChildFile ("deeper").getChildFile ("Vortisane-Support.json");
    ASSERT_TRUE (exportRedactedSupportBundle (target, request, report, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    const auto written = target.loadFileAsString();
    EXPECT_EQ (written, buildAdvisorReportJson (request, report));
    EXPECT_FALSE (written.endsWithChar ('\n'));
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    SetupAdvisorReport cancelled = report;
    // The copy keeps all the figures of the finished run, so the cancelled flag alone has to cause
    // the refusal.
    cancelled.cancelled = true;
    SetupAdvisorReport incomplete;
    incomplete.summary = "The advisor worker could not start; no settings were changed.";

    for (const auto& refused : { cancelled, incomplete })
    {
        const auto other = folder.getChildFile ("refused.json");
        EXPECT_FALSE (exportRedactedSupportBundle (other, request, refused, error));
        EXPECT_EQ (error, "Run the advisor successfully before exporting support evidence.");
        EXPECT_FALSE (other.exists());
    }

    // A folder that cannot be made (a file sits where it would go) and a target that cannot be replaced.
    const auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (exportRedactedSupportBundle (blocker.getChildFile ("b.json"), request, report, error));
    EXPECT_EQ (error, "The redacted support bundle could not be written.");

    const auto occupied = folder.getChildFile ("occupied.json");
    // With a folder that has a child in the target's place, the export must fail without removing
    // what is there.
    occupied.getChildFile ("inside").createDirectory();
    EXPECT_FALSE (exportRedactedSupportBundle (occupied, request, report, error));
    EXPECT_EQ (error, "The redacted support bundle could not be written.");
    EXPECT_TRUE (occupied.getChildFile ("inside").isDirectory());
    // The three are "new", "blocker" and "occupied.json". A refused.json or a temporary left
    // beside the targets would raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);

    folder.deleteRecursively();
}

TEST (AdvisorReportJson, ControlCharactersAreStrictJsonEscapes)
{
    const auto folder = scratchFolder();
    auto request = pluginRequest (folder);
    request.version = "2.13.3\a\x01";
    auto report = runSetupAdvisor (request, nullptr);
    // The observations are replaced after the run, so the exact text around the line break is
    // known. 0x1f is the last character below the space, the end of the range that JSON strings
    // must escape.
    report.observations = juce::StringArray { "first\a", "second\x1f" };

    const auto json = buildAdvisorReportJson (request, report);
    EXPECT_EQ (vortisane::testing::firstStrictJsonStringFault (json), "") << json;
    EXPECT_TRUE (json.contains ("\"version\": \"2.13.3\\u0007\\u0001\"")) << json;
    // The list separator stays JSON's own short escape.
    EXPECT_TRUE (json.contains ("\"observations\": \"first\\u0007\\nsecond\\u001f\"")) << json;
    // Reading the text back must give the original version, control characters included, so the
    // escaping loses nothing.
    EXPECT_EQ (parseGuardedJson (json)["version"].toString(), request.version);
    folder.deleteRecursively();
}
