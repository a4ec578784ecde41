/*
 * Keeps the favourites in step with PresetBrowser.xml, and filters, sorts and describes the
 * entries. A favourite's change is applied to a fresh reading of the file, after the changes still
 * unsaved, and the merged id list is written back. markFavourites then copies the list into the
 * favourite flags of the entries and raises the listing generation if a flag changed. A search
 * looks at those flags and not at the file, so a new id list shows in it only once markFavourites
 * has run.
 */
#include "creator/presets/PresetLibrary.h"

#include "creator/presets/FavouriteSet.h"
#include "creator/presets/PresetLibraryFiles.h"

#include <algorithm>
#include <cstring>

// Favourites, search and descriptions of the preset library (message thread, like the rest of it).

namespace
{
constexpr const char* browserRootType = "VORTISANE_PRESET_BROWSER";

bool equalsIgnoringCase (const juce::String& a, const juce::String& b)
{
    return a.compareIgnoreCase (b) == 0;
}

// The filter must equal a whole word of the choice or the whole bank or category, ignoring case.
// "Factory" and "User" select by source, but do not end the test there: an entry whose bank or
// category bears that name passes too.
bool passesFilter (const PresetIndexEntry& entry, const juce::String& filter)
{
    return filter.isEmpty() || equalsIgnoringCase (filter, "All")
            || (equalsIgnoringCase (filter, "Factory") && entry.source == PresetSource::factory)
            || (equalsIgnoringCase (filter, "User") && entry.source == PresetSource::user) || equalsIgnoringCase (filter, entry.bank)
            || equalsIgnoringCase (filter, entry.category);
}

bool passesTag (const PresetIndexEntry& entry, const juce::String& tag)
{
    return tag.isEmpty() || equalsIgnoringCase (tag, "All") || entry.tags.contains (tag, true);
}

// Finds the text anywhere in a field, so "8" matches an intensity of 80 as well as 18. Tags are
// joined with a space, which lets "dark pad" match the neighbouring tags "dark" and "pad". A
// negative intensity means the entry has none and is not searched. The description is not
// searched.
bool passesSearch (const PresetIndexEntry& entry, const juce::String& search)
{
    if (search.isEmpty())
        return true;

    const auto holds = [&search] (const juce::String& text) { return text.containsIgnoreCase (search); };

    return holds (entry.name) || holds (entry.category) || holds (entry.tags.joinIntoString (" ")) || holds (entry.bestSource)
            || holds (entry.bank) || (entry.intensity >= 0 && holds (juce::String (entry.intensity)))
            || holds (entry.variationNames.joinIntoString (" "));
}
} // namespace

// Replaces ids only when it returns true; on false they are as the caller passed them. A readable
// file without favourites is a success with an empty list, which callers must tell apart from a
// file that cannot be read.
bool PresetLibrary::readBrowserFavourites (const juce::File& file, juce::StringArray& ids)
{
    const auto xml = vortisane::parseXmlFile (file, vortisane::maximumLibraryXmlBytes);

    if (xml == nullptr)
        return false;

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || ! tree.hasType (browserRootType))
        return false;

    ids.clear();
    ids.addTokens (tree.getProperty ("favourites").toString(), "\n", "");
    ids = vortisane::withoutEmptyStrings (ids);
    return true;
}

// Appends to the ids already held and sets no flags: the entries show the loaded favourites only
// after markFavourites.
void PresetLibrary::loadBrowserState()
{
    juce::StringArray stored;

    if (readBrowserFavourites (browserFile, stored))
        favourites.addArray (stored);
}

bool PresetLibrary::writeBrowserState (const juce::StringArray& ids)
{
    if (browserFile.getFullPathName().isEmpty())
        return false;

    const auto folder = browserFile.getParentDirectory();

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return false;

    juce::ValueTree tree (browserRootType);
    tree.setProperty ("favourites", ids.joinIntoString ("\n"), nullptr);
    return steps.writeTree (browserFile, tree);
}

// Applying the same change twice gives the same list as applying it once. Callers rely on this
// when an unsaved change is made again to a list that already has it.
void PresetLibrary::applyFavouriteChange (juce::StringArray& ids, const FavouriteChange& change)
{
    if (change.add)
        ids.addIfNotAlreadyThere (change.id);
    else
        ids.removeString (change.id);
}

void PresetLibrary::markFavourites()
{
    const FavouriteSet marked (favourites);
    bool changed = false;

    for (auto& entry : entries)
    {
        // An invalid entry is never flagged, but its id stays in the favourites list.
        const bool favourite = entry.valid && marked.contains (entry.id);
        changed = changed || favourite != entry.favourite;
        entry.favourite = favourite;
    }

    if (changed)
        ++listingGeneration;
}

