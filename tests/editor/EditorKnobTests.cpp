/*
 * Drives the plug-in editor in a test window and checks that its knobs, fader, text boxes and
 * export overlay agree with the processor behind them. Each test builds its own processor and then
 * opens the window on top of it. Mouse and key events travel from a control to a parameter or to
 * the lock word. In the other direction, a parameter written directly while the window is open
 * reaches its control on the next tick. Small helpers read the saved lock word, list the lit lock
 * buttons, count slider paints and type into text boxes.
 */
#include "editor/look/VortisaneLookAndFeel.h"
#include "processor/VortisaneAudioProcessor.h"
#include "processor/parameters/Parameters.h"
#include "processor/state/HostStateCodec.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>

using namespace vortisane::testing;

namespace
{
std::unique_ptr<VortisaneAudioProcessor> makeStudioProcessor()
{
    auto p = makePluginProcessor();
    p->prepareToPlay (48000.0, 512);
    return p;
}

// Reads the lock word from the state blob a host would save, not from the processor's live value,
// so the two can be compared. A tree without the property gives 0, the same as a word with no
// locks.
uint64_t savedLockWord (VortisaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    const auto tree = HostStateCodec::read (blob.getData(), (int) blob.getSize(), processor.getParameterState().state.getType());
    return (uint64_t) (juce::int64) tree.getProperty (HostStateCodec::macroLocksProperty, juce::int64 { 0 });
}

// Takes the processor's current state, replaces only the lock word and loads the result back the
// way a host restores a session. Parameter values go in as they came out, so a later difference
// can be put down to the locks.
void restoreWithLockWord (VortisaneAudioProcessor& processor, uint64_t word)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto tree = HostStateCodec::read (blob.getData(), (int) blob.getSize(), processor.getParameterState().state.getType());
    tree.setProperty (HostStateCodec::macroLocksProperty, (juce::int64) word, nullptr);
    const auto restored = HostStateCodec::write (tree);
    processor.setStateInformation (restored.getData(), (int) restored.getSize());
}

// Lists the ids in bank order, whatever order the locks were clicked in, so an expected list must
// name "drive" before "chaos".
juce::StringArray lockedKnobs (KnobBank& bank)
{
    juce::StringArray ids;
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank.knob (i).getLockButton().getToggleState())
            ids.add (bank.knob (i).getParameterId());
    return ids;
}

// Counts every time a slider is drawn, per slider.
struct CountingLook : VortisaneLookAndFeel
{
    // operator[] starts an unseen slider at 0, so its first paint gives 1. The total and the map
    // are raised together, and reset() must clear both.
    void count (juce::Slider& s)
    {
        ++paints;
        ++paintsOf[&s];
    }

    // Gives 0 when nothing was painted. The highest single count tells one slider painted 30 times
    // from many sliders painted once each, which the total alone can't.
    int mostPaintsOfOneSlider() const
    {
        int most = 0;
        for (const auto& [slider, n] : paintsOf)
            most = std::max (most, n);
        return most;
    }

    void reset()
    {
        paints = 0;
        paintsOf.clear();
    }

    // Counts first and then draws through the base class, so the sliders still look normal while
    // they are watched. JUCE calls this method for rotary styles and drawLinearSlider for linear
    // ones, so both are overridden.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float position, float start, float end, juce::Slider& s) override
    {
        count (s);
        VortisaneLookAndFeel::drawRotarySlider (g, x, y, w, h, position, start, end, s);
    }

    void drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float position, float minimum, float maximum,
                           juce::Slider::SliderStyle style, juce::Slider& s) override
    {
        count (s);
        VortisaneLookAndFeel::drawLinearSlider (g, x, y, w, h, position, minimum, maximum, style, s);
    }

    int paints = 0;
    std::map<juce::Slider*, int> paintsOf;
};
} // namespace

