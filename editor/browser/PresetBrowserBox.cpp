#include "editor/browser/PresetBrowserBox.h"

void PresetBrowserBox::showPopup()
{
    // The menu as the base class shows it: the shown item ticked, a note when the list is empty.
    auto menu = *getRootMenu();

    if (menu.getNumItems() > 0)
    {
        const auto shownId = getSelectedId();

        for (juce::PopupMenu::MenuItemIterator iterator (menu, true); iterator.next();)
        {
            auto& item = iterator.getItem();

            if (item.itemID != 0)
                item.isTicked = item.itemID == shownId;
        }
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    auto& look = getLookAndFeel();
    menu.setLookAndFeel (&look);

    juce::Label* shownText = nullptr;

    for (auto* child : getChildren())
        if ((shownText = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    const auto options = shownText != nullptr ? look.getOptionsForComboBoxPopupMenu (*this, *shownText)
                                          : juce::PopupMenu::Options().withTargetComponent (this);

    // The box may be gone when the menu answers.
    menu.showMenuAsync (options,
                        [safeThis = juce::Component::SafePointer<PresetBrowserBox> (this)] (int chosenId)
                        {
                            if (safeThis != nullptr)
                                safeThis->menuFinished (chosenId);
                        });
}

void PresetBrowserBox::menuFinished (int chosenId)
{
    hidePopup();

    if (chosenId == 0)
        return;

    if (chosenId != getSelectedId())
    {
        setSelectedId (chosenId);
        return;
    }

    // The same item again: the base class would stay silent.
    if (onChange != nullptr)
        onChange();
}
