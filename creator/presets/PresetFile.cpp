/*
 * Writes a captured parameter state out as a preset file and fits a read one to the running
 * instance. Writing checks the path and the name first, then strips the snapshot and fills in its
 * metadata, and replaces the file as the last step. Applying edits only the tree it is given: it
 * takes the lock and history from the running instance, repairs non-finite values and, with the
 * level locked, overwrites two parameters. The live parameters are read for tags, defaults and
 * levels, but not set.
 */
#include "creator/presets/PresetFile.h"

#include "core/AtomicFile.h"
#include "core/GuardedXml.h"
#include "creator/presets/PresetLibraryFiles.h"

#include <cmath>

namespace
{
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier presetNameId { "presetName" };
const juce::Identifier presetCategoryId { "presetCategory" };
const juce::Identifier presetTagsId { "presetTags" };
const juce::Identifier presetLevelLockId { "presetLevelLock" };
const juce::Identifier recentPresetHistoryId { "recentPresetHistory" };

// The parameter's value as the host sees it (0..1, skew included), or nothing when it does not exist.
std::optional<float> normalisedValue (juce::AudioProcessorValueTreeState& parameters, const char* parameterId)
{
    if (auto* parameter = parameters.getParameter (parameterId))
        return parameter->getValue();

    return std::nullopt;
}

// A parameter that does not exist fails the test whatever the threshold, so it cannot add a tag.
bool atLeast (juce::AudioProcessorValueTreeState& parameters, const char* parameterId, float threshold)
{
    const auto value = normalisedValue (parameters, parameterId);
    return value.has_value() && *value >= threshold;
}
} // namespace

juce::StringArray derivePresetTags (juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray tags;
    // A missing "tone" counts as 0 and gives "Dark"; exactly 0.55 is already "Bright".
    tags.add (normalisedValue (parameters, "tone").value_or (0.0f) >= 0.55f ? "Bright" : "Dark");

    if (atLeast (parameters, "glitch", 0.35f) || atLeast (parameters, "spectralRate", 0.55f))
        tags.add ("Rhythmic");

    if (atLeast (parameters, "resonance", 0.35f))
        tags.add ("Tonal");

    if (atLeast (parameters, "dimension", 0.45f) || atLeast (parameters, "delay", 0.45f))
        tags.add ("Wide");

    // The tags are tested independently: a glitch of 0.8 passes here and also the 0.35 test above,
    // so the sound gets both "Rhythmic" and "Extreme".
    if (atLeast (parameters, "drive", 0.65f) || atLeast (parameters, "crush", 0.65f) || atLeast (parameters, "glitch", 0.75f))
        tags.add ("Extreme");

    return tags;
}

// The snapshot is passed by value, but a ValueTree is a handle to shared data: the edits below
// show in the caller's tree too, so it must be a copy and not the live state.
bool writePresetFile (const juce::File& file, juce::ValueTree snapshot, juce::AudioProcessorValueTreeState& parameters,
                      juce::String& message)
{
    message.clear();

    if (file == juce::File() || file.isDirectory())
    {
        message = "Choose a writable preset file.";
        return false;
    }

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        message = "Could not create the preset folder.";
        return false;
    }

    // A name that differs from another file's only in letter case would give two presets one id.
    for (const auto& other : vortisane::filesNamedLike (file))
    {
        // Saving over the same file is allowed; only a match with a different path is a clash.
        if (other != file)
        {
            message = "A user preset with that name already exists.";
            return false;
        }
    }

    // The file holds the sound and its metadata, nothing the format does not define, and not where
    // the user's source lives.
    removeUndefinedStateChildren (snapshot);
    removeSourceReference (snapshot);

    // A file name may hold characters that an XML file cannot; the name inside shows them as spaces.
    snapshot.setProperty (presetNameId, vortisane::replaceCharactersXmlCannotHold (file.getFileNameWithoutExtension()), nullptr);

    // A category or tags already in the snapshot are kept, while the name above is set from the
    // file name on every save.
    if (snapshot.getProperty (presetCategoryId).toString().isEmpty())
        snapshot.setProperty (presetCategoryId, "User", nullptr);

    // The tags come from the live parameters, not from the snapshot, so they describe the saved
    // sound only while the two agree.
    if (snapshot.getProperty (presetTagsId).toString().isEmpty())
        snapshot.setProperty (presetTagsId, derivePresetTags (parameters).joinIntoString (","), nullptr);

    const auto xml = snapshot.createXml();

    if (xml == nullptr || ! vortisane::writeTextFileContentAtomically (file, xml->toString()))
    {
        message = "Could not write the Vortisane preset.";
        return false;
    }

    return true;
}

void replaceNonFiniteParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    // The loop variable is a copy of the handle, not of the node, so setting a property on it
    // changes the tree itself.
    for (auto child : tree)
    {
        if (! child.hasType (paramType) || ! child.hasProperty (valueProperty))
            continue;

        if (std::isfinite (static_cast<double> (child.getProperty (valueProperty))))
            continue;

        // The default is given as a 0..1 position, whereas the tree stores plain units, hence the
        // conversion.
        if (auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString()))
            child.setProperty (valueProperty, static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())), nullptr);
    }
}

void preparePresetTreeForApplying (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters, bool levelLocked)
{
    tree.setProperty (presetLevelLockId, levelLocked, nullptr);
    tree.setProperty (recentPresetHistoryId, parameters.state.getProperty (recentPresetHistoryId), nullptr);

    replaceNonFiniteParameterValues (tree, parameters);

    if (! levelLocked)
        return;

    // The level stays where the user set it, whatever the file says.
    for (const auto* parameterId : { "mix", "output" })
    {
        auto* parameter = parameters.getParameter (parameterId);

        if (parameter == nullptr)
            continue;

        auto node = tree.getChildWithProperty (idProperty, parameterId);

        if (! node.isValid())
        {
            node = juce::ValueTree (paramType);
            node.setProperty (idProperty, parameterId, nullptr);
            tree.appendChild (node, nullptr);
        }

        // The live value is also a 0..1 position and is converted to plain units before it
        // overwrites the node's value.
        node.setProperty (valueProperty, static_cast<double> (parameter->convertFrom0to1 (parameter->getValue())), nullptr);
    }
}