void PresetLibrary::reloadFavourites()
{
    juce::StringArray stored;

    // A missing or damaged file leaves what this library knows.
    if (! readBrowserFavourites (browserFile, stored))
        return;

    // The changes are applied in the order they were made, so for an id marked and then unmarked
    // the unmarking wins. The file's list is completed before it replaces the one in memory.
    for (const auto& change : unsavedFavouriteChanges)
        applyFavouriteChange (stored, change);

    favourites = stored;
    markFavourites();
}

bool PresetLibrary::storeFavourites (const std::vector<FavouriteChange>& changes, bool keepWhenUnsaved)
{
    // Other instances and processes write the same file: what it holds now is the base, and only
    // this library's own changes are made to it, so theirs are kept. A file that cannot be read
    // (missing, damaged) gives way to what this library knows.
    juce::StringArray merged;

    if (! readBrowserFavourites (browserFile, merged))
        merged = favourites;

    // Older unsaved changes come first so that a new change to the same id has the last word. If
    // the file holds a and b, an unsaved change removes a and the new one adds c, the list written
    // is b and c.
    for (const auto& change : unsavedFavouriteChanges)
        applyFavouriteChange (merged, change);

    for (const auto& change : changes)
        applyFavouriteChange (merged, change);

    const bool written = writeBrowserState (merged);

    if (written)
    {
        // The merged list may hold marks made by other instances, so it replaces the whole list in
        // memory. The unsaved changes are in the file now and must not be applied again over later
        // changes made elsewhere.
        favourites = merged;
        unsavedFavouriteChanges.clear();
    }
    else if (keepWhenUnsaved)
    {
        // Kept in memory and tried again with the next write.
        for (const auto& change : changes)
        {
            applyFavouriteChange (favourites, change);
            unsavedFavouriteChanges.push_back (change);
        }
    }
    else
    {
        // Returns before anything in memory is touched: the flags stay as they were, and older
        // unsaved changes go on waiting for a later write.
        return false;
    }

    markFavourites();
    return written;
}

void PresetLibrary::saveBrowserState()
{
    // With no new change this retries the unsaved ones. It writes the file even when there are
    // none.
    storeFavourites ({}, true);
}

bool PresetLibrary::setFavourite (const juce::String& id, bool favourite)
{
    const auto* entry = findEntry (id);

    if (entry == nullptr || ! entry->valid)
        return false;

    // A favourite the file does not hold would silently be gone at the next start, so a failed
    // write is a failed change.
    return storeFavourites ({ { id, favourite } }, false);
}

std::vector<PresetIndexEntry> PresetLibrary::findEntries (const juce::String& filterText, const juce::String& tagText, bool favouritesOnly,
                                                          const juce::String& searchText) const
{
    const auto filter = filterText.trim();
    const auto tag = tagText.trim();
    const auto search = searchText.trim();

    std::vector<PresetIndexEntry> found;

    for (const auto& entry : entries)
        if (passesFilter (entry, filter) && passesTag (entry, tag) && passesSearch (entry, search) && (! favouritesOnly || entry.favourite))
            found.push_back (entry);

    // Natural order puts "Pad 2" before "Pad 10". Entries of the same name are ordered by id,
    // because std::sort does not keep the order of equal elements and the listing could otherwise
    // differ between calls.
    std::sort (found.begin(), found.end(),
               [] (const PresetIndexEntry& a, const PresetIndexEntry& b)
               {
                   const auto byName = a.name.compareNatural (b.name, true);

                   if (byName != 0)
                       return byName < 0;

                   return std::strcmp (a.id.toRawUTF8(), b.id.toRawUTF8()) < 0;
               });

    return found;
}

// Name, category and tags are always given, so an entry without tags has an empty third part. An
// intensity of 0 is a value and is shown; only a negative one is left out. Example: "Glow / Pad /
// dark, warm / Intensity: 70/100".
juce::String describePresetEntry (const PresetIndexEntry& entry)
{
    auto text = entry.name + " / " + entry.category + " / " + entry.tags.joinIntoString (", ");

    if (entry.bestSource.isNotEmpty())
        text << " / Best source: " << entry.bestSource;

    if (entry.intensity >= 0)
        text << " / Intensity: " << juce::String (entry.intensity) << "/100";

    if (! entry.variationNames.isEmpty())
        text << " / QUARN variations: " << entry.variationNames.joinIntoString (", ");

    if (entry.description.isNotEmpty())
        text << " / " << entry.description;

    return text;
}
