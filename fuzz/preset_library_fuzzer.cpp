// The preset library's readers of outside files: the index, the browser file, a scanned preset and
// the recent-preset JSON (and the guarded JSON reader and writer under it). The first byte picks the
// reader (its two low bits); the rest is the file's content. With bit 0x10 of the first byte the
// presets folder also holds what must never be read: a named pipe and a link to /dev/zero, both named
// like presets. The library must come up without opening either (one would block, the other never
// end), list neither and leave both in place.

#include "core/GuardedJson.h"
#include "core/GuardedXml.h"
#include "creator/presets/PresetLibrary.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "creator/presets/RecentPresets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::File& scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::createTempFile ("vortisane-library-fuzz");
        f.createDirectory();
        return f;
    }();

    return folder;
}

// Whether a value read back from the strict writer's text is the value written: the same structure,
// member names and strings, and the same numbers to the precision the text keeps. A double is
// written with about 16 significant digits, which need not name the same double again, and read as
// JUCE reads it, from at most 18 digits counting the zeros after the point (so a small number loses
// up to two more): a number may come back a few units of its 14th digit away, and, written once
// more, as shorter text.
bool sameAsWritten (const juce::var& written, const juce::var& read)
{
    const auto isNumber = [] (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); };

    // A number too large for a double was read as infinite, which the writer puts as null.
    if (written.isDouble() && ! std::isfinite (static_cast<double> (written)))
        return read.isVoid();

    if (isNumber (written) || isNumber (read))
    {
        if (! (isNumber (written) && isNumber (read)))
            return false;

        const auto a = static_cast<double> (written), b = static_cast<double> (read);
        return a == b || std::abs (a - b) <= 1.0e-12 * std::max (std::abs (a), std::abs (b));
    }

    if (written.isArray() || read.isArray())
    {
        const auto* x = written.getArray();
        const auto* y = read.getArray();

        if (x == nullptr || y == nullptr || x->size() != y->size())
            return false;

        for (int i = 0; i < x->size(); ++i)
            if (! sameAsWritten (x->getReference (i), y->getReference (i)))
                return false;

        return true;
    }

    if (written.isObject() || read.isObject())
    {
        auto* x = written.getDynamicObject();
        auto* y = read.getDynamicObject();

        if (x == nullptr || y == nullptr)
            return false;

        const auto& a = x->getProperties();
        const auto& b = y->getProperties();

        if (a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
            if (a.getName (i) != b.getName (i) || ! sameAsWritten (a.getValueAt (i), b.getValueAt (i)))
                return false;

        return true;
    }

    return written.isVoid() == read.isVoid() && written.isBool() == read.isBool() && written.isString() == read.isString()
        && written.toString() == read.toString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto mode = data[0] % 4;
    const bool hostileNeighbours = (data[0] & 0x10) != 0;
    const juce::MemoryBlock content (data + 1, size - 1);

    if (mode == 3)
    {
        // The history only ever reaches the reader as a property of a tree, which the guarded XML
        // parse made from well-formed UTF-8; JUCE's string conversion of other bytes can overrun.
        if (! vortisane::isWellFormedUtf8 (static_cast<const char*> (content.getData()), content.getSize()))
            return 0;

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (content.getData()), (int) content.getSize());

        if (vortisane::parseRecentPresetHistory (text).size() > (size_t) vortisane::maximumRecentPresets)
            __builtin_trap();

        // Whatever the guarded reader takes, the strict writer writes back as text it reads the same.
        juce::var parsed;

        if (vortisane::parseGuardedJson (text, parsed) && ! parsed.isVoid())
        {
            const auto written = vortisane::toStrictJson (parsed, true);
            juce::var reread;

            if (! vortisane::parseGuardedJson (written, reread) || ! sameAsWritten (parsed, reread))
                __builtin_trap();
        }

        return 0;
    }

    const auto root = scratchFolder();
    root.deleteRecursively();
    const auto presets = root.getChildFile ("Presets");
    const auto config = root.getChildFile ("config");
    presets.createDirectory();
    config.createDirectory();

    const auto target = mode == 0 ? config.getChildFile ("PresetIndex.xml")
            : mode == 1           ? config.getChildFile ("PresetBrowser.xml")
                                  : presets.getChildFile ("Scanned.vortisane");
    // JUCE deletes the file for zero bytes; an empty file is an input of its own.
    if (content.isEmpty() ? target.create().failed() : ! target.replaceWithData (content.getData(), content.getSize()))
        return 0;

    const auto pipe = presets.getChildFile ("Pipe.vortisane");
    const auto zero = presets.getChildFile ("Zero.vortisane");

    if (hostileNeighbours
        && (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) != 0 || ::symlink ("/dev/zero", zero.getFullPathName().toRawUTF8()) != 0))
        return 0;

    PresetLibrary library (presets, config.getChildFile ("PresetBrowser.xml"));

    if (library.getEntries().size() < 37)
        __builtin_trap();

    if (hostileNeighbours)
    {
        struct stat info
        {
        };

        if (::lstat (pipe.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISFIFO (info.st_mode)
            || ::lstat (zero.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            __builtin_trap();

        for (const auto& entry : library.getEntries())
            if (entry.file == pipe || entry.file == zero || entry.file.getFileName().startsWith ("Pipe")
                || entry.file.getFileName().startsWith ("Zero"))
                __builtin_trap();
    }

    // A scanned file is listed (valid, or quarantined); it is never lost.
    if (mode == 2)
    {
        const bool stays = presets.getChildFile ("Scanned.vortisane").existsAsFile();
        const bool moved = presets.getChildFile ("Quarantine/Scanned.vortisane").existsAsFile();

        if (stays == moved || library.getEntries().size() != 38)
            __builtin_trap();
    }

    return 0;
}
