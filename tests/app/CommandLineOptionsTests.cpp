/*
 * Checks how command-line text turns into three report paths. A table of ready-made argument lists
 * goes straight to CommandLineOptions::parse, while raw one-line text goes through tokenise first
 * and its tokens then into parse. The two halves meet in the quotes: tokenise leaves them in the
 * tokens, and parse strips those around a path. Relative paths are resolved against one shared
 * folder.
 */
#include "app/CommandLineOptions.h"

#include <gtest/gtest.h>

using vortisane::CommandLineOptions;

namespace
{
// Absolute, so a relative argument has one predictable result: r.json becomes /work/folder/r.json.
const juce::File workingFolder ("/work/folder");

// One row of the table: the raw arguments and the full path each option must end with, where ""
// means the option stays unset.
struct ArgumentCase
{
    // Shown on a failure and also turned into the test's name, so it must stay unique once
    // punctuation is dropped.
    const char* name;
    std::vector<const char*> arguments;
    const char* smoke;
    const char* instanceOwner;
    const char* workflow;
};

// An unset juce::File has an empty full path, which lets a row expect "" for it.
juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

class CommandLineArguments : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P (CommandLineArguments, PickOptionsByPrefixWithLastWinsAndQuoteStripping)
{
    const auto& c = GetParam();
    juce::StringArray arguments;

    for (const auto* a : c.arguments)
        arguments.add (juce::String::fromUTF8 (a));

    // Each row checks all three paths, so an option that lands in another one's field fails too.
    const auto options = CommandLineOptions::parse (arguments, workingFolder);
    EXPECT_EQ (pathOf (options.smokeReportFile), juce::String (c.smoke)) << c.name;
    EXPECT_EQ (pathOf (options.instanceOwnerReportFile), juce::String (c.instanceOwner)) << c.name;
    EXPECT_EQ (pathOf (options.workflowReportFile), juce::String (c.workflow)) << c.name;
}

INSTANTIATE_TEST_SUITE_P (
        Table, CommandLineArguments,
        ::testing::Values (
                ArgumentCase { "plain path", { "--release-smoke-report=/a/b.json" }, "/a/b.json", "", "" },
                ArgumentCase { "path with spaces", { "--release-smoke-report=/a b/c d.json" }, "/a b/c d.json", "", "" },
                ArgumentCase { "double-quoted path", { "--release-smoke-report=\"/a b/c.json\"" }, "/a b/c.json", "", "" },
                ArgumentCase { "single-quoted relative path", { "--release-smoke-report='r.json'" }, "/work/folder/r.json", "", "" },
                ArgumentCase { "opening quote only", { "--release-smoke-report='/x/r.json" }, "/x/r.json", "", "" },
                ArgumentCase { "mismatched quotes keep the closing one", { "--release-smoke-report=\"/x/r.json'" }, "/x/r.json'", "", "" },
                ArgumentCase { "relative path with folder",
                               { "--release-instance-owner-report=out/io.json" },
                               "",
                               "/work/folder/out/io.json",
                               "" },
                ArgumentCase { "two smoke options: last wins",
                               { "--release-smoke-report=/first.json", "--release-smoke-report=/second.json" },
                               "/second.json",
                               "",
                               "" },
                ArgumentCase { "all three options",
                               { "--release-workflow-report=/w.json", "--release-smoke-report=/s.json",
                                 "--release-instance-owner-report=/i.json" },
                               "/s.json",
                               "/i.json",
                               "/w.json" },
                ArgumentCase { "whole option quoted is ignored", { "\"--release-smoke-report=/x.json\"" }, "", "", "" },
                ArgumentCase { "option text is case-sensitive", { "--Release-smoke-report=/x.json" }, "", "", "" },
                ArgumentCase { "empty path sets nothing", { "--release-smoke-report=" }, "", "", "" },
                ArgumentCase { "unknown tokens are ignored",
                               { "-NSDocumentRevisionsDebugMode", "YES", "--release-smoke", "/x.json" },
                               "",
                               "",
                               "" }),
        [] (const auto& testCase)
        {
            // GoogleTest accepts only letters, digits and underscores here: "two smoke options:
            // last wins" becomes two_smoke_options_last_wins.
            auto name = juce::String (testCase.param.name)
                                .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
                                .replaceCharacter (' ', '_');
            return name.toStdString();
        });

TEST (CommandLineTokens, SplitAtWhitespaceOutsideDoubleQuotesAndKeepTheQuotes)
{
    // Spaces, tabs and line ends separate tokens, and a run of them, or one at the end, yields no
    // empty token. Quotes in mid-token also protect spaces, so --x="/p q/r" stays whole.
    const auto tokens = CommandLineOptions::tokenise ("a  \"b c\"\td\r\ne --x=\"/p q/r\" ");
    EXPECT_EQ (tokens.joinIntoString ("|"), "a|\"b c\"|d|e|--x=\"/p q/r\"");

    // A raw one-line command line: a quoted path part survives, a quoted whole option does not.
    auto options = CommandLineOptions::parse (CommandLineOptions::tokenise ("--release-smoke-report=\"/a b/c.json\""), workingFolder);
    EXPECT_EQ (pathOf (options.smokeReportFile), "/a b/c.json");

    // The token still begins with a quote, so it does not match the option's prefix and the path
    // stays unset.
    options = CommandLineOptions::parse (CommandLineOptions::tokenise ("\"--release-smoke-report=/a b/c.json\""), workingFolder);
    EXPECT_EQ (pathOf (options.smokeReportFile), "");
}
