/*
 * Stores and checks the small XML record of an answered advisor offer. Saving writes the schema,
 * version, ceiling and a fingerprint derived from those three; checking recomputes the fingerprint
 * for the running version and demands that every one agrees. Both sides use the same constants, so
 * changing one makes existing records fail the check.
 */
#include "app/advisor/AdvisorAcknowledgement.h"

#include "app/advisor/SetupAdvisor.h"
#include "core/AtomicFile.h"
#include "core/GuardedXml.h"
#include "core/UserFolders.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vortisane
{
namespace
{
constexpr int acknowledgementSchemaVersion = 2;
constexpr int certifiedInstanceCeiling = 8;
constexpr const char* rootName = "VORTISANE_SETUP_ADVISOR";
// An acknowledgement is a handful of attributes; anything much larger is not one.
constexpr juce::int64 maximumFileBytes = 64 * 1024;
} // namespace

juce::String computeProfileFingerprint (const juce::String& version)
{
    // For version 2.13.3 the hashed text is setup-advisor|2|2.13.3|8. Altering the layout
    // invalidates every saved record, just as a new version does.
    return hashUtf8Hex ("setup-advisor|" + juce::String (acknowledgementSchemaVersion) + "|" + version + "|"
                        + juce::String (certifiedInstanceCeiling));
}

juce::File advisorAcknowledgementFile()
{
    const auto folder = UserFolders::productData();
    return UserFolders::isUsable (folder) ? folder.getChildFile ("SetupAdvisorAcknowledged.xml") : juce::File {};
}

bool isAdvisorAcknowledged (const juce::File& file, const juce::String& version)
{
    // The size is tested before loading, so an oversized file is turned down without being read
    // into memory.
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maximumFileBytes)
        return false;

    const auto xml = parseGuardedXml (file.loadFileAsString());

    if (xml == nullptr || xml->getTagName() != rootName)
        return false;

    // A missing number reads as 0 and a missing text as empty, so an incomplete record fails here
    // without a separate test.
    return xml->getIntAttribute ("schemaVersion") == acknowledgementSchemaVersion && xml->getStringAttribute ("productVersion") == version
            && xml->getIntAttribute ("certifiedInstanceCeiling") == certifiedInstanceCeiling
            && xml->getStringAttribute ("profileFingerprint") == computeProfileFingerprint (version);
}

bool saveAdvisorAcknowledgement (const juce::File& file, const juce::String& version, juce::String& error)
{
    error.clear();

    juce::ValueTree tree (rootName);
    tree.setProperty ("schemaVersion", acknowledgementSchemaVersion, nullptr);
    tree.setProperty ("productVersion", version, nullptr);
    tree.setProperty ("certifiedInstanceCeiling", certifiedInstanceCeiling, nullptr);
    tree.setProperty ("profileFingerprint", computeProfileFingerprint (version), nullptr);
    // Kept for information: isAdvisorAcknowledged() does not look at it, so a record does not
    // expire with age.
    tree.setProperty ("acknowledgedMilliseconds", juce::Time::currentTimeMillis(), nullptr);

    const auto xml = tree.createXml();
    const auto folder = file.getParentDirectory();

    // The empty file is ruled out before the folder is touched, so no folder is created for it.
    if (xml == nullptr || file == juce::File() || (! folder.isDirectory() && ! folder.createDirectory()))
    {
        error = "The advisor acknowledgement folder could not be prepared.";
        return false;
    }

    if (! writeTextFileContentAtomically (file, xml->toString()))
    {
        error = "The advisor acknowledgement could not be saved.";
        return false;
    }

    return true;
}
} // namespace vortisane
