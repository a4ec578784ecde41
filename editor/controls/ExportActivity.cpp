#include "editor/controls/ExportActivity.h"

#include "editor/look/ButtonStyle.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

ExportActivity::ExportActivity()
{
    setComponentID ("exportActivity");
    animation.setComponentID ("exportAnimation");
    cancelExport.setComponentID ("cancelExport");
    cancelExport.setTooltip ("Cancel the running export; nothing partial is kept");
    styleButton (cancelExport, palettePink, paletteInk);
    cancelExport.onClick = [this]
    {
        if (onCancel)
            onCancel();
    };

    addAndMakeVisible (animation);
    addAndMakeVisible (cancelExport);
}

void ExportActivity::resized()
{
    auto area = getLocalBounds();
    cancelExport.setBounds (area.removeFromRight (80));
    animation.setBounds (area.reduced (2, 2));
}

void ExportActivity::paint (juce::Graphics& g)
{
    g.fillAll (themedColour (themeIndexOfComponent (this), paletteInk));
}

void ExportActivity::setProgress (double newProgress)
{
    progress = juce::jlimit (0.0, 1.0, newProgress);
}
