#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// The self-check options of the standalone program. Only the first instance reads them.
//
// Each argument is matched case-sensitively against the option texts as prefixes; the first option
// that matches takes the argument, a later argument of the same option replaces an earlier one and
// anything else is ignored (so an argument that begins with a quote is never an option). The path
// after the option text loses one pair of enclosing quotes and is taken relative to the working folder.
//
// On Linux the arguments come straight from argv: JUCE's rebuilt one-line command line wraps every
// argument holding a space in double quotes, which would turn "--release-smoke-report=/a b/r.json"
// into an ignored token. tokenise() splits a one-line command line the way a Windows command line is
// read (spaces, tabs and line breaks outside double quotes; the quotes stay in the token).
//
// Plain functions of their arguments; the application calls them on the message thread at start-up.
struct CommandLineOptions
{
    juce::File smokeReportFile;
    juce::File instanceOwnerReportFile;
    juce::File workflowReportFile;

    static constexpr const char* smokeOption = "--release-smoke-report=";
    static constexpr const char* instanceOwnerOption = "--release-instance-owner-report=";
    static constexpr const char* workflowOption = "--release-workflow-report=";

    static CommandLineOptions parse (const juce::StringArray& arguments, const juce::File& workingFolder);
    static juce::StringArray tokenise (const juce::String& commandLine);

    // The path part of an option with one pair of enclosing quotes removed.
    static juce::String stripEnclosingQuotes (const juce::String& text);
};
} // namespace vortisane
