/*
 * Redirects the process to a throwaway home folder by changing environment variables, and undoes
 * this on destruction. enter makes the folder, copies the ALSA files while the real locations can
 * still be looked up, and then calls point for each variable; point pushes the old value onto
 * saved, which the destructor walks backwards. seedAudioSetup is a separate, later call that
 * passes the user's settings through extractAudioSetupSettings and writes only what that returns.
 */
#include "app/workflow/SelfCheckProfile.h"

#include "core/AtomicFile.h"
#include "core/GuardedXml.h"

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace vortisane
{
namespace
{
// A settings file holds a few small values; anything larger is not read.
constexpr juce::int64 largestSettingsBytes = 4 * 1024 * 1024;

// stat follows symbolic links, so a link to a regular file is accepted. Folders, devices and pipes
// are refused; opening a pipe could block the message thread.
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String readSmallRegularFile (const juce::File& file)
{
    // The size is tested before loading, so an oversized file is not pulled into memory. A file of
    // exactly 4194304 bytes is still read.
    if (! isRegularFile (file) || file.getSize() > largestSettingsBytes)
        return {};

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || ! isWellFormedUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize()))
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

juce::File makePrivateFolder()
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vortisane-self-check-XXXXXX");
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and path
    // holds the real folder name afterwards.
    std::string path = pattern.getFullPathName().toStdString();

    // mkdtemp makes a new folder that only this user can enter.
    if (::mkdtemp (path.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (path.c_str()));
}
} // namespace

juce::String extractAudioSetupSettings (const juce::File& settingsFile)
{
    const auto text = readSmallRegularFile (settingsFile);

    if (text.isEmpty())
        return {};

    const auto xml = parseGuardedXml (text);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return {};

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") == "audioSetup")
        {
            juce::XmlElement kept ("PROPERTIES");
            // The element is copied because the parsed document still owns the original; kept
            // takes ownership of the copy. Only the first matching value is used.
            kept.addChildElement (new juce::XmlElement (*value));
            return kept.toString();
        }
    }

    return {};
}

std::unique_ptr<SelfCheckProfile> SelfCheckProfile::enter()
{
    const auto folder = makePrivateFolder();

    if (folder == juce::File())
        return nullptr;

    // The object exists before the subfolders do, so an early return destroys it and removes the
    // folder. No variable has been saved by then, so the environment stays untouched.
    std::unique_ptr<SelfCheckProfile> profile (new SelfCheckProfile (folder));
    const auto config = folder.getChildFile (".config");
    const auto data = folder.getChildFile (".local").getChildFile ("share");

    if (config.createDirectory().failed() || data.createDirectory().failed())
        return nullptr;

    // These lookups depend on the variables changed below; made after them, they would name the
    // private folder instead of the user's.
    profile->copyAlsaConfiguration (juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                    juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));

    profile->point ("HOME", folder);
    profile->point ("XDG_CONFIG_HOME", config);
    profile->point ("XDG_DATA_HOME", data);
    return profile;
}

void SelfCheckProfile::copyAlsaConfiguration (const juce::File& userHome, const juce::File& userConfig) const
{
    if (userHome == juce::File() || userConfig == juce::File())
        return;

    // A failed copy leaves ALSA's defaults.
    const std::pair<juce::File, juce::File> files[] { { userHome.getChildFile (".asoundrc"), home.getChildFile (".asoundrc") },
                                                      { userConfig.getChildFile ("alsa/asoundrc"),
                                                        home.getChildFile (".config/alsa/asoundrc") } };

    for (const auto& [from, to] : files)
        if (isRegularFile (from) && from.getSize() <= largestSettingsBytes && to.getParentDirectory().createDirectory().wasOk())
            from.copyFileTo (to);
}

bool SelfCheckProfile::seedAudioSetup (const juce::File& userSettingsFile, const juce::File& privateSettingsFile) const
{
    // Refuses any target outside the private folder, so a wrong path cannot overwrite the user's
    // real settings.
    if (! privateSettingsFile.isAChildOf (home))
        return false;

    const auto audioSetup = extractAudioSetupSettings (userSettingsFile);
    return audioSetup.isNotEmpty() && privateSettingsFile.getParentDirectory().createDirectory().wasOk()
        && writeTextFileContentAtomically (privateSettingsFile, audioSetup);
}

SelfCheckProfile::SelfCheckProfile (juce::File privateHome) : home (std::move (privateHome)) {}

SelfCheckProfile::~SelfCheckProfile()
{
    // Undone in reverse order, so that if a variable had been pointed twice, its oldest value
    // would be the one that remains.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    {
        if (it->wasSet)
            ::setenv (it->name.c_str(), it->value.c_str(), 1);
        else
            ::unsetenv (it->name.c_str());
    }

    home.deleteRecursively();
}

void SelfCheckProfile::point (const char* name, const juce::File& folder)
{
    // The value is copied into a string before setenv runs, which may invalidate the pointer from
    // getenv. wasSet keeps two cases apart: a variable that was unset is removed again later,
    // while one set to empty text becomes empty again.
    const char* current = std::getenv (name);
    saved.push_back ({ name, current != nullptr, current != nullptr ? std::string (current) : std::string() });
    ::setenv (name, folder.getFullPathName().toRawUTF8(), 1);
}
} // namespace vortisane
