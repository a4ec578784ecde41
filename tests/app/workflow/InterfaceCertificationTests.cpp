/*
 * Checks two certification functions against editors built inside the tests:
 * firstUncertifiableControl, which returns an id or an empty string, and hasExpectedControlTypes,
 * which returns a yes or no. The table test builds a fresh panel for each row, lets the row's
 * lambda spoil it and compares the returned id. The second test adds and removes real combo boxes,
 * a label and a text editor on one editor, so its expectations depend on the order of the
 * statements.
 */
#include "app/workflow/InterfaceCertification.h"

#include <gtest/gtest.h>

using namespace vortisane;

namespace
{
// An editor stand-in holding the sixteen certified controls, each 30 x 24 and reachable by keyboard.
struct ControlPanel
{
    juce::Component editor;
    // Owns the controls, while the editor only refers to them as children. A control that a case
    // takes out of the editor therefore stays alive until the panel goes.
    juce::OwnedArray<juce::Component> controls;

    ControlPanel()
    {
        editor.setBounds (0, 0, 1180, 720);

        for (const auto& id : certifiedControlIds())
            add (id);
    }

    // May be called with an id that is already present: the new control then becomes a later
    // sibling, which is how the duplicate cases are built.
    juce::Component& add (const juce::String& id)
    {
        auto* control = controls.add (new juce::Component());
        control->setComponentID (id);
        control->setBounds (0, 0, 30, 24);
        control->setWantsKeyboardFocus (true);
        editor.addAndMakeVisible (control);
        return *control;
    }

    // The id must belong to a direct child at the time of the call, because the result is
    // dereferenced at once.
    juce::Component& control (const juce::String& id) { return *findFirstDirectChild (editor, id); }
};
} // namespace

TEST (InterfaceCertification, NamesTheFirstControlThatIsTooSmallOrUnreachable)
{
    struct Case
    {
        const char* what;
        std::function<void (ControlPanel&)> change;
        const char* failingId; // empty: all pass
    };

    // The smallest accepted size is 24 x 20: 23 x 24 fails on its width, 30 x 19 on its height.
    const Case cases[] = {
        { "all well", [] (ControlPanel&) {}, "" },
        { "23 wide", [] (ControlPanel& p) { p.control ("macroDamage").setSize (23, 24); }, "macroDamage" },
        { "19 high", [] (ControlPanel& p) { p.control ("shareResult").setSize (30, 19); }, "shareResult" },
        { "exactly 24 x 20", [] (ControlPanel& p) { p.control ("quarnKeep").setSize (24, 20); }, "" },
        { "enabled but not focusable", [] (ControlPanel& p) { p.control ("saveProject").setWantsKeyboardFocus (false); }, "saveProject" },
        { "disabled and not focusable",
          [] (ControlPanel& p)
          {
              p.control ("saveProject").setWantsKeyboardFocus (false);
              p.control ("saveProject").setEnabled (false);
          },
          "" },
        { "disabled through the editor",
          [] (ControlPanel& p)
          {
              for (auto* c : p.controls)
                  c->setWantsKeyboardFocus (false);
              // JUCE reports a component as disabled when its parent is, so no control needs its
              // own flag changed.
              p.editor.setEnabled (false);
          },
          "" },
        { "two failures: the earlier id in the list",
          [] (ControlPanel& p)
          {
              // Spoiled first but not reported: the order of the certified ids decides, not the
              // order of the changes.
              p.control ("shareResult").setSize (1, 1);
              p.control ("presetBrowser").setSize (1, 1);
          },
          "presetBrowser" },
        { "missing", [] (ControlPanel& p) { p.editor.removeChildComponent (&p.control ("loadProject")); }, "loadProject" },
        { "only a grandchild carries the id",
          [] (ControlPanel& p)
          {
              // The reference is taken before the removal, since a later lookup by id would find
              // no direct child.
              auto& moved = p.control ("sourceRangeLoop");
              p.editor.removeChildComponent (&moved);
              p.control ("sourceRangeIn").addAndMakeVisible (moved);
          },
          "sourceRangeLoop" },
        { "a failing duplicate after a good first one", [] (ControlPanel& p) { p.add ("quarnGenerate").setSize (1, 1); }, "" },
        { "a good duplicate after a failing first one",
          [] (ControlPanel& p)
          {
              p.control ("quarnGenerate").setSize (1, 1);
              p.add ("quarnGenerate");
          },
          "quarnGenerate" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControlPanel panel;
        c.change (panel);
        EXPECT_EQ (firstUncertifiableControl (panel.editor), juce::String (c.failingId));
    }
}

TEST (InterfaceCertification, ChecksTheConcreteTypesOfTheDrivenControls)
{
    juce::Component editor;
    juce::ComboBox interfaceMode, audio, visual;
    juce::TextEditor search;
    juce::Label wrongSearch;

    interfaceMode.setComponentID ("interfaceMode");
    audio.setComponentID ("audioQualityMode");
    visual.setComponentID ("visualQualityMode");
    search.setComponentID ("presetTextSearch");
    wrongSearch.setComponentID ("presetTextSearch");

    for (auto* c : std::initializer_list<juce::Component*> { &interfaceMode, &audio, &visual })
        editor.addChildComponent (c);

    EXPECT_FALSE (hasExpectedControlTypes (editor)) << "the search box is missing";

    // The first child with the id decides.
    editor.addChildComponent (wrongSearch);
    editor.addChildComponent (search);
    EXPECT_FALSE (hasExpectedControlTypes (editor));

    // The text editor now becomes the first match, and this alone turns the answer to true.
    editor.removeChildComponent (&wrongSearch);
    EXPECT_TRUE (hasExpectedControlTypes (editor));
}
