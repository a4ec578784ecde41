#pragma once

#include <juce_core/juce_core.h>

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace vortisane::testing
{
// A private tmpfs of a few pages, for what a nearly full disk does to a write. Mounting needs the
// right to mount (the tests run as root); where that is missing, isMounted() is false and reason()
// says why, so that the test can skip.
class SmallDisk
{
public:
    explicit SmallDisk (int pages) : folder (juce::File::createTempFile ("vortisane-small-disk"))
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (pages * pageBytes) + ",mode=0700";

        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0)
            mounted = true;
        else
            why = "cannot mount a tmpfs here: " + juce::String (std::strerror (errno));
    }

    ~SmallDisk()
    {
        if (mounted)
            ::umount (folder.getFullPathName().toRawUTF8());

        folder.deleteRecursively();
    }

    bool isMounted() const noexcept { return mounted; }
    const juce::String& reason() const noexcept { return why; }
    const juce::File& root() const noexcept { return folder; }

    juce::int64 freeBytes() const
    {
        struct statvfs info
        {
        };
        return ::statvfs (folder.getFullPathName().toRawUTF8(), &info) == 0 ? (juce::int64) info.f_bavail * (juce::int64) info.f_frsize
                                                                            : -1;
    }

    // Fills the disk with a file named "filler" until exactly pagesLeft pages are free; false when
    // that could not be done.
    bool fillLeaving (int pagesLeft) const
    {
        const auto fill = freeBytes() - (juce::int64) pagesLeft * pageBytes;

        if (fill <= 0)
            return false;

        juce::FileOutputStream filler (folder.getChildFile ("filler"));

        if (! filler.openedOk() || ! filler.write (juce::HeapBlock<char> ((size_t) fill, true), (size_t) fill))
            return false;

        filler.flush();
        return filler.getStatus().wasOk() && freeBytes() == (juce::int64) pagesLeft * pageBytes;
    }

    // Names of everything in the disk's top folder, sorted.
    juce::StringArray listing() const
    {
        juce::StringArray names;

        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (entry.getFileName());

        names.sort (false);
        return names;
    }

    static constexpr int pageBytes = 4096;

private:
    juce::File folder;
    bool mounted = false;
    juce::String why;

    JUCE_DECLARE_NON_COPYABLE (SmallDisk)
};
} // namespace vortisane::testing
