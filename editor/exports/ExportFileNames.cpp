#include "editor/exports/ExportFileNames.h"

#include "core/LiteralFileNames.h"
#include "core/StoredPathText.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace exportfiles
{
namespace
{
constexpr mode_t privateFolderMode = 0700;

// A folder of this user's that no one else can enter.
bool isPrivateFolder (const char* path)
{
    struct stat info
    {
    };

    return ::stat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
} // namespace

juce::File dragCapturesFolder()
{
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        if (juce::File::isAbsolutePath (runtime) && isPrivateFolder (runtime))
            return juce::File (runtime).getChildFile (dragCapturesFolderName);

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (home.getFullPathName().isEmpty() || home.isRoot() || ! home.isDirectory())
        return {};

    return home.getChildFile (".cache/Zemk/Vortisane").getChildFile (dragCapturesFolderName);
}

bool prepareDragCapturesFolder (const juce::File& capturesFolder, juce::String& error)
{
    error.clear();
    const auto path = capturesFolder.getFullPathName();
    const auto refuse = [&error, &path]
    {
        error = "DRAG FOLDER NOT PRIVATE / " + (path.isEmpty() ? juce::String ("NO HOME FOLDER") : path);
        return false;
    };

    if (path.isEmpty() || ! capturesFolder.getParentDirectory().createDirectory())
        return refuse();

    if (::mkdir (path.toRawUTF8(), privateFolderMode) != 0 && errno != EEXIST)
        return refuse();

    // One that was there already must be a real folder of this user's (a link could lead anywhere);
    // access that an older version or the user granted is taken back.
    struct stat info
    {
    };

    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return refuse();

    if ((info.st_mode & 0777) != privateFolderMode && ::chmod (path.toRawUTF8(), privateFolderMode) != 0)
        return refuse();

    return true;
}

juce::File nextDragExportFile (const juce::File& capturesFolder)
{
    return capturesFolder.getNonexistentChildFile ("Vortisane-processed", ".wav", false);
}

juce::StringArray dragUris (const juce::StringArray& paths)
{
    juce::StringArray uris;

    for (const auto& path : paths)
        uris.add (vortisane::fileUri (path));

    return uris;
}

juce::File withWavExtensionIfNone (const juce::File& chosen)
{
    if (chosen.getFileName().containsChar ('.'))
        return chosen;

    return vortisane::siblingFileNamed (chosen, chosen.getFileName() + ".wav");
}

juce::String exportProgressText (float progress)
{
    // roundToInt, not std::round: 12.5 shows as 12, as everywhere else the program rounds a percent.
    return "EXPORT " + juce::String (juce::roundToInt (progress * 100.0f)) + "% / EXPORT IN PROGRESS";
}

juce::String dragNotStartedText (const juce::File& kept)
{
    return "DRAG NOT STARTED / WAV KEPT AT " + kept.getFullPathName();
}
} // namespace exportfiles
