/*
 * Turns one advisor run into JSON text and writes it to a file the caller names. The export first
 * refuses a run that did not complete, then prepares the folder, builds the text and replaces the
 * file in one step. The three name functions translate the numeric codes of the request and report
 * into fixed words for that text.
 */
#include "app/advisor/AdvisorReportJson.h"

#include "core/AtomicFile.h"
#include "core/GuardedJson.h"

namespace vortisane
{
// The default covers 0 as well as any number outside the known range, so an unexpected value still
// gives a valid name.
juce::String visualTierName (int tier)
{
    switch (tier)
    {
        case 1: return "HIGH";
        case 2: return "MEDIUM";
        case 3: return "LOW";
        default: return "AUTO";
    }
}

// The codes are those runSetupAdvisor() stores: 0 when no source is loaded, otherwise the result
// of its duration and size limits.
juce::String sourcePolicyName (int policy)
{
    switch (policy)
    {
        case 1: return "DECODE_IN_MEMORY";
        case 2: return "WARN_BEFORE_DECODE";
        case 3: return "REJECT_FOR_BOUNDED_MEMORY";
        default: return "NO_SOURCE";
    }
}

// runSetupAdvisor() picks 0 when the encoder is missing, 1 when space is tight and 2 otherwise.
juce::String outputProfileName (int profile)
{
    switch (profile)
    {
        case 1: return "COMPACT_VIDEO";
        case 2: return "SELECTED_VIDEO";
        default: return "AUDIO_ONLY";
    }
}

juce::String buildAdvisorReportJson (const SetupAdvisorRequest& request, const SetupAdvisorReport& report)
{
    // DynamicObject keeps the members in the order they are set, which is the bundle's key order.
    auto object = std::make_unique<juce::DynamicObject>();
    const auto set = [&object] (const char* key, const juce::var& value) { object->setProperty (key, value); };

    // This numbers the bundle's own layout and is independent of the schema number in the
    // acknowledgement file.
    set ("schemaVersion", 1);
    set ("product", "Vortisane");
    set ("version", request.version);
    set ("fingerprint", report.fingerprint);
    set ("standalone", request.standalone);
    set ("sampleRate", request.sampleRate);
    set ("blockSize", request.blockSize);
    set ("logicalCpuCount", request.logicalCpuCount);
    // juce::var takes juce::int64, which is long long. Where int64_t is long, as on 64-bit Linux,
    // an uncast value would be ambiguous between var's constructors.
    set ("physicalMemoryBytes", static_cast<juce::int64> (request.physicalMemoryBytes));
    set ("displayScale", static_cast<double> (request.displayScale));
    set ("selectedVisualTier", visualTierName (request.selectedVisualTier));
    set ("recommendedVisualTier", visualTierName (report.recommendedVisualTier));
    set ("instanceCount", report.instanceCount);
    set ("certifiedInstanceCeiling", report.certifiedInstanceCeiling);
    set ("sourceDurationSeconds", request.sourceDurationSeconds);
    set ("sourceSampleRate", request.sourceSampleRate);
    set ("sourceChannels", request.sourceChannels);
    // Taken from the report because the run fills in an estimate when the request states no size.
    set ("sourceDecodedBytes", static_cast<juce::int64> (report.sourceDecodedBytes));
    set ("sourcePolicy", sourcePolicyName (report.sourcePolicy));
    set ("encoderAvailable", report.encoderAvailable);
    set ("outputProfile", outputProfileName (report.outputProfile));
    set ("predictedOutputBytes", static_cast<juce::int64> (report.predictedOutputBytes));
    set ("captureBars", request.captureBars);
    set ("tempo", request.tempo);
    // A negative figure means the free space was not known to the run.
    set ("destinationFreeBytes", static_cast<juce::int64> (report.destinationFreeBytes));
    set ("recommendedJobConcurrency", report.recommendedJobConcurrency);
    // The list becomes one JSON string with a line break between entries, not an array.
    set ("observations", report.observations.joinIntoString ("\n"));
    set ("recommendations", report.recommendations.joinIntoString ("\n"));
    set ("privacy", "No audio, project/DNA content, preset names, paths, or telemetry are included.");

    // release() gives up the unique_ptr's ownership; the var then holds the reference-counted
    // object and deletes it when it goes.
    return toStrictJson (juce::var (object.release()), true);
}

bool exportRedactedSupportBundle (const juce::File& destination, const SetupAdvisorRequest& request, const SetupAdvisorReport& report,
                                  juce::String& error)
{
    error.clear();

    // Checked before the destination is looked at, so a refused export creates no folder.
    if (! report.completed || report.cancelled)
    {
        error = "Run the advisor successfully before exporting support evidence.";
        return false;
    }

    const auto folder = destination.getParentDirectory();
    const auto writeFailed = "The redacted support bundle could not be written.";

    if (destination.getFullPathName().isEmpty() || (! folder.isDirectory() && ! folder.createDirectory()))
    {
        error = writeFailed;
        return false;
    }

    if (! writeTextFileContentAtomically (destination, buildAdvisorReportJson (request, report)))
    {
        error = writeFailed;
        return false;
    }

    return true;
}
} // namespace vortisane
