#include "creator/presets/PresetIndexEntry.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;

// A host saves what the plug-in's state holds. Parameters report their own changes; the lock word,
// the program, a session and the level lock do not, so the processor tells the host itself. Without
// that a VST3 host showed the old program and let a project whose only change was a lock click be
// closed without asking to save it.
namespace
{
struct Notices : juce::AudioProcessorListener
{
    int program = 0, state = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        program += details.programChanged ? 1 : 0;
        state += details.nonParameterStateChanged ? 1 : 0;
    }
};

PresetIndexEntry factoryEntry (int index)
{
    PresetIndexEntry entry;
    entry.valid = true;
    entry.source = PresetSource::factory;
    entry.factoryIndex = index;
    return entry;
}
} // namespace

TEST (HostStateChangeNotice, ChangesBesideTheParametersAreToldToTheHost)
{
    const std::pair<const char*, std::function<void (VortisaneAudioProcessor&)>> changes[] {
        { "lock click", [] (VortisaneAudioProcessor& p) { p.setMacroLocks ({ "crush" }); } },
        { "lock group", [] (VortisaneAudioProcessor& p) { p.setMacroLockGroups (1u, 0); } },
        { "level lock", [] (VortisaneAudioProcessor& p) { p.setPresetLevelLocked (true); } },
        { "program from the browser", [] (VortisaneAudioProcessor& p)
          {
              juce::String message;
              ASSERT_TRUE (p.loadPresetEntry (factoryEntry (5), message)) << message;
          } },
        { "variants", [] (VortisaneAudioProcessor& p) { p.generateVariants (3u, 0.5f, {}); } },
        { "quarn", [] (VortisaneAudioProcessor& p) { p.generateQuarn (8u, vortisane::QuarnPersonality::Void, 40.0f, {}, false, false); } },
        { "undo of a program", [] (VortisaneAudioProcessor& p)
          {
              p.setCurrentProgram (7);
              ASSERT_TRUE (p.undo());
          } },
    };

    for (const auto& [name, change] : changes)
    {
        auto processor = makePluginProcessor();
        Notices notices;
        processor->addListener (&notices);

        change (*processor);
        EXPECT_GT (notices.state, 0) << name;
        EXPECT_GT (notices.program, 0) << name;

        processor->removeListener (&notices);
    }
}

TEST (HostStateChangeNotice, WhatTheHostDidItselfIsNotToldBack)
{
    auto source = makePluginProcessor();
    source->setMacroLocks ({ "tone" });
    source->generateQuarn (8u, vortisane::QuarnPersonality::Void, 40.0f, {}, false, false);
    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto processor = makePluginProcessor();
    Notices notices;
    processor->addListener (&notices);

    // Loading its project must not make the host count the project as modified at once.
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    processor->setCurrentProgram (12);
    setPlainValue (*processor, "drive", 40.0f);

    EXPECT_EQ (notices.state, 0);
    EXPECT_EQ (notices.program, 0);

    // A lock clicked afterwards is told.
    processor->setMacroLocks ({ "crush" });
    EXPECT_EQ (notices.state, 1);
    processor->removeListener (&notices);
}
