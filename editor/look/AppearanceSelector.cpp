#include "editor/look/AppearanceSelector.h"

#include "core/SettingsFileGuard.h"
#include "core/UserFolders.h"
#include "editor/look/ThemeColours.h"

namespace zemk::ui
{
namespace
{
const juce::Identifier themeKey { "interfaceTheme" };

juce::String baseColourProperty (int colourId)
{
    return "zemk.originalColour." + juce::String (colourId);
}

std::unique_ptr<juce::PropertiesFile> openAppearanceFile (const juce::String& applicationName)
{
    const auto file = AppearanceSelector::appearanceSettingsFile (applicationName);
    if (file == juce::File())
        return {};

    // JUCE's reader is not guarded: a damaged file is moved aside before it gets to see it.
    const auto check = vortisane::checkSettingsFile (file);

    if (check.message.isNotEmpty())
        juce::Logger::writeToLog ("Vortisane: " + check.message);

    if (! check.usable)
        return {};

    return std::make_unique<juce::PropertiesFile> (file, AppearanceSelector::appearanceSettingsOptions (applicationName));
}
} // namespace

AppearanceSelector::AppearanceSelector (juce::Component& editorToTheme, juce::String name)
    : editor (editorToTheme), applicationName (std::move (name))
{
    setComponentID ("zemkAppearance");
    setTitle ("Interface theme");

    themeBox.setComponentID ("zemkThemeChoice");
    themeBox.setTitle ("Interface theme");
    // Set plainly: these become the box's base colours at the first theme change like any other.
    themeBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF270F5D));
    themeBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFF7F5FA));
    themeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF5D138D));
    themeBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF62D5E5));
    themeBox.setTooltip ("Change the app's appearance. Your music and rendered visuals stay the same.");
    themeBox.addItem ("Theme: Original", 1);
    themeBox.addItem ("Theme: Graphite", 2);
    themeBox.addItem ("Theme: Copper", 3);
    addAndMakeVisible (themeBox);

    // The look and feel is recorded before any theme touches it, so these are the Original colours.
    const auto& look = editorLookAndFeel();
    for (const auto id : themedColourIds())
        if (look.isColourSpecified (id))
            lookAndFeelOriginals.set (juce::Identifier (juce::String (id)), colourToBaseText (look.findColour (id)));

    themeBox.onChange = [this] { applyTheme (themeBox.getSelectedId() - 1, true); };
}

AppearanceSelector::~AppearanceSelector()
{
    themeBox.onChange = nullptr;
}

void AppearanceSelector::resized()
{
    themeBox.setBounds (getLocalBounds());
}

juce::PropertiesFile::Options AppearanceSelector::appearanceSettingsOptions (const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name + "-appearance";
    options.filenameSuffix = ".settings";
    options.folderName = "Zemk";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File AppearanceSelector::appearanceSettingsFile (const juce::String& name)
{
    // JUCE's own Linux rule would put it in ~/Zemk; it lives beside the editor's settings instead.
    return vortisane::UserFolders::companySettingsFile (name + "-appearance.settings");
}

juce::LookAndFeel& AppearanceSelector::editorLookAndFeel() const
{
    // getLookAndFeel walks up from the editor to the first look and feel set, else JUCE's default.
    return editor.getLookAndFeel();
}

void AppearanceSelector::loadSavedTheme()
{
    auto file = openAppearanceFile (applicationName);
    // A missing, unreadable or non-numeric value reads as 0; out-of-range values are clamped.
    const auto stored = file != nullptr ? file->getIntValue (themeKey.toString(), 0) : 0;
    file.reset();
    applyTheme (stored, false);
}

void AppearanceSelector::applyTheme (int theme, bool save)
{
    currentTheme = juce::jlimit (0, 2, theme);
    editor.getProperties().set ("zemk.interfaceTheme", currentTheme);

    auto& look = editorLookAndFeel();
    look.setColour (themeMarkerColourId, juce::Colour (0xFF000000u | static_cast<juce::uint32> (currentTheme)));

    for (const auto& original : lookAndFeelOriginals)
        look.setColour (original.name.toString().getIntValue(),
                        themedColour (currentTheme, colourFromBaseText (original.value.toString())));

    recolourComponentTree (editor);
    themeBox.setSelectedId (currentTheme + 1, juce::dontSendNotification);
    editor.sendLookAndFeelChange();
    editor.repaint();

    if (! save)
        return;

    // Written at once rather than after the file's save delay: the next editor (another plug-in
    // instance, or the program started again) must open in the theme the user just chose.
    if (auto file = openAppearanceFile (applicationName))
    {
        file->setValue (themeKey.toString(), currentTheme);
        file->saveIfNeeded();
    }
}

void AppearanceSelector::recolourComponentTree (juce::Component& component)
{
    auto& componentProperties = component.getProperties();

    for (const auto id : themedColourIds())
    {
        if (! component.isColourSpecified (id))
            continue;

        const juce::Identifier key { baseColourProperty (id) };
        if (! componentProperties.contains (key))
            componentProperties.set (key, colourToBaseText (component.findColour (id)));

        const auto base = colourFromBaseText (componentProperties[key].toString());
        component.setColour (id, readableButtonTextColour (&component, id, themedColour (currentTheme, base)));
    }

    for (auto* child : component.getChildren())
        recolourComponentTree (*child);
}
} // namespace zemk::ui
