/*
 * Turns command-line text into the report files the self-checks write to. parse() compares each
 * argument with a table of option prefixes and passes the rest of a match to resolve(), which
 * strips quotes and makes the path absolute. tokenise() is a separate step for a caller holding
 * one line instead of a list; the quotes it leaves around a path are removed later by resolve().
 */
#include "app/CommandLineOptions.h"

namespace vortisane
{
namespace
{
juce::File resolve (const juce::String& pathText, const juce::File& workingFolder)
{
    const auto path = CommandLineOptions::stripEnclosingQuotes (pathText);

    // An option with nothing after the equals sign yields an empty File, which is also what an
    // absent option leaves behind.
    if (path.isEmpty())
        return {};

    return juce::File::isAbsolutePath (path) ? juce::File (path) : workingFolder.getChildFile (path);
}
} // namespace

juce::String CommandLineOptions::stripEnclosingQuotes (const juce::String& text)
{
    if (text.isEmpty())
        return text;

    const auto quote = text[0];

    if (quote != '"' && quote != '\'')
        return text;

    auto inner = text.substring (1);

    // The opening quote goes even when no closing one follows: "/a/r.json becomes /a/r.json, and a
    // lone quote becomes an empty text.
    if (inner.isNotEmpty() && inner.getLastCharacter() == quote)
        inner = inner.dropLastCharacters (1);

    return inner;
}

CommandLineOptions CommandLineOptions::parse (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    CommandLineOptions options;

    const std::pair<const char*, juce::File CommandLineOptions::*> table[] = {
        { smokeOption, &CommandLineOptions::smokeReportFile },
        { instanceOwnerOption, &CommandLineOptions::instanceOwnerReportFile },
        { workflowOption, &CommandLineOptions::workflowReportFile },
    };

    for (const auto& argument : arguments)
    {
        for (const auto& [prefix, member] : table)
        {
            if (argument.startsWith (prefix))
            {
                options.*member = resolve (argument.substring ((int) std::strlen (prefix)), workingFolder);
                break;
            }
        }
    }

    return options;
}

juce::StringArray CommandLineOptions::tokenise (const juce::String& commandLine)
{
    juce::StringArray tokens;
    juce::String current;
    bool insideQuotes = false;

    for (auto p = commandLine.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // The quote only flips the state and still reaches the append below, so x="a b" c splits
        // into x="a b" and c.
        if (c == '"')
            insideQuotes = ! insideQuotes;

        if (! insideQuotes && (c == ' ' || c == '\n' || c == '\r' || c == '\t'))
        {
            // A run of separators, or one at the start, adds no empty token.
            if (current.isNotEmpty())
                tokens.add (current);

            current.clear();
            continue;
        }

        current += juce::String::charToString (c);
    }

    if (current.isNotEmpty())
        tokens.add (current);

    return tokens;
}
} // namespace vortisane
