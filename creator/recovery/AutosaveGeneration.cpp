#include "creator/recovery/AutosaveGeneration.h"

#include "core/AtomicFile.h"
#include "core/GuardedXml.h"
#include "core/StoredPathText.h"
#include "core/UserFolders.h"
#include "creator/projects/CreatorProjectFile.h"

#include <optional>

namespace vortisane::recovery
{
namespace
{
const juce::Identifier markerType { "VORTISANE_SESSION" };

// The marker holds a few attributes; anything much larger is not ours.
constexpr int64_t maximumMarkerBytes = 65'536;

// The marker lists at most the newest and the previous generation.
constexpr int maximumListedGenerations = 2;

// A plain count of milliseconds, which may lie before 1970; nullopt for anything else.
std::optional<int64_t> millisecondsIn (const juce::String& text)
{
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getLargeIntValue();
}
} // namespace

juce::File defaultFolder()
{
    const auto folder = UserFolders::productData();
    return UserFolders::isUsable (folder) ? folder.getChildFile ("Recovery") : juce::File();
}

bool writeAutosaveGeneration (const CreatorProject& project, const juce::File& autosaveFile, const juce::File& destination,
                              std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String& message)
{
    if (cancel.load())
        return false;

    // The new generation is complete before anything is rotated, so a failed save (a full disk, a
    // read-only folder) leaves the newest and the previous generation as they were.
    if (! saveCreatorProjectFile (destination, project, message))
        return false;

    progress.store (0.5f);

    if (autosaveFile.existsAsFile())
    {
        const auto previous = autosaveFile.getSiblingFile (previousName);

        if (previous.exists() && ! previous.existsAsFile())
        {
            message = "the previous bounded generation could not be replaced.";
            return false;
        }

        // The copy is written beside the previous generation and renamed over it, so the previous
        // generation is never removed before its successor is complete.
        const vortisane::AtomicFileReplacement replacement (previous);

        if (! vortisane::copyFileDirectly (autosaveFile, replacement.getTemporaryFile()))
        {
            message = "the last valid generation could not be retained.";
            return false;
        }

        if (! replacement.publish())
        {
            message = "the previous bounded generation could not be replaced.";
            return false;
        }
    }

    progress.store (1.0f);
    return true;
}

bool writeSessionMarker (const juce::File& markerFile, bool clean, int64_t nowMilliseconds, const juce::String& savedProjectPath,
                         const std::vector<int64_t>& generationsAtStart)
{
    if (markerFile == juce::File())
        return false;

    juce::ValueTree tree (markerType);
    tree.setProperty ("clean", clean, nullptr);
    tree.setProperty (clean ? "closedMilliseconds" : "startedMilliseconds", static_cast<juce::int64> (nowMilliseconds), nullptr);

    if (! clean && savedProjectPath.isNotEmpty())
        tree.setProperty ("savedProject", vortisane::storedPathText (savedProjectPath), nullptr);

    // Written for every open run, empty when there were none: its absence means "not known".
    if (! clean)
    {
        juce::StringArray times;

        for (const auto time : generationsAtStart)
            times.add (juce::String (static_cast<juce::int64> (time)));

        tree.setProperty ("generationsAtStart", times.joinIntoString (","), nullptr);
    }

    const auto xml = tree.createXml();
    return xml != nullptr && writeTextFileContentAtomically (markerFile, xml->toString());
}

SessionMarker readSessionMarker (const juce::File& markerFile)
{
    if (markerFile == juce::File() || ! markerFile.existsAsFile() || markerFile.getSize() > maximumMarkerBytes)
        return {};

    juce::MemoryBlock bytes;

    if (! markerFile.loadFileAsData (bytes) || ! isWellFormedUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return {};

    const auto size = bytes.getSize();
    bytes.setSize (size + 4, true);
    const auto xml = parseGuardedXml (juce::String::createStringFromData (bytes.getData(), (int) size));

    if (xml == nullptr)
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.hasType (markerType) || static_cast<bool> (tree.getProperty ("clean", true)))
        return {};

    SessionMarker marker;
    marker.clean = false;

    // Only a plain count of milliseconds is a time; anything else leaves it unknown.
    const auto started = tree.getProperty ("startedMilliseconds").toString();

    if (started.isNotEmpty() && started.length() <= 18 && started.containsOnly ("0123456789"))
        marker.startedMilliseconds = started.getLargeIntValue();

    // Only an absolute path names a file; anything else names none.
    if (const auto saved = vortisane::pathFromStoredText (tree.getProperty ("savedProject").toString()); juce::File::isAbsolutePath (saved))
        marker.savedProjectPath = saved;

    // A list that is not a short list of plain times leaves the generations at the start unknown.
    if (tree.hasProperty ("generationsAtStart"))
    {
        const auto text = tree.getProperty ("generationsAtStart").toString();
        juce::StringArray times;

        if (text.isNotEmpty())
            times.addTokens (text, ",", "");

        std::vector<int64_t> listed;

        for (const auto& time : times)
            if (const auto milliseconds = millisecondsIn (time))
                listed.push_back (*milliseconds);

        if (listed.size() == (size_t) times.size() && times.size() <= maximumListedGenerations)
        {
            marker.generationsAtStartKnown = true;
            marker.generationsAtStart = std::move (listed);
        }
    }

    return marker;
}
} // namespace vortisane::recovery
