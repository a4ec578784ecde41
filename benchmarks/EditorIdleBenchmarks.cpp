#include "benchmarks/BenchmarkSupport.h"
#include "editor/VortisaneAudioProcessorEditor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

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

// Ten seconds of a looping tone on disk, written once per process.
juce::File toneFile()
{
    static const juce::File file = []
    {
        const auto f = juce::File::createTempFile ("vortisane-editor-bench.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (f.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 0));

        if (writer == nullptr)
            return juce::File();

        stream.release();
        juce::AudioBuffer<float> block (2, 4800);

        for (int b = 0; b < 100; ++b)
        {
            for (int n = 0; n < block.getNumSamples(); ++n)
            {
                const auto t = static_cast<double> (b * block.getNumSamples() + n) / 48000.0;
                const auto v = static_cast<float> (0.4 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                                   * (0.6 + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 0.5 * t)));
                block.setSample (0, n, v);
                block.setSample (1, n, v);
            }

            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }

        return f;
    }();

    return file;
}

bool loadTone (VortisaneAudioProcessor& processor)
{
    juce::String error;

    if (toneFile() == juce::File() || ! processor.startSourcePreparation (toneFile(), error, false))
        return false;

    for (int i = 0; i < 3000; ++i)
    {
        const auto status = processor.getSourcePreparationStatus();

        if (status.state == (int) SourcePreparationState::done)
            return processor.setSourceRange (0.0, 1.0, true, false, error);

        if (status.state > (int) SourcePreparationState::done)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return false;
}

// Calls the processor as an audio device would: one 512-frame block every 512 / 48000 s.
class RealTimeBlocks : private juce::Thread
{
public:
    explicit RealTimeBlocks (juce::AudioProcessor& p) : juce::Thread ("bench audio"), processor (p) { startThread(); }
    ~RealTimeBlocks() override { stopThread (2000); }

private:
    void run() override
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            next += 512.0 * 1000.0 / 48000.0;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();

            if (wait > 0.0)
                juce::Thread::sleep (static_cast<int> (wait));
        }
    }

    juce::AudioProcessor& processor;
};

enum Scenario
{
    pluginIdle,          // the plug-in on its Studio surface, no audio running
    standaloneIdle,      // the standalone program on its Quarn surface, nothing loaded
    standaloneWithSource,// a source loaded, stopped
    standalonePlaying,   // the source looping
    fullScreenPlaying,   // the source looping, the editor at 1920 x 1080
    pluginHiddenByHost,  // the plug-in's view embedded in a host window that the host then hides
    pluginWithoutEditor, // the plug-in with no editor ever made, for comparison with the one above
    bareWindow,          // an empty opaque window of the editor's size: what JUCE's window alone costs
    bareWindowTicking    // the same window with a 60 Hz timer that repaints a monitor-sized square in
                         // one colour: the least an editor can cost that repaints per tick
};

