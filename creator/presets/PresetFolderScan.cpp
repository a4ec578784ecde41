#include "creator/presets/PresetFolderScan.h"

#include "core/AtomicFile.h"
#include "core/FileTimes.h"
#include "creator/presets/PresetFileReader.h"
#include "creator/presets/PresetLibraryFiles.h"

#include <algorithm>

namespace
{
constexpr const char* indexRootType = "VORTISANE_PRESET_INDEX";
constexpr const char* stateRootType = "VORTISANE_STATE";
constexpr int indexSchemaVersion = 2;

juce::StringArray splitTags (const juce::String& text)
{
    juce::StringArray tags;
    tags.addTokens (text, ",", "");
    tags.trim();
    return vortisane::withoutEmptyStrings (tags);
}

juce::String pathKey (const juce::File& file)
{
    return file.getFullPathName().toLowerCase();
}

void setFileFacts (PresetIndexEntry& entry, const juce::File& file)
{
    entry.fileSize = file.getSize();
    entry.lastModifiedMilliseconds = vortisane::fileModifiedMilliseconds (file);
}

// Put in front of the children already there: JUCE appends a child by walking the whole list, so
// appending the children of a large library one by one costs the square of their number.
void prependIndexChild (juce::XmlElement& root, const PresetIndexEntry& entry)
{
    auto* child = new juce::XmlElement ("PRESET");
    child->setAttribute ("id", entry.id);
    child->setAttribute ("path", entry.file.getFullPathName());
    child->setAttribute ("name", entry.name);
    child->setAttribute ("category", entry.category);
    child->setAttribute ("tags", entry.tags.joinIntoString (","));
    child->setAttribute ("bestSource", entry.bestSource);
    child->setAttribute ("intensity", entry.intensity);
    child->setAttribute ("bank", entry.bank);
    child->setAttribute ("contentHash", entry.contentHash);
    child->setAttribute ("valid", entry.valid ? "1" : "0");
    child->setAttribute ("error", entry.error);
    child->setAttribute ("fileSize", juce::String (entry.fileSize));
    child->setAttribute ("lastModifiedMilliseconds", juce::String (entry.lastModifiedMilliseconds));
    root.prependChildElement (child);
}

// Attributes read as text and converted here: a hostile index must not reach a throwing conversion.
juce::int64 readInt64 (const juce::XmlElement& node, const char* name, juce::int64 fallback)
{
    return node.hasAttribute (name) ? vortisane::readIntegerText (node.getStringAttribute (name)) : fallback;
}

bool cancelled (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load();
}
// A user file's entry before it is read: named after the file, in the given category and tag.
PresetIndexEntry userEntryFor (const juce::File& file, const juce::String& category)
{
    PresetIndexEntry entry;
    entry.id = vortisane::userPresetId (file);
    entry.name = file.getFileNameWithoutExtension();
    entry.source = PresetSource::user;
    entry.category = category;
    entry.tags.add (category);
    return entry;
}
} // namespace

PresetFolderScan::PresetFolderScan (juce::File presets, juce::File index, PresetFileSteps fileSteps)
    : presetsFolder (std::move (presets)), indexFile (std::move (index)), steps (std::move (fileSteps))
{
}

bool PresetFolderScan::run (const PresetIndexCache& cache, const std::atomic<bool>* cancel)
{
    entries.clear();
    userIds.clear();
    indexWritten = false;

    // The quarantine listing is taken after the first pass, so a file moved there just now is
    // listed from its new place in the same scan.
    size_t unchanged = 0;

    for (const auto& listed : vortisane::listPresetFilesWithFacts (presetsFolder))
    {
        if (cancelled (cancel))
            return false;

        if (indexPresetFile (cache, listed, false))
            ++unchanged;
    }

    if (presetsFolder.getFullPathName().isNotEmpty())
    {
        for (const auto& listed : vortisane::listPresetFilesWithFacts (presetsFolder.getChildFile ("Quarantine")))
        {
            if (cancelled (cancel))
                return false;

            if (indexPresetFile (cache, listed, true))
                ++unchanged;
        }
    }

    if (cancelled (cancel))
        return false;

    // When every entry of the index was taken as it stands and nothing else was found, the index
    // already says what a new one would; building its text only to compare would cost a large
    // library as much as the rest of the rescan.
    if (cache.empty() || unchanged != cache.size() || userIds.size() != cache.size() || ! indexFile.existsAsFile())
        indexWritten = writeIndex (indexFile, entries);
    else
        indexWritten = true;

    return true;
}

