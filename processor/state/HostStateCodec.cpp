/*
 * Converts between the host's binary blob and a parameter-state tree, and brings the parameter
 * nodes of such a tree into order. read checks the size, parses through the guarded XML parser and
 * accepts only the expected root type; write goes the other way. takeSessionTree then separates
 * the session from the parameter nodes. repairParameterValues removes unusable numbers from a tree
 * that came from outside, while writeHeldValues overwrites a tree with what the parameters
 * currently hold.
 */
#include "processor/state/HostStateCodec.h"

#include "core/GuardedXml.h"
#include "creator/presets/PresetFileReader.h"
#include "creator/quarn/QuarnSessionTree.h"

#include <cmath>

const juce::Identifier HostStateCodec::programProperty { "program" };
const juce::Identifier HostStateCodec::macroLocksProperty { "macroLocks" };
// PARAM, id and value are the names JUCE's AudioProcessorValueTreeState uses in its own tree, so
// they must stay as they are for nodes to match parameters.
const juce::Identifier HostStateCodec::parameterNodeType { "PARAM" };
const juce::Identifier HostStateCodec::idProperty { "id" };
const juce::Identifier HostStateCodec::valueProperty { "value" };

namespace
{
// Binary XML needs the magic number and the byte count before any text.
constexpr int binaryXmlHeaderSize = 8;

// A plain decimal number: optional sign, digits with at most one point, optional exponent. Anything
// else (words such as "nan" or "inf", hexadecimal, trailing text) is refused rather than read as 0.
bool isDecimalNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    // Counted across the point, so ".5" and "5." pass while "." alone does not.
    int digits = 0;

    while (juce::CharacterFunctions::isDigit (*p))
    {
        ++p;
        ++digits;
    }

    if (*p == '.')
    {
        ++p;

        while (juce::CharacterFunctions::isDigit (*p))
        {
            ++p;
            ++digits;
        }
    }

    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        while (juce::CharacterFunctions::isDigit (*p))
            ++p;
    }

    // Scanning stops at the first character that does not fit, so "12abc" still has "abc" left
    // here and fails.
    return p.isEmpty();
}
} // namespace

juce::ValueTree HostStateCodec::read (const void* data, int sizeInBytes, const juce::Identifier& expectedType)
{
    if (data == nullptr || sizeInBytes <= binaryXmlHeaderSize)
        return {};

    const auto xml = vortisane::parseGuardedXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return tree.isValid() && tree.hasType (expectedType) ? tree : juce::ValueTree {};
}

juce::ValueTree HostStateCodec::takeSessionTree (juce::ValueTree& tree)
{
    // Fetched before the clean-up removes it from tree. A ValueTree is a handle to shared data, so
    // session remains usable after it is detached.
    auto session = tree.getChildWithName (quarnSessionTreeType);
    removeUndefinedStateChildren (tree);

    // The loop variables are handles too, so the clean-up changes the session itself. An invalid
    // session has no children and the loop does nothing.
    for (auto element : session)
        for (auto sound : element)
            removeUndefinedStateChildren (sound);

    return session;
}

juce::MemoryBlock HostStateCodec::write (const juce::ValueTree& tree)
{
    juce::MemoryBlock blob;

    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

    return blob;
}

bool HostStateCodec::readFiniteNumber (const juce::var& value, double& number)
{
    // These kinds are refused up front rather than converted to a number. Booleans and integers
    // pass and are converted below.
    if (value.isVoid() || value.isUndefined() || value.isObject() || value.isArray() || value.isBinaryData() || value.isMethod())
        return false;

    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (! isDecimalNumber (text))
            return false;

        number = text.getDoubleValue();
    }
    else
    {
        number = static_cast<double> (value);
    }

    // Text such as "1e999" is well-formed but too large for a double, so it is caught only here.
    // number may already have been written when this returns false; callers must go by the result.
    return std::isfinite (number);
}

void HostStateCodec::repairParameterValues (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto node : tree)
    {
        if (! node.hasType (parameterNodeType) || ! node.hasProperty (valueProperty))
            continue;

        if (parameters.getParameter (node.getProperty (idProperty).toString()) == nullptr)
            continue;

        double number = 0.0;

        // Removing the property, not the node, keeps the id in place and leaves the iteration over
        // children undisturbed.
        if (! readFiniteNumber (node.getProperty (valueProperty), number))
            node.removeProperty (valueProperty, nullptr);
    }
}

void HostStateCodec::writeHeldValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray seen;

    // From the end: of several nodes with one id the parameter state binds the last, so that one stays.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto node = tree.getChild (i);

        if (! node.hasType (parameterNodeType))
            continue;

        const auto parameterId = node.getProperty (idProperty).toString();
        const auto* held = parameters.getRawParameterValue (parameterId);

        // Walking backwards, the first node met for an id is its last one and is kept: with one id
        // at indexes 0 and 3, node 3 stays and node 0 goes. Removing at i does not shift the nodes
        // still to be visited.
        if (held == nullptr || seen.contains (parameterId))
        {
            tree.removeChild (i, nullptr);
            continue;
        }

        seen.add (parameterId);
        node.setProperty (valueProperty, static_cast<double> (held->load()), nullptr);
    }

    // The second pass adds nodes for parameters the first did not meet, so it relies on seen being
    // complete.
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr || seen.contains (ranged->getParameterID()))
            continue;

        juce::ValueTree node (parameterNodeType);
        node.setProperty (idProperty, ranged->getParameterID(), nullptr);
        node.setProperty (valueProperty, static_cast<double> (parameters.getRawParameterValue (ranged->getParameterID())->load()), nullptr);
        tree.appendChild (node, nullptr);
    }
}