TEST (EditorKnobs, TwentyThreeKnobsInTableOrderWithCaptionsAndNoKnobForMix)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto& bank = window.access().knobBank();

    ASSERT_EQ (bank.size(), 23u);
    EXPECT_EQ (bank.knob (0).getParameterId(), "input");
    EXPECT_EQ (bank.knob (12).getParameterId(), "chaos");
    EXPECT_EQ (bank.knob (12).getCaptionLabel().getText(), "INSTABILITY");
    EXPECT_EQ (bank.knob (22).getParameterId(), "output");
    EXPECT_EQ (bank.find ("mix"), nullptr);

    for (size_t i = 0; i < bank.size(); ++i)
    {
        auto& knob = bank.knob (i);
        EXPECT_EQ (knob.getParentComponent(), &window.editor());
        EXPECT_TRUE (knob.isShowing()) << knob.getParameterId();
        EXPECT_FALSE (knob.getBounds().isEmpty()) << knob.getParameterId();
        // A knob's lock bit is the position of its id in this list, so an id that is missing
        // (indexOf gives -1) would have no bit.
        EXPECT_GE (lockableParameterIds().indexOf (knob.getParameterId()), 0);
    }

    // The Quarn surface hides them; the fader stays.
    window.editor().setInterfaceMode (true);
    EXPECT_FALSE (bank.knob (0).isVisible());
    EXPECT_TRUE (window.find ("masterTotalEffectGroup")->isVisible());
}

