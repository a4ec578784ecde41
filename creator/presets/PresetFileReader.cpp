#include "creator/presets/PresetFileReader.h"

#include "core/GuardedXml.h"
#include "core/RegularFile.h"

#include <vector>

namespace
{
constexpr const char* notAPresetMessage = "The selected file is not a valid Vortisane preset.";
const juce::Identifier parameterNodeType { "PARAM" };
const juce::Identifier samplePathProperty { "samplePath" };
const juce::Identifier sampleNameProperty { "sampleName" };
} // namespace

bool readPresetData (const void* data, size_t size, const juce::Identifier& stateType, juce::ValueTree& treeOut, juce::String& message)
{
    message.clear();

    if (size == 0 || size > (size_t) vortisane::maximumPresetFileBytes)
    {
        message = notAPresetMessage;
        return false;
    }

    // Presets are UTF-8 text (after an optional byte-order mark), or UTF-16 after its byte-order mark
    // when an editor on another machine saved one that way; anything else is refused before JUCE's
    // string conversion, which can overrun on malformed bytes.
    const auto xml = vortisane::parseGuardedXmlFileBytes (data, size);

    if (xml == nullptr)
    {
        message = notAPresetMessage;
        return false;
    }

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || ! tree.hasType (stateType) || ! tree.getChildWithName (parameterNodeType).isValid())
    {
        message = "The preset belongs to a different product or is damaged.";
        return false;
    }

    removeUndefinedStateChildren (tree);
    removeSourceReference (tree);
    treeOut = tree;
    return true;
}

void removeUndefinedStateChildren (juce::ValueTree& tree)
{
    // The kept children are put back in one pass: removing the others one at a time shifts every
    // child after each, which took seconds for a state of a few hundred thousand children.
    std::vector<juce::ValueTree> kept;

    for (const auto& child : tree)
        if (child.hasType (parameterNodeType))
            kept.push_back (child);

    if ((int) kept.size() == tree.getNumChildren())
        return;

    tree.removeAllChildren (nullptr);

    for (const auto& child : kept)
        tree.appendChild (child, nullptr);
}

void removeSourceReference (juce::ValueTree& tree)
{
    tree.removeProperty (samplePathProperty, nullptr);
    tree.removeProperty (sampleNameProperty, nullptr);
}

bool readPresetFile (const juce::File& file, const juce::Identifier& stateType, juce::ValueTree& treeOut, juce::String& message)
{
    // Read at most one byte past the limit, so a file that grows while it is read is still refused
    // without being taken in whole.
    // A pipe would block the open until a writer came, a device would never end: only a regular file
    // is opened.
    if (vortisane::kindOfFile (file) == vortisane::FileKind::other)
    {
        message = "The selected preset is not a regular file.";
        return false;
    }

    juce::MemoryBlock bytes;
    juce::FileInputStream input (file);

    // A preset that is there but may not be read (unpacked from an archive without read permission)
    // is no damaged preset; the user is told what stands in the way.
    if (! input.openedOk() && vortisane::isRegularFile (file))
    {
        message = "The preset file cannot be opened.";
        return false;
    }

    if (input.openedOk())
        input.readIntoMemoryBlock (bytes, static_cast<ssize_t> (vortisane::maximumPresetFileBytes + 1));

    return readPresetData (bytes.getData(), bytes.getSize(), stateType, treeOut, message);
}
