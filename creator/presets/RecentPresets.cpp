#include "creator/presets/RecentPresets.h"

#include "creator/presets/FactoryBank.h"

namespace vortisane
{
namespace
{
const juce::Identifier historyProperty { "recentPresetHistory" };

// The deepest nesting of arrays and objects outside strings, counted without recursion.
int measureJsonNesting (const juce::String& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = juce::jmax (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }

    return deepest;
}

juce::String nameFromPath (const juce::String& path)
{
    // Either separator: a path written by the program on another system names its file the same way.
    const auto start = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1;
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

juce::File fileFromPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

std::vector<PresetIndexEntry> parseRecentPresetHistory (const juce::String& json)
{
    std::vector<PresetIndexEntry> result;

    if (json.isEmpty() || measureJsonNesting (json) > 2)
        return result;

    const auto parsed = juce::JSON::parse (json);
    const auto* array = parsed.getArray();

    if (array == nullptr)
        return result;

    for (const auto& element : *array)
    {
        if ((int) result.size() >= maximumRecentPresets)
            break;

        PresetIndexEntry entry;
        const auto* object = element.getDynamicObject();
        const int program = object != nullptr && object->hasProperty ("program") ? static_cast<int> (object->getProperty ("program")) : -1;
        const auto path = object != nullptr ? object->getProperty ("path").toString() : juce::String();

        entry.name = object != nullptr ? object->getProperty ("name").toString() : juce::String();
        entry.source = program < 0 ? PresetSource::user : PresetSource::factory;
        entry.factoryIndex = program;
        entry.file = fileFromPath (path);

        if (program < 0)
            entry.valid = path.isNotEmpty() && entry.file.existsAsFile();
        else
            entry.valid = (unsigned) program < numFactoryPrograms;

        result.push_back (std::move (entry));
    }

    return result;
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
        if (items.size() >= maximumRecentPresets)
            break;

        const auto oldPath = e.file.getFullPathName();
        const bool duplicate = e.factoryIndex == program
                && (program >= 0 || (oldPath == path || (newFile != juce::File() && e.file == newFile)));

        if (! duplicate)
            appendItem (items, e.factoryIndex, oldPath, e.name);
    }

    stateRoot.setProperty (historyProperty, juce::JSON::toString (juce::var (items), true), nullptr);
}
} // namespace vortisane