bool PresetFolderScan::indexPresetFile (const PresetIndexCache& cache, const vortisane::ListedPresetFile& listed, bool fromQuarantine)
{
    // The size and time are those the listing found: a file is looked at once when it is unchanged.
    const auto& file = listed.file;
    const auto key = pathKey (file);
    const auto cached = cache.find (key);

    if (cached != cache.end() && cached->second.name.isNotEmpty() && cached->second.fileSize == listed.size
        && cached->second.lastModifiedMilliseconds == listed.modifiedMilliseconds && cached->second.valid == ! fromQuarantine)
    {
        auto entry = cached->second;
        auto id = "user:" + key; // userPresetId, whose lower-cased path is the key
        const bool asIndexed = entry.file.getFullPathName() == file.getFullPathName() && entry.id == id && userIds.count (id) == 0;
        entry.file = file;
        entry.id = std::move (id);
        entry.favourite = false;
        removeEntriesWithId (entry.id);
        addUserEntry (std::move (entry));
        return asIndexed;
    }

    if (fromQuarantine)
        addInvalidPresetEntry (file, "Quarantined malformed or incompatible preset");
    else
        readUserPreset (file);

    return false;
}

void PresetFolderScan::readUserPreset (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    auto entry = userEntryFor (file, "User");
    removeEntriesWithId (entry.id);

    const auto sizeBefore = file.getSize();
    const auto modifiedBefore = vortisane::fileModifiedMilliseconds (file);

    // A file that cannot be opened (another program holds it, or no permission) is not damaged: it
    // stays where it is, listed with the reason, and is read again at the next refresh.
    juce::MemoryBlock bytes;

    if (! steps.readFile (file, vortisane::maximumPresetFileBytes, bytes))
    {
        addInvalidPresetEntry (file, "The preset file cannot be opened.");
        return;
    }

    // A preset is a few kilobytes; a larger file is malformed and is never read whole.
    const auto xml = vortisane::parseXmlBytes (std::move (bytes), vortisane::maximumPresetFileBytes);

    if (xml == nullptr)
    {
        setAsideDamaged (file, sizeBefore, modifiedBefore, "Malformed XML", "Malformed XML; quarantine move failed");
        return;
    }

    const auto tree = juce::ValueTree::fromXml (*xml);

    // A state without a single parameter cannot be loaded, so it is not offered as a preset.
    if (! tree.isValid() || ! tree.hasType (stateRootType) || ! tree.getChildWithName ("PARAM").isValid())
    {
        setAsideDamaged (file, sizeBefore, modifiedBefore, "Incompatible product or state schema",
                         "Incompatible product; quarantine move failed");
        return;
    }

    const auto presetName = tree.getProperty ("presetName").toString();
    const auto category = tree.getProperty ("presetCategory").toString();
    const auto tags = tree.getProperty ("presetTags").toString();

    entry.bestSource = tree.getProperty ("presetBestSource").toString();
    entry.intensity = tree.hasProperty ("presetIntensity") ? vortisane::readInt32Text (tree.getProperty ("presetIntensity").toString())
                                                           : -1;
    entry.bank = tree.getProperty ("presetBank").toString();

    if (presetName.isNotEmpty())
        entry.name = presetName;

    if (category.isNotEmpty())
        entry.category = category;

    if (tags.isNotEmpty())
        entry.tags = splitTags (tags);

    entry.file = file;
    entry.contentHash = vortisane::hashPresetFileContent (file);
    setFileFacts (entry, file);
    addUserEntry (std::move (entry));
}

void PresetFolderScan::setAsideDamaged (const juce::File& file, juce::int64 sizeBefore, juce::int64 modifiedBefore,
                                     const juce::String& movedText, const juce::String& failedText)
{
    // Only content that has stayed the same for a while is damaged; a file that changed during the
    // read or lately is still being written and is read again at the next refresh. The modification
    // time is whatever the tool that brought the file set (an archive dated 1970, a copy from a clock
    // that ran ahead), so a file also counts as settled when nothing at all has changed it for a while.
    const auto modified = vortisane::fileModifiedMilliseconds (file);
    const auto changed = vortisane::fileChangedMilliseconds (file);
    const auto now = steps.currentTime();
    const auto settledSince = [now] (juce::int64 time) { return time > 0 && now - time >= vortisane::presetSettleMilliseconds; };

    if (file.getSize() != sizeBefore || modified != modifiedBefore || ! (settledSince (modified) || settledSince (changed)))
    {
        addInvalidPresetEntry (file, "The preset file is still being written; it is checked again shortly.");
        return;
    }

    quarantine (file, movedText, failedText);
}

