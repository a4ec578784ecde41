/*
 * Checks the message shown when no display opens, for a null, an empty and a filled setting, and
 * that a screen is found on a running X server.
 */
#include "app/platform/DisplayCheck.h"

#include <gtest/gtest.h>

namespace
{
struct DisplaySetting
{
    const char* name;
    // Null stands for an unset variable and gives "not set"; an empty string is a set one and is
    // quoted as "".
    const char* variable;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
void PrintTo (const DisplaySetting& setting, std::ostream* out) { *out << setting.name; }

class DisplayCheckMessageTest : public ::testing::TestWithParam<DisplaySetting>
{
};

TEST_P (DisplayCheckMessageTest, NamesTheDisplaySettingTheProgramWasStartedWith)
{
    // The expected text is decoded as UTF-8 so that both sides compare as juce::String.
    EXPECT_EQ (vortisane::DisplayCheck::noScreenMessage (GetParam().variable), juce::String::fromUTF8 (GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P (
    Settings,
    DisplayCheckMessageTest,
    ::testing::Values (
        DisplaySetting { "unset", nullptr,
                         "Vortisane: no display could be opened (DISPLAY is not set); the program needs a graphical desktop session." },
        DisplaySetting { "empty", "",
                         "Vortisane: no display could be opened (DISPLAY is \"\"); the program needs a graphical desktop session." },
        DisplaySetting { "missingServer", ":99.0",
                         "Vortisane: no display could be opened (DISPLAY is \":99.0\"); the program needs a graphical desktop session." }),
    [] (const ::testing::TestParamInfo<DisplaySetting>& setting) { return std::string (setting.param.name); });

// The tests run on an X server, so the check must find its screen there.
TEST (DisplayCheck, FindsTheScreenOfARunningXServer)
{
    EXPECT_TRUE (vortisane::DisplayCheck::hasScreen());
}
} // namespace
