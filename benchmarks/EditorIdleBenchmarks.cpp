#include "benchmarks/BenchmarkSupport.h"
#include "editor/VortisaneAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <sys/resource.h>

namespace juce
{
// JUCE's own message pump step (juce_linux_Messaging.cpp); with false it blocks until something
// arrives, as the standalone program's dispatch loop does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// The editor open and idle on the display, no audio running: the cost of its timer, the status line
// and the per-tick monitor repaint. Needs an X display (run under xvfb-run).
namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Without a window manager JUCE asks for atoms that do not exist; Xlib's default error handler would
// end the process, so the errors are ignored as JUCE's applications do.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

juce::Component* findById (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            return child;

    return nullptr;
}

// Arguments: visual quality item id (2 HIGH, 4 LOW) and 1 for the standalone program on its Quarn
// surface, 0 for the plug-in on its Studio surface.
void BM_EditorIdleOnDisplay (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    ignoreXErrors();
    const auto standalone = state.range (1) == 1;
    auto processor = vortisane::benchmarks::makeProcessor (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                      : juce::AudioProcessor::wrapperType_VST3);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->setTopLeftPosition (40, 30);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    if (auto* visual = dynamic_cast<juce::ComboBox*> (findById (*editor, "visualQualityMode")))
        visual->setSelectedId (static_cast<int> (state.range (0)), juce::sendNotificationSync);

    // Let the window map, paint fully and settle at the chosen rate before measuring.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

    for (auto _ : state)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        // runDispatchLoopUntil would poll every millisecond and measure itself; this waits for events
        // as an application's loop does. The editor's timer wakes it at least 24 times a second.
        while (juce::Time::getMillisecondCounterHiRes() - wallBefore < 10000.0)
            juce::dispatchNextMessageOnSystemQueue (false);
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        const auto cpuSeconds = processCpuSeconds() - cpuBefore;
        state.SetIterationTime (wallSeconds);
        state.counters["cpuPercentOfOneCore"] = 100.0 * cpuSeconds / wallSeconds;
    }

    editor->removeFromDesktop();
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace

BENCHMARK (BM_EditorIdleOnDisplay)
        ->Args ({ 2, 0 })
        ->Args ({ 4, 0 })
        ->Args ({ 2, 1 })
        ->Args ({ 4, 1 })
        ->Iterations (1)
        ->UseManualTime()
        ->Unit (benchmark::kSecond);

#include "editor/layout/PanelGeometry.h"
#include "editor/paint/EditorPainter.h"

namespace
{
// One paint of the editor into an image, as the per-tick monitor repaint (argument 1) or a full paint
// (argument 0), at the opening size: what each tick costs the message thread apart from the display.
void BM_EditorPaintIntoImage (benchmark::State& state)
{
    const auto monitorOnly = state.range (0) == 1;
    ActivityMonitorState monitor;
    juce::Random random (3);

    for (int i = 0; i < vortisane::ScopeVisualInputs::numValues; ++i)
        monitor.scopeInputs[i] = random.nextFloat();

    monitor.meterEase = { 0.4f, 0.6f, 0.5f, 1.0f };
    monitor.activityHistory.fill (0.5f);

    EditorPaintInput input;
    input.width = 1180;
    input.height = 720;
    input.monitor = &monitor;
    MonitorBackdrop backdrop;
    input.backdrop = &backdrop;
    juce::Image image (juce::Image::ARGB, 1180, 720, true);
    const auto bounds = computePanelGeometry (1180, 720, false).monitorBounds;

    for (auto _ : state)
    {
        juce::Graphics g (image);

        if (monitorOnly)
            g.reduceClipRegion (bounds);

        benchmark::DoNotOptimize (editor_paint::paint (g, input));
        monitor.meterEase.phase += 0.01f;
    }
}
} // namespace

BENCHMARK (BM_EditorPaintIntoImage)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);
