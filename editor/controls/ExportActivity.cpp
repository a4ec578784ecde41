#include "editor/controls/ExportActivity.h"

#include "editor/look/ButtonStyle.h"
#include "editor/look/Palette.h"

ExportActivity::ExportActivity()
{
    setComponentID ("exportActivity");
    setTitle ("Export in progress");

    progressBar.setComponentID ("exportAnimation");
    progressBar.setTitle ("Export running; please wait for completion");
    progressBar.setTextToDisplay ("EXPORTING - PLEASE WAIT");

    cancelButton.setComponentID ("cancelExport");
    cancelButton.setTitle ("Cancel current export");
    cancelButton.setTooltip ("Cancel the running export; nothing partial is kept");
    styleButton (cancelButton, palettePink, paletteInk);
    cancelButton.onClick = [this] { cancelClicked(); };

    addAndMakeVisible (progressBar);
    addAndMakeVisible (cancelButton);

    setActive (false);
}

ExportActivity::~ExportActivity() = default;

void ExportActivity::setActive (bool active)
{
    if (active && ! isVisible())
    {
        cancelButton.setEnabled (true);
        progressBar.setTextToDisplay ("EXPORTING - PLEASE WAIT");
    }

    // The bar animates only while it is itself visible, so it is shown and hidden with the overlay.
    progressBar.setVisible (active);
    cancelButton.setVisible (active);
    setVisible (active);
}

void ExportActivity::cancelClicked()
{
    // A disabled button gives its keyboard focus to its parent, and the overlay takes none: the focus
    // would be dropped, and with it every shortcut of the editor. The editor takes it instead.
    if (cancelButton.hasKeyboardFocus (false))
        if (auto* parent = getParentComponent())
            parent->grabKeyboardFocus();

    cancelButton.setEnabled (false);
    progressBar.setTextToDisplay ("CANCELLING - PLEASE WAIT");

    if (onCancel)
        onCancel();
}

void ExportActivity::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto buttonWidth = juce::jmin (w, 92);
    const auto rest = w - buttonWidth;
    const auto gap = juce::jmin (rest, 8);

    cancelButton.setBounds (rest, 0, buttonWidth, h);
    progressBar.setBounds (0, 0, rest - gap, h);
}