TEST (EditorKnobs, TypingANoteIntoTheFrequencyLabelSetsTheHostParameterInOneGesture)
{
    auto processor = makeStudioProcessor();
    setPlainValue (*processor, "resFreq", 1000.0f);
    EditorWindow window (*processor);
    auto& knob = *window.access().knobBank().find ("resFreq");
    HostView host (*processor->getParameterState().getParameter ("resFreq"));

    window.doubleClick (knob.getValueLabel());
    ASSERT_TRUE (knob.getValueLabel().isBeingEdited());
    window.type ("A4");
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_FALSE (knob.getValueLabel().isBeingEdited());
    EXPECT_EQ (plainValue (*processor, "resFreq"), 440.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (knob.getValueLabel().getText(), knob.getSlider().getTextFromValue (440.0));

    window.doubleClick (knob.getValueLabel());
    window.type ("10 Hz");
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    // 10 Hz lies below the 30 Hz limit, so the entry is refused: the parameter stays at 440, no
    // second gesture starts, the tooltip gives the valid range and the label goes back to the old
    // value.
    EXPECT_EQ (plainValue (*processor, "resFreq"), 440.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (knob.getValueLabel().getTooltip(), "Enter a note or Hz within 30-4000 Hz.");
    EXPECT_EQ (knob.getValueLabel().getText(), knob.getSlider().getTextFromValue (440.0));

    // With note names on, the label names the note and its cents.
    window.access().setNoteNameDisplay (true);
    setPlainValue (*processor, "resFreq", 445.0f);
    window.tick();
    // 1200 * log2 (445 / 440) is about 19.56 cents, shown with one decimal as 19.6.
    EXPECT_EQ (knob.getValueLabel().getText(), "A4 +19.6c");
    EXPECT_EQ (window.access().knobBank().find ("drive")->getValueLabel().getText(),
               window.access().knobBank().find ("drive")->getSlider().getTextFromValue (plainValue (*processor, "drive")));
}

TEST (EditorKnobs, LockClickReachesTheLockWordAtOnceAndARestoredWordIsShownNotOverwritten)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto access = window.access();
    auto& bank = access.knobBank();
    ProcessorTestAccess processorAccess (*processor);

    // A click on LOCK, with no timer tick in between.
    window.click (bank.find ("drive")->getLockButton());
    // Bit 1 is the position of "drive" in the lockable ids. The live word, the saved word and
    // isParameterLocked() must agree before any tick runs, since a host may save right after the
    // click.
    EXPECT_EQ (processor->getMacroLocks(), uint64_t { 1 } << 1);
    EXPECT_EQ (savedLockWord (*processor), uint64_t { 1 } << 1);
    EXPECT_TRUE (processor->isParameterLocked ("drive"));

    // The host restores a state in which only "chaos" (knob 13, bit 21) is locked.
    restoreWithLockWord (*processor, uint64_t { 1 } << 21);
    ASSERT_FALSE (processor->isStateDirty());
    window.tick();
    // The tick takes the toggles from the restored word: drive goes off and chaos on. Bank index
    // 12 and bit 21 differ because the bank and the lockable list are numbered differently.
    EXPECT_EQ (lockedKnobs (bank), juce::StringArray ("chaos"));
    EXPECT_TRUE (bank.knob (12).getLockButton().getToggleState());

    // With the one above, this makes 120 ticks. If a refresh wrote the toggles back, the word
    // would change or the state would turn dirty in this time.
    window.tick (119);
    EXPECT_EQ (processor->getMacroLocks(), uint64_t { 1 } << 21);
    EXPECT_FALSE (processor->isStateDirty());

    // Group locks and the mutation focus alone turn no toggle on, and the ticks leave them.
    const auto upper = (uint64_t { 0x1F } << 24);
    processorAccess.setMacroLockWord (upper);
    window.tick (3);
    EXPECT_TRUE (lockedKnobs (bank).isEmpty());
    EXPECT_EQ (processor->getMacroLocks(), upper);

    // A word restored behind the toggles' backs (no tick yet shows it) survives a click on another
    // knob, and so does the lock of "mix", which no knob shows.
    const auto chaosAndMix = (uint64_t { 1 } << 21) | (uint64_t { 1 } << lockableParameterIds().indexOf ("mix"));
    processorAccess.setMacroLockWord (upper | chaosAndMix);
    window.click (bank.find ("drive")->getLockButton());
    // A click must change its own bit in the current word. Building the word anew from the toggles
    // would lose chaos, which was set without a tick to show it, and mix, which has no toggle.
    EXPECT_EQ (processor->getMacroLocks(), upper | chaosAndMix | (uint64_t { 1 } << 1));
    EXPECT_EQ (lockedKnobs (bank), juce::StringArray ("drive", "chaos"));
    // Clears drive, drops the chaos and mix locks behind the toggles and ticks, so the section
    // below starts with the upper bits alone and every knob's toggle off.
    window.click (bank.find ("drive")->getLockButton());
    processorAccess.setMacroLockWord (upper);
    window.tick();

    // Unlocking by click keeps the upper bits.
    window.click (bank.find ("output")->getLockButton());
    EXPECT_EQ (processor->getMacroLocks(), upper | (uint64_t { 1 } << lockableParameterIds().indexOf ("output")));
    window.click (bank.find ("output")->getLockButton());
    EXPECT_EQ (processor->getMacroLocks(), upper);
}

TEST (EditorKnobs, TicksWithUnchangedValuesRepaintNoKnobNorTheFaderAndWriteNoParameter)
{
    // Declared first so that it is destroyed last: JUCE sliders refer to a look-and-feel without
    // owning it.
    CountingLook counting;
    auto processor = makeStudioProcessor();
    // Values that reach the sliders through a float.
    setPlainValue (*processor, "resFreq", 445.37f);
    // None of 445.37, 333.3 and 66.7 is exact in binary, so a slider's double and the parameter's
    // float can differ in the last digits. A refresh that took that for a change would repaint on
    // each tick.
    setPlainValue (*processor, "delayTime", 333.3f);
    setPlainValue (*processor, "mix", 66.7f);
    EditorWindow window (*processor);
    auto& bank = window.access().knobBank();
    auto& fader = window.access().masterEffectFader()->getSlider();

    for (size_t i = 0; i < bank.size(); ++i)
        bank.knob (i).getSlider().setLookAndFeel (&counting);
    fader.setLookAndFeel (&counting);

    // The views are made after the window opens, so writes during opening aren't counted.
    // unique_ptr keeps each view at a fixed address while the vector grows.
    std::vector<std::unique_ptr<HostView>> hosts;
    for (auto* parameter : processor->getParameters())
        hosts.push_back (std::make_unique<HostView> (*parameter));

    // Let the first paints with the counting look settle.
    window.tick();
    // Up to 20 rounds, ending at the first one that sees no paint, because the new look and the
    // window itself can cause late paints.
    for (int settle = 0; settle < 20; ++settle)
    {
        counting.reset();
        pumpMessages (200);
        if (counting.paints == 0)
            break;
    }

    counting.reset();
    // Messages are pumped after every tick because JUCE merges pending repaints of the same area.
    // Without that, 30 needless repaints could show up as one paint and pass.
    for (int i = 0; i < 30; ++i)
    {
        window.tick();
        pumpMessages (5);
    }

    pumpMessages (100);
    // The X server may expose the window, which paints everything once; a refresh that repaints
    // paints its knob on every tick.
    EXPECT_LE (counting.mostPaintsOfOneSlider(), 1) << counting.paints << " paints";

    for (const auto& host : hosts)
        EXPECT_EQ (host->writes, 0) << host->parameter.getName (64);

    // A change does repaint its knob.
    counting.reset();
    setPlainValue (*processor, "drive", 42.0f);
    window.tick();
    pumpMessages (100);
    EXPECT_GT (counting.paints, 0);

    // And so does a change of the total effect, which the fader only learns from the tick here.
    fader.setValue (20.0, juce::dontSendNotification);
    // Moving the fader silently leaves the mix parameter at 66.7 but causes a paint of its own.
    // Pumping and then resetting clears that paint away, so what is counted next comes from the
    // tick that pulls the fader back from 20.
    pumpMessages (100);
    counting.reset();
    window.tick();
    pumpMessages (100);
    EXPECT_GT (counting.paints, 0);
    EXPECT_NEAR (fader.getValue(), 66.7, 1.0e-4);

    for (size_t i = 0; i < bank.size(); ++i)
        bank.knob (i).getSlider().setLookAndFeel (nullptr);
    fader.setLookAndFeel (nullptr);
}

TEST (EditorKnobs, FaderFollowsAutomationWithinATickAndTheMouseWritesIt)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto* fader = window.access().masterEffectFader();
    ASSERT_NE (fader, nullptr);
    auto* mix = processor->getParameterState().getParameter ("mix");
    EXPECT_EQ (fader->getValueLabel().getText(), "100.0%");

    // Host automation arrives on the host's own thread.
    std::thread host ([mix] { mix->setValueNotifyingHost (mix->convertTo0to1 (33.3f)); });
    host.join();
    window.tick();
    EXPECT_EQ (fader->getValueLabel().getText(), "33.3%");

    auto& slider = fader->getSlider();
    const auto centre = window.editor().getLocalPoint (&slider, slider.getLocalBounds().getCentre());
    window.drag (centre, centre.translated (0, -30));
    const auto dragged = plainValue (*processor, "mix");
    EXPECT_GT (dragged, 40.0f);
    EXPECT_EQ (fader->getValueLabel().getText(), juce::String (dragged, 1) + "%");

    window.doubleClick (slider);
    EXPECT_EQ (plainValue (*processor, "mix"), 100.0f);
    EXPECT_EQ (fader->getValueLabel().getText(), "100.0%");
}

