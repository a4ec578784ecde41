#include "editor/look/AppearanceSelector.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

// Paint code maps its colours on every repaint; a theme change recolours the whole editor at once.
namespace
{
void BM_ThemedColour (benchmark::State& state)
{
    // A palette colour, a derived shade, and a colour the themes leave alone.
    const std::array<juce::Colour, 3> colours { palettePurple, paletteTeal.darker (0.4f), palettePink };
    const auto colour = colours[(size_t) state.range (0)];
    themedColour (2, paletteTeal.brighter (0.2f)); // the shade map is built once per process

    for (auto _ : state)
        benchmark::DoNotOptimize (themedColour (2, colour));
}
BENCHMARK (BM_ThemedColour)->Arg (0)->Arg (1)->Arg (2);

// An editor-sized tree: 300 styled buttons and labels under one parent.
void BM_ApplyTheme (benchmark::State& state)
{
    juce::LookAndFeel_V4 look;
    juce::Component editor;
    editor.setLookAndFeel (&look);
    std::vector<std::unique_ptr<juce::Component>> children;

    for (int i = 0; i < 150; ++i)
    {
        auto button = std::make_unique<juce::TextButton>();
        setThemedColour (*button, juce::TextButton::buttonColourId, palettePurple);
        setThemedColour (*button, juce::TextButton::textColourOffId, paletteWhite);
        editor.addAndMakeVisible (*button);
        children.push_back (std::move (button));

        auto label = std::make_unique<juce::Label>();
        setThemedColour (*label, juce::Label::textColourId, juce::Colour (0xFF62D5E5));
        editor.addAndMakeVisible (*label);
        children.push_back (std::move (label));
    }

    {
        zemk::ui::AppearanceSelector selector (editor, "VortisaneBenchmark");
        int theme = 0;

        for (auto _ : state)
            selector.applyTheme (theme = (theme + 1) % 3, false);
    }

    editor.setLookAndFeel (nullptr);
}
BENCHMARK (BM_ApplyTheme)->Unit (benchmark::kMicrosecond);
} // namespace
