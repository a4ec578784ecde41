/*
 * Keeps the recently applied presets as JSON text in one property of a state tree and reads that
 * text back defensively. Recording and renaming both parse the stored list into entries, build a
 * new array from them and write the whole text again, so the tree holds the only copy. A negative
 * program marks a file preset known by its path, any other value a factory row. Text that does not
 * parse to a flat array reads as an empty list, which the next recording replaces.
 */
#include "creator/presets/RecentPresets.h"

#include "core/GuardedJson.h"
#include "creator/presets/FactoryBank.h"

#include <algorithm>
#include <cmath>

namespace vortisane
{
namespace
{
const juce::Identifier historyProperty { "recentPresetHistory" };

// An array of flat objects is all the list ever is; one that nests deeper is not a list.
bool isFlatList (const juce::Array<juce::var>& items)
{
    // Looks one level into each element: [{"path": ""}] passes, [{"path": []}] is refused. Bare
    // values such as [5] pass too and become invalid entries later.
    const auto isContainer = [] (const juce::var& v) { return v.isArray() || v.isObject(); };

    for (const auto& item : items)
    {
        if (const auto* inner = item.getArray())
            for (const auto& value : *inner)
                if (isContainer (value))
                    return false;

        if (auto* object = item.getDynamicObject())
            for (const auto& property : object->getProperties())
                if (isContainer (property.value))
                    return false;
    }

    return true;
}

juce::String nameFromPath (const juce::String& path)
{
    // Either separator: a path written by the program on another system names its file the same way.
    const auto start = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1;
    // The dot counts only after the first character of the file name: "/a.b/Kick" has its last dot
    // at 2 and its name at 5, so it stays "Kick", and "/x/.hidden" stays ".hidden".
    const auto dot = path.lastIndexOfChar ('.');
    return dot > start ? path.substring (start, dot) : path.substring (start);
}

void appendItem (juce::Array<juce::var>& items, int program, const juce::String& path, const juce::String& name)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("program", program);
    object->setProperty ("path", path);
    object->setProperty ("name", name);
    items.add (juce::var (object));
}

// JSON numbers may be fractions or far outside int's range; converting those directly is undefined.
int readProgram (const juce::var& value)
{
    // Truncates before clamping, so 2.9 gives 2 and 1e300 gives 2147483647; NaN and infinities
    // give -1, the file preset case.
    const auto number = static_cast<double> (value);

    if (! std::isfinite (number))
        return -1;

    return static_cast<int> (juce::jlimit (-2147483648.0, 2147483647.0, std::trunc (number)));
}

juce::File fileFromPath (const juce::String& path)
{
    // JUCE resolves a relative path against the working directory, which would point at an
    // unrelated file, so such text gives an empty File.
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

std::vector<PresetIndexEntry> parseRecentPresetHistory (const juce::String& json)
{
    std::vector<PresetIndexEntry> result;

    if (json.isEmpty())
        return result;

    const auto parsed = parseGuardedJson (json);
    const auto* array = parsed.getArray();

    if (array == nullptr || ! isFlatList (*array))
        return result;

    for (const auto& element : *array)
    {
        // Stopping here also bounds the file system checks below, however long the incoming array
        // is.
        if ((int) result.size() >= maximumRecentPresets)
            break;

        PresetIndexEntry entry;
        const auto* object = element.getDynamicObject();
        const int program = object != nullptr && object->hasProperty ("program") ? readProgram (object->getProperty ("program")) : -1;
        const auto path = object != nullptr ? object->getProperty ("path").toString() : juce::String();

        entry.name = object != nullptr ? object->getProperty ("name").toString() : juce::String();
        entry.source = program < 0 ? PresetSource::user : PresetSource::factory;
        entry.factoryIndex = program;
        entry.file = fileFromPath (path);

        // Invalid entries are kept: a preset whose file is absent at the moment must survive when
        // the list is rewritten.
        if (program < 0)
            entry.valid = path.isNotEmpty() && entry.file.existsAsFile();
        else
            entry.valid = (unsigned) program < numFactoryPrograms;

        result.push_back (std::move (entry));
    }

    return result;
}

juce::var recentPresetHistoryOf (const juce::ValueTree& stateRoot)
{
    return stateRoot.getProperty (historyProperty);
}

void setRecentPresetHistory (juce::ValueTree& tree, const juce::var& history)
{
    if (history.isVoid())
        tree.removeProperty (historyProperty, nullptr);
    else
        tree.setProperty (historyProperty, history, nullptr);
}

std::vector<PresetIndexEntry> readRecentPresets (const juce::ValueTree& stateRoot)
{
    return parseRecentPresetHistory (stateRoot.getProperty (historyProperty).toString());
}

void recordRecentPreset (juce::ValueTree& stateRoot, int program, const juce::String& path)
{
    juce::String name;

    if (program < 0)
        name = nameFromPath (path);
    else if ((unsigned) program < numFactoryPrograms)
        name = getFactoryProgram ((size_t) program).name;

    juce::Array<juce::var> items;
    appendItem (items, program, path, name);

    // On a case-sensitive file system two paths that differ in case are two presets, so "the same
    // file" is the file system's equality rather than a case-blind comparison of the texts.
    const auto newFile = fileFromPath (path);

    for (const auto& e : readRecentPresets (stateRoot))
    {
        // Counts what was kept, not what was read: with ten old entries and the fourth a
        // duplicate, the new one and the other nine all fit; without a duplicate the oldest falls
        // off.
        if (items.size() >= maximumRecentPresets)
            break;

        const auto oldPath = e.file.getFullPathName();
        // Factory rows match by number alone. An empty newFile is excluded because it would equal
        // the File of each old entry without a usable path.
        const bool duplicate = e.factoryIndex == program
                && (program >= 0 || (oldPath == path || (newFile != juce::File() && e.file == newFile)));

        if (! duplicate)
            appendItem (items, e.factoryIndex, oldPath, e.name);
    }

    stateRoot.setProperty (historyProperty, toStrictJson (juce::var (items), true), nullptr);
}

bool followRenamedRecentPreset (juce::ValueTree& stateRoot, const juce::File& from, const juce::File& to)
{
    // Entries without a usable path hold an empty File, so an empty from would match them all.
    if (from == juce::File() || to == juce::File())
        return false;

    const auto entries = readRecentPresets (stateRoot);
    const auto mentions = [] (const PresetIndexEntry& e, const juce::File& file) { return e.factoryIndex < 0 && e.file == file; };

    if (std::none_of (entries.begin(), entries.end(), [&] (const auto& e) { return mentions (e, from); }))
        return false;

    juce::Array<juce::var> items;
    bool listed = false;

    for (const auto& e : entries)
    {
        // Mentions of either file collapse into the first one's place: [A, from, B, to] becomes
        // [A, to, B].
        const bool renamed = mentions (e, from) || mentions (e, to);

        if (renamed && ! listed)
            appendItem (items, -1, to.getFullPathName(), nameFromPath (to.getFullPathName()));
        else if (! renamed)
            appendItem (items, e.factoryIndex, e.file.getFullPathName(), e.name);

        listed = listed || renamed;
    }

    stateRoot.setProperty (historyProperty, toStrictJson (juce::var (items), true), nullptr);
    return true;
}
} // namespace vortisane