TEST (EditorKnobs, AControlClosedInTheMiddleOfADragEndsTheHostGestureItBegan)
{
    // The host closes the plug-in's view (or a key does) while the user still holds the control.
    struct Case
    {
        const char* parameterId;
        // A function and not a pointer, because the slider exists only once the window of that
        // round is open.
        std::function<juce::Slider*(EditorWindow&)> control;
    };

    const Case cases[] = {
        { "drive", [] (EditorWindow& w) { return &w.access().knobBank().find ("drive")->getSlider(); } },
        { "mix", [] (EditorWindow& w) { return &w.access().masterEffectFader()->getSlider(); } },
        { "macroDamage", [] (EditorWindow& w) { return dynamic_cast<juce::Slider*> (w.find ("macroDamage")); } },
        { "resultLevel", [] (EditorWindow& w) { return dynamic_cast<juce::Slider*> (w.find ("resultLevel")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameterId);
        auto processor = makeStudioProcessor();
        HostView host (*processor->getParameterState().getParameter (c.parameterId));
        EditorWindow window (*processor);
        window.editor().setInterfaceMode (false);
        auto* slider = c.control (window);
        ASSERT_NE (slider, nullptr);

        const auto centre = window.editor().getLocalPoint (slider, slider->getLocalBounds().getCentre());
        // The move has both a sideways and an upward part, so it changes horizontal and vertical
        // controls alike, and the button stays down.
        window.dragAndHold (centre, centre.translated (-20, -40));
        ASSERT_EQ (host.begins, 1);
        ASSERT_GT (host.writes, 0);
        EXPECT_EQ (host.ends, 0);

        // No mouse-up arrives in this test, so closing has to end the gesture itself, exactly
        // once. A host left with an open gesture could treat the parameter as still held.
        window.close();
        EXPECT_EQ (host.ends, 1);
        EXPECT_EQ (host.begins, 1);
    }
}

TEST (EditorKnobs, ExportOverlayReplacesTheStatusLineAndCancelAsksTheJobToStop)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto access = window.access();
    auto& activity = access.exportActivity();
    auto* status = window.find ("transportStatus");

    EXPECT_FALSE (activity.isVisible());
    EXPECT_EQ (activity.getBounds(), status->getBounds());
    EXPECT_EQ (activity.getBounds().getWidth(), 1144);
    EXPECT_EQ (activity.getCancelButton().getBounds(), juce::Rectangle<int> (1052, 0, 92, 21));

    std::atomic<bool> cancelled { false };
    CreatorExportRequest request;
    const auto folder = juce::File::createTempFile ("overlay-export");
    ASSERT_TRUE (folder.createDirectory());
    request.destination = folder.getChildFile ("Result.wav");
    request.work = [&cancelled] (const juce::File&, std::atomic<float>&, const std::atomic<bool>& cancel, juce::String&)
    {
        // The work can't end by itself, so the job's end shows that the click on Cancel reached
        // this flag.
        while (! cancel)
            juce::Thread::sleep (2);
        cancelled = true;
        return false;
    };
    auto job = makeCreatorExportJob (std::move (request));
    ASSERT_TRUE (job->start());
    access.adoptExportJob (std::move (job));

    window.tick();
    EXPECT_TRUE (activity.isVisible());
    EXPECT_FALSE (status->isVisible());
    window.screenshot ("studio-export-overlay");

    window.click (activity.getCancelButton());
    EXPECT_FALSE (activity.getCancelButton().isEnabled());

    // The wait is bounded at 500 rounds of 2 ms sleep, about a second, so a job that doesn't stop
    // fails the checks below. Each round ticks the editor so it can notice that the job has ended.
    for (int i = 0; i < 500 && access.hasExportJob(); ++i)
    {
        juce::Thread::sleep (2);
        window.tick();
    }

    EXPECT_TRUE (cancelled.load());
    EXPECT_FALSE (access.hasExportJob());
    window.tick();
    EXPECT_FALSE (activity.isVisible());
    EXPECT_TRUE (status->isVisible());
    EXPECT_FALSE (folder.getChildFile ("Result.wav").exists());
    folder.deleteRecursively();
}

TEST (EditorKnobs, ScreenshotsOfTheStudioKnobsAndFader)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto& bank = window.access().knobBank();
    window.click (bank.find ("drive")->getLockButton());
    window.access().setNoteNameDisplay (true);
    window.tick();

    EXPECT_TRUE (window.screenshot ("studio-knobs").existsAsFile());

    window.editor().setSize (VortisaneAudioProcessorEditor::minimumWidth, VortisaneAudioProcessorEditor::minimumHeight);
    window.tick();
    EXPECT_TRUE (window.screenshot ("studio-knobs-minimum").existsAsFile());
}