void PresetFolderScan::quarantine (const juce::File& file, const juce::String& movedText, const juce::String& failedText)
{
    const auto folder = presetsFolder.getChildFile ("Quarantine");
    folder.createDirectory();

    const auto target = folder.isDirectory() ? vortisane::moveToFreeName (file, folder, steps.moveFile) : juce::File();

    if (target != juce::File())
        addInvalidPresetEntry (target, movedText);
    else
        addInvalidPresetEntry (file, failedText);
}

void PresetFolderScan::addInvalidPresetEntry (const juce::File& file, const juce::String& error)
{
    auto entry = userEntryFor (file, "Broken");
    removeEntriesWithId (entry.id);
    entry.file = file;
    entry.valid = false;
    entry.favourite = false;
    entry.contentHash = vortisane::hashPresetFileContent (file);
    entry.error = error;
    setFileFacts (entry, file);
    addUserEntry (std::move (entry));
}

void PresetFolderScan::addUserEntry (PresetIndexEntry entry)
{
    userIds.insert (entry.id);
    entries.push_back (std::move (entry));
}

void PresetFolderScan::removeEntriesWithId (const juce::String& id)
{
    if (userIds.count (id) == 0)
        return;

    userIds.erase (id);
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&id] (const PresetIndexEntry& e) { return e.id == id; }),
                   entries.end());
}

PresetIndexCache PresetFolderScan::readIndex (const juce::File& file)
{
    PresetIndexCache cache;
    const auto xml = vortisane::parseXmlFile (file, vortisane::maximumLibraryXmlBytes);

    // Read from the element itself: the index of a large library is big enough that a conversion
    // to a tree first would cost every rescan noticeably.
    if (xml == nullptr || xml->getTagName() != indexRootType
        || vortisane::readIntegerText (xml->getStringAttribute ("schemaVersion")) != indexSchemaVersion)
        return cache;

    for (const auto* child : xml->getChildIterator())
    {
        const auto path = child->getStringAttribute ("path");

        // A relative path would be resolved against whatever the current folder is.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            continue;

        PresetIndexEntry entry;
        entry.id = child->getStringAttribute ("id");
        entry.file = juce::File (path);
        entry.name = child->getStringAttribute ("name");
        entry.source = PresetSource::user;
        entry.category = child->getStringAttribute ("category");
        entry.tags = splitTags (child->getStringAttribute ("tags"));
        entry.bestSource = child->getStringAttribute ("bestSource");
        entry.intensity = child->hasAttribute ("intensity") ? vortisane::readInt32Text (child->getStringAttribute ("intensity")) : -1;
        entry.bank = child->getStringAttribute ("bank");
        entry.contentHash = child->getStringAttribute ("contentHash");
        entry.valid = child->hasAttribute ("valid") ? vortisane::readIntegerText (child->getStringAttribute ("valid")) != 0 : true;
        entry.error = child->getStringAttribute ("error");
        entry.fileSize = readInt64 (*child, "fileSize", -1);
        entry.lastModifiedMilliseconds = readInt64 (*child, "lastModifiedMilliseconds", -1);

        cache.emplace (pathKey (entry.file), std::move (entry));
    }

    return cache;
}

PresetIndexCache PresetFolderScan::cacheOf (const Entries& userEntries)
{
    PresetIndexCache cache;

    for (const auto& entry : userEntries)
        if (entry.source == PresetSource::user)
            cache.emplace (pathKey (entry.file), entry);

    return cache;
}

bool PresetFolderScan::writeIndex (const juce::File& indexFile, const Entries& userEntries)
{
    const auto folder = indexFile.getParentDirectory();

    if (indexFile.getFullPathName().isEmpty())
        return false;

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return false;

    std::vector<const PresetIndexEntry*> users;

    users.reserve (userEntries.size());

    for (const auto& entry : userEntries)
        if (entry.source == PresetSource::user)
            users.push_back (&entry);

    // Ties of the case-blind order are broken with case, so that an unchanged folder always gives
    // the same text and the file is not rewritten.
    std::sort (users.begin(), users.end(),
               [] (const PresetIndexEntry* a, const PresetIndexEntry* b)
               {
                   const auto& pa = a->file.getFullPathName();
                   const auto& pb = b->file.getFullPathName();
                   const auto blind = pa.compareIgnoreCase (pb);
                   return blind != 0 ? blind < 0 : pa.compare (pb) < 0;
               });

    juce::XmlElement root (indexRootType);
    root.setAttribute ("schemaVersion", indexSchemaVersion);

    for (auto entry = users.rbegin(); entry != users.rend(); ++entry)
        prependIndexChild (root, **entry);

    const auto text = root.toString();

    if (indexFile.existsAsFile() && indexFile.getSize() <= vortisane::maximumLibraryXmlBytes && indexFile.loadFileAsString() == text)
        return true;

    return vortisane::writeTextFileContentAtomically (indexFile, text);
}
