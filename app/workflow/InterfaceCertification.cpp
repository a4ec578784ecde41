/*
 * Checks an editor's direct children by component id against fixed rules for presence, size,
 * keyboard reach and type. The id list drives the first three, and the first id that fails is
 * reported. The type check is separate and looks up its own four ids. Nothing is cached between
 * calls apart from the id list, so a result describes the editor as it is laid out at that moment.
 */
#include "app/workflow/InterfaceCertification.h"

namespace
{
constexpr int minimumWidth = 24;
constexpr int minimumHeight = 20;
} // namespace

namespace vortisane
{
const juce::StringArray& certifiedControlIds()
{
    // Built on the first call and shared afterwards, which keeps the returned reference valid. The
    // order decides which id is reported when several controls fail.
    static const juce::StringArray ids { "presetTextSearch",
                                         "presetFavouriteFilter",
                                         "presetBrowser",
                                         "macroDamage",
                                         "audioQualityMode",
                                         "visualQualityMode",
                                         "saveProject",
                                         "loadProject",
                                         "sourceRangeIn",
                                         "sourceRangeOut",
                                         "sourceTimelinePosition",
                                         "sourceRangeLoop",
                                         "quarnGenerate",
                                         "quarnKeep",
                                         "beforeAfterCapture",
                                         "shareResult" };
    return ids;
}

juce::Component* findFirstDirectChild (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            return child;

    return nullptr;
}

bool isCertifiableControl (const juce::Component* control)
{
    // A missing control arrives here as nullptr and fails like one that is too small. The limits
    // are inclusive: 24 x 20 passes, 23 x 20 does not.
    if (control == nullptr || control->getWidth() < minimumWidth || control->getHeight() < minimumHeight)
        return false;

    // isEnabled() is false also when a parent is disabled.
    return ! control->isEnabled() || control->getWantsKeyboardFocus();
}

juce::String firstUncertifiableControl (juce::Component& editor)
{
    for (const auto& id : certifiedControlIds())
        if (! isCertifiableControl (findFirstDirectChild (editor, id)))
            return id;

    return {};
}

bool hasExpectedControlTypes (juce::Component& editor)
{
    // A dynamic_cast of nullptr yields nullptr, so a missing control fails like one of the wrong
    // type. "interfaceMode" is not a certified id, so its size and focus are not examined.
    return dynamic_cast<juce::ComboBox*> (findFirstDirectChild (editor, "interfaceMode")) != nullptr
            && dynamic_cast<juce::TextEditor*> (findFirstDirectChild (editor, "presetTextSearch")) != nullptr
            && dynamic_cast<juce::ComboBox*> (findFirstDirectChild (editor, "audioQualityMode")) != nullptr
            && dynamic_cast<juce::ComboBox*> (findFirstDirectChild (editor, "visualQualityMode")) != nullptr;
}
} // namespace vortisane