// The result level's text box reads the parameter's own text ("-6.5 dB") with its unit once, and reads
// a typed value back.
TEST (EditorKnobs, ResultLevelTextBoxShowsItsUnitOnce)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto* slider = dynamic_cast<juce::Slider*> (window.find ("resultLevel"));
    ASSERT_NE (slider, nullptr);

    setPlainValue (*processor, "resultLevel", -6.5f);
    window.tick();
    EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "-6.5 dB");
    EXPECT_DOUBLE_EQ (slider->getValueFromText ("-3.0 dB"), -3.0);
    EXPECT_DOUBLE_EQ (slider->getValueFromText ("4.5"), 4.5);
}

namespace
{
// Opens the slider's text box, replaces its text by typing at the window's peer and presses Return.
bool typeIntoTextBox (EditorWindow& window, juce::Slider& slider, const juce::String& text)
{
    slider.showTextBox();
    window.tick();

    juce::TextEditor* box = nullptr;
    // The text editor isn't a child of the slider but of the label the slider uses as its text
    // box, and a label has one only while it is being edited.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getCurrentTextEditor() != nullptr)
            box = label->getCurrentTextEditor();

    // False means that no box opened or that it got no keyboard focus. Callers assert the result,
    // because otherwise the keys would go elsewhere and the value check would mislead.
    if (box == nullptr || ! window.focus (*box))
        return false;

    box->selectAll();
    window.type (text);
    // Return commits the text and closes the editor, so box must not be used after this line.
    window.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    window.tick();
    return true;
}
} // namespace

