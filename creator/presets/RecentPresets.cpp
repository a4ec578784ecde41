#include "creator/presets/RecentPresets.h"

#include "creator/presets/FactoryBank.h"

#include <cmath>

namespace vortisane
{
namespace
{
const juce::Identifier historyProperty { "recentPresetHistory" };

// True when JUCE's parser can read the text safely: arrays and objects nested at most maxDepth deep
// (it recurses once per level) and no run of more than 18 digits outside strings (it gathers a
// number's digits in a signed 64-bit integer before it looks for a fraction, and 19 or more can
// overflow it). Counted without recursion.
bool isWithinParserLimits (const juce::String& text, int maxDepth)
{
    int depth = 0, digits = 0;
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

            continue;
        }

        digits = juce::CharacterFunctions::isDigit (c) ? digits + 1 : 0;

        if (digits > 18)
            return false;

        if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > maxDepth)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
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

// JSON numbers may be fractions or far outside int's range; converting those directly is undefined.
int readProgram (const juce::var& value)
{
    const auto number = static_cast<double> (value);

    if (! std::isfinite (number))
        return -1;

    return static_cast<int> (juce::jlimit (-2147483648.0, 2147483647.0, std::trunc (number)));
}

juce::File fileFromPath (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

std::vector<PresetIndexEntry> parseRecentPresetHistory (const juce::String& json)
{
    std::vector<PresetIndexEntry> result;

    // An array of flat objects is all the list ever is; anything deeper is not a list.
    if (json.isEmpty() || ! isWithinParserLimits (json, 2))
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
        const int program = object != nullptr && object->hasProperty ("program") ? readProgram (object->getProperty ("program")) : -1;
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
