#include "editor/VortisaneAudioProcessorEditor.h"

#include "processor/VortisaneAudioProcessor.h"

namespace
{
constexpr int headerHeight = 48;
const auto backgroundColour = juce::Colour (0xff14161b);
const auto accentColour = juce::Colour (0xffe0a43a);
} // namespace

VortisaneAudioProcessorEditor::VortisaneAudioProcessorEditor (VortisaneAudioProcessor& p)
    : juce::AudioProcessorEditor (p), vortisane (p), controls (p)
{
    addAndMakeVisible (controls);
    vortisane.allocateKeepThatHistory();

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (defaultWidth, defaultHeight);
    startTimerHz (timerRateHz);
}

VortisaneAudioProcessorEditor::~VortisaneAudioProcessorEditor()
{
    stopTimer();
}

void VortisaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    auto header = getLocalBounds().removeFromTop (headerHeight).reduced (16, 8);
    g.setColour (accentColour);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText ("VORTISANE", header.removeFromLeft (240), juce::Justification::centredLeft);

    auto meter = header.removeFromRight (240).withSizeKeepingCentre (240, 10);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (meter);
    g.setColour (accentColour.withAlpha (0.8f));
    g.fillRect (meter.withWidth (juce::roundToInt ((float) meter.getWidth() * displayedRms)));
    g.setColour (juce::Colours::white);
    g.fillRect (meter.getX() + juce::roundToInt ((float) (meter.getWidth() - 2) * displayedPeak), meter.getY(), 2, meter.getHeight());
}

void VortisaneAudioProcessorEditor::resized()
{
    controls.setBounds (getLocalBounds().withTrimmedTop (headerHeight));
}

void VortisaneAudioProcessorEditor::timerCallback()
{
    const auto rms = vortisane.getOutputRms();
    const auto peak = vortisane.getOutputPeak();

    if (std::abs (rms - displayedRms) > 1.0e-4f || std::abs (peak - displayedPeak) > 1.0e-4f)
    {
        displayedRms = rms;
        displayedPeak = peak;
        repaint (0, 0, getWidth(), headerHeight);
    }
}