// Arguments: visual quality item id (1 AUTO, 2 HIGH, 4 LOW) and the scenario above. AUTO is what a
// user gets; it runs as HIGH while the ticks come on time. The counter is
// the process's CPU time (all threads: message thread, JUCE's timer thread, the block thread) over
// ten seconds of wall time.
void BM_EditorIdleOnDisplay (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("needs a display");
        return;
    }

    ignoreXErrors();
    const auto scenario = static_cast<Scenario> (state.range (1));
    const auto standalone = scenario != pluginIdle && scenario != pluginHiddenByHost && scenario != pluginWithoutEditor
                          && scenario != bareWindow && scenario != bareWindowTicking;
    auto processor = vortisane::benchmarks::makeProcessor (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                      : juce::AudioProcessor::wrapperType_VST3);
    processor->prepareToPlay (48000.0, 512);

    const auto withSource = scenario == standaloneWithSource || scenario == standalonePlaying || scenario == fullScreenPlaying;
    const auto playing = scenario == standalonePlaying || scenario == fullScreenPlaying;

    if (withSource && ! loadTone (*processor))
    {
        state.SkipWithError ("the tone did not load");
        return;
    }

    if (scenario == pluginWithoutEditor || scenario == bareWindow || scenario == bareWindowTicking)
    {
        struct Bare : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
        } bare;

        if (scenario != pluginWithoutEditor)
        {
            bare.setOpaque (true);
            bare.setBounds (40, 30, 1180, 720);
            bare.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            bare.setVisible (true);
        }

        // Something has to wake the loop to end the measurement: a timer that does nothing, ten times
        // a second, or for the ticking window one that repaints its square sixty times a second.
        struct Waker : juce::Timer
        {
            juce::Component* ticking = nullptr;

            void timerCallback() override
            {
                if (ticking != nullptr)
                    ticking->repaint (400, 120, 360, 360);
            }
        } waker;
        waker.ticking = scenario == bareWindowTicking ? &bare : nullptr;
        waker.startTimerHz (scenario == bareWindowTicking ? 60 : 10);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

        for (auto _ : state)
        {
            const auto cpuBefore = processCpuSeconds();
            const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
            while (juce::Time::getMillisecondCounterHiRes() - wallBefore < 10000.0)
                juce::dispatchNextMessageOnSystemQueue (false);
            const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
            state.SetIterationTime (wallSeconds);
            state.counters["cpuPercentOfOneCore"] = 100.0 * (processCpuSeconds() - cpuBefore) / wallSeconds;
        }

        return;
    }

    // The host's window: the view lives in a native child window of it, as a VST3 host embeds it.
    juce::Component hostWindow;
    hostWindow.setBounds (40, 30, 1180, 720);

    if (scenario == pluginHiddenByHost)
    {
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->setTopLeftPosition (scenario == fullScreenPlaying ? 0 : 40, scenario == fullScreenPlaying ? 0 : 30);

    if (scenario == fullScreenPlaying)
    {
        editor->setResizeLimits (400, 300, 4000, 3000);
        editor->setSize (1920, 1080);
    }

    if (scenario == pluginHiddenByHost)
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, hostWindow.getPeer()->getNativeHandle());
    }
    else
    {
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    }

    editor->setVisible (true);

    if (auto* visual = dynamic_cast<juce::ComboBox*> (findById (*editor, "visualQualityMode")))
        visual->setSelectedId (static_cast<int> (state.range (0)), juce::sendNotificationSync);

    std::unique_ptr<RealTimeBlocks> audio;

    if (playing)
    {
        processor->play();
        audio = std::make_unique<RealTimeBlocks> (*processor);
    }

    // Let the window map, paint fully and settle at the chosen rate before measuring.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

    if (scenario == pluginHiddenByHost)
    {
        hostWindow.setVisible (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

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

    audio.reset();
    processor->stop();
    editor->removeFromDesktop();
    processor->editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace

BENCHMARK (BM_EditorIdleOnDisplay)
        ->Args ({ 2, pluginIdle })
        ->Args ({ 4, pluginIdle })
        ->Args ({ 1, standaloneIdle })
        ->Args ({ 2, standaloneIdle })
        ->Args ({ 4, standaloneIdle })
        ->Args ({ 1, standaloneWithSource })
        ->Args ({ 2, standaloneWithSource })
        ->Args ({ 1, standalonePlaying })
        ->Args ({ 2, standalonePlaying })
        ->Args ({ 1, fullScreenPlaying })
        ->Args ({ 2, fullScreenPlaying })
        ->Args ({ 2, pluginHiddenByHost })
        ->Args ({ 2, pluginWithoutEditor })
        ->Args ({ 2, bareWindow })
        ->Args ({ 2, bareWindowTicking })
        ->Iterations (1)
        ->UseManualTime()
        ->Unit (benchmark::kSecond);

#include "editor/layout/PanelGeometry.h"
#include "editor/paint/EditorPainter.h"

namespace
{
// One paint of the editor into an image, as a full paint (argument 0 = 0), the per-tick monitor
// repaint with the monitor's inputs at rest (1, an idle editor) or with them moving from tick to tick
// (2, audio playing), at a width of argument 1 (720 or 1080 high): what each tick costs the
// message thread apart from the display.
void BM_EditorPaintIntoImage (benchmark::State& state)
{
    const auto kind = state.range (0);
    const auto width = static_cast<int> (state.range (1));
    const auto height = width > 1180 ? 1080 : 720;
    ActivityMonitorState monitor;
    juce::Random random (3);

    for (int i = 0; i < vortisane::ScopeVisualInputs::numValues; ++i)
        monitor.scopeInputs[i] = random.nextFloat();

    monitor.meterEase = { 0.4f, 0.6f, 0.5f, 1.0f };
    monitor.activityHistory.fill (0.5f);

    EditorPaintInput input;
    input.width = width;
    input.height = height;
    input.monitor = &monitor;
    MonitorBackdrop backdrop;
    input.backdrop = &backdrop;
    juce::Image image (juce::Image::ARGB, width, height, true);
    const auto bounds = computePanelGeometry (width, height, false).monitorBounds;
    int tick = 0;

    for (auto _ : state)
    {
        juce::Graphics g (image);

        if (kind > 0)
            g.reduceClipRegion (bounds);

        benchmark::DoNotOptimize (editor_paint::paint (g, input));
        monitor.meterEase.phase += 0.01f;

        // What the analysis feeds the picture moves (the halo's roughness holds).
        if (kind == 2)
            monitor.scopeInputs[0] = 0.3f + 0.05f * static_cast<float> (++tick % 7);
    }
}
} // namespace

BENCHMARK (BM_EditorPaintIntoImage)->ArgsProduct ({ { 1, 2, 0 }, { 1180, 1920 } })->Unit (benchmark::kMicrosecond);