// A user whose keyboard writes a decimal comma types "-3,5" into the result level's box: the level
// becomes -3.5 dB, not the -3.0 dB of the whole part.
TEST (EditorKnobs, ResultLevelTextBoxReadsADecimalComma)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto* slider = dynamic_cast<juce::Slider*> (window.find ("resultLevel"));
    ASSERT_NE (slider, nullptr);

    ASSERT_TRUE (typeIntoTextBox (window, *slider, "-3,5"));
    EXPECT_NEAR (slider->getValue(), -3.5, 1.0e-6);
    EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "-3.5 dB");
}

// The editor's own sliders (no parameter behind them) read a decimal comma alike: "42,7" in the
// whole-percent mutation strength snaps to 43, not to the 42 of the whole part.
TEST (EditorKnobs, PlainSliderTextBoxReadsADecimalComma)
{
    auto processor = makeStudioProcessor();
    EditorWindow window (*processor);
    auto* slider = &window.access().mutationStrength();
    ASSERT_TRUE (slider->isShowing());

    ASSERT_TRUE (typeIntoTextBox (window, *slider, "42,7 %"));
    EXPECT_DOUBLE_EQ (slider->getValue(), 43.0);

    // A point still reads as before.
    ASSERT_TRUE (typeIntoTextBox (window, *slider, "12.4"));
    EXPECT_DOUBLE_EQ (slider->getValue(), 12.0);

    // The same reading without the window, for a fine step: 12,5 % is 12.5, not 12.
    juce::Slider range;
    // With a step of 0.01 the value 12.5 isn't rounded away, so a reading that stopped at the
    // comma would show as 12.
    range.setRange (0.0, 100.0, 0.01);
    range.setTextValueSuffix ("%");
    EXPECT_DOUBLE_EQ (range.getValueFromText ("12,5%"), 12.5);
    EXPECT_DOUBLE_EQ (range.getValueFromText ("12.5%"), 12.5);
}
