#pragma once

// The ALSA configuration of the device tests: the system's own plus the PCMs of the test plug-in
// (tests/support/AlsaTestPcmPlugin.cpp), under the descriptions the device list shows.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points ALSA at a configuration of the test's own for as long as it lives: the system's
// configuration plus the test plug-in's PCMs. ALSA reads its configuration again when the files
// that make it up change.
class TestAlsaConfiguration
{
public:
    TestAlsaConfiguration()
    {
        if (const auto* previous = std::getenv ("ALSA_CONFIG_PATH"))
            previousPath = std::string (previous);

        juce::String text;
        const juce::File systemConfiguration ("/usr/share/alsa/alsa.conf");

        if (systemConfiguration.existsAsFile())
            text << "</usr/share/alsa/alsa.conf>\n";

        text << "pcm_type.vortisane_test { lib \"" << VORTISANE_TEST_ALSA_PLUGIN << "\" }\n";

        for (const auto& pcm : pcms)
            text << "pcm." << pcm.id << " { type vortisane_test " << pcm.arguments << " hint { show on description \""
                 << pcm.description << "\" } }\n";

        configuration.getFile().replaceWithText (text);
        ::setenv ("ALSA_CONFIG_PATH", configuration.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TestAlsaConfiguration()
    {
        if (previousPath)
            ::setenv ("ALSA_CONFIG_PATH", previousPath->c_str(), 1);
        else
            ::unsetenv ("ALSA_CONFIG_PATH");
    }

    TestAlsaConfiguration (const TestAlsaConfiguration&) = delete;
    TestAlsaConfiguration& operator= (const TestAlsaConfiguration&) = delete;

    struct Pcm
    {
        const char* id;
        const char* arguments;
        const char* description;
    };

    static constexpr Pcm pcms[] {
        { "vortisane_server_gone", "failures -1", "Vortisane test, server gone" },
        { "vortisane_one_underrun", "failures 1", "Vortisane test, one underrun" },
        { "vortisane_underruns_in_a_row", "failures 8", "Vortisane test, eight underruns in a row" },
        { "vortisane_server_stalls", "stallafter 20", "Vortisane test, server stalls" },
        { "vortisane_plays", "", "Vortisane test, plays" },
    };

private:
    juce::TemporaryFile configuration { ".conf" };
    std::optional<std::string> previousPath;
};
