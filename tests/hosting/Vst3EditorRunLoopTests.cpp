// The built plug-in's windows on Linux, as a host shows them through the VST3 interfaces alone: the
// host's frame hands every view one run loop, through which the plug-in's descriptors (its X
// connection, its message queue) are served while any of its views is open.

#include "tests/hosting/Vst3BuiltModule.h"
#include "tests/hosting/Vst3TestHostApplication.h"
#include "tests/hosting/Vst3TestInterface.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
using namespace Steinberg;

// The one run loop of the host, handed to every view as JUCE's own host and others do. It records
// which handler the plug-in has registered for which descriptor.
struct SharedRunLoop final : public vortisane::testing::Vst3TestInterface<Linux::IRunLoop>
{
    std::map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>> handlers;
    std::vector<Linux::ITimerHandler*> timers;

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        handlers[fd].push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto& [fd, registered] : handlers)
            registered.erase (std::remove (registered.begin(), registered.end(), handler), registered.end());

        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultTrue;
    }

    // The descriptors that some handler of the plug-in's is registered for.
    std::set<Linux::FileDescriptor> servedDescriptors() const
    {
        std::set<Linux::FileDescriptor> served;

        for (const auto& [fd, registered] : handlers)
            if (! registered.empty())
                served.insert (fd);

        return served;
    }
};

// One host window frame around a view: it answers for the frame and for the shared run loop, and
// gives a view the size it asks for, as hosts do.
struct Frame final : public IPlugFrame
{
    explicit Frame (SharedRunLoop& loopToShare) : loop (loopToShare) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *object = static_cast<Linux::IRunLoop*> (&loop);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;

        view->onSize (newSize);
        return kResultTrue;
    }

    SharedRunLoop& loop;
};

// One instance of the plug-in: its component and edit controller, connected as a host connects them.
struct Instance
{
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
};

// The built module opened once, as a host opens it, with two instances of the plug-in.
class TwoInstances
{
public:
    TwoInstances()
    {
        if (! module.isOpen())
            return;

        for (auto& instance : instances)
            if (! create (instance))
                return;

        ready = true;
    }

    ~TwoInstances()
    {
        for (auto& instance : instances)
        {
            if (instance.componentPoint != nullptr && instance.controllerPoint != nullptr)
            {
                instance.componentPoint->disconnect (instance.controllerPoint);
                instance.controllerPoint->disconnect (instance.componentPoint);
            }

            if (instance.componentPoint != nullptr)
                instance.componentPoint->release();

            if (instance.controllerPoint != nullptr)
                instance.controllerPoint->release();

            if (instance.controller != nullptr)
            {
                instance.controller->terminate();
                instance.controller->release();
            }

            if (instance.component != nullptr)
            {
                instance.component->terminate();
                instance.component->release();
            }
        }

    }

    bool isReady() const noexcept { return ready; }

    std::array<Instance, 2> instances;

private:
    bool create (Instance& instance)
    {
        if (! module.createComponentAndController (&host, instance.component, instance.controller))
            return false;

        if (instance.component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&instance.componentPoint)) != kResultOk
            || instance.controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&instance.controllerPoint)) != kResultOk)
            return false;

        instance.componentPoint->connect (instance.controllerPoint);
        instance.controllerPoint->connect (instance.componentPoint);
        return true;
    }

    vortisane::testing::Vst3TestHostApplication host;
    vortisane::testing::Vst3BuiltModule module;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (TwoInstances)
};

// Without a window manager (Xvfb) JUCE asks for window-manager atoms that do not exist. A host
// application built on JUCE has JUCE's own X error handler, which ignores such errors; a test process
// has Xlib's default one, which ends the process, so the same ignoring handler is installed here.
void ignoreMissingWindowManagerErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        auto setHandler = library != nullptr ? reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")) : nullptr;

        if (setHandler == nullptr)
            return false;

        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();

    juce::ignoreUnused (installed);
}

// A host window on the display with a frame around the plug-in view it shows.
class HostWindow
{
public:
    HostWindow (Vst::IEditController& controller, SharedRunLoop& loop, int x) : frame (loop)
    {
        ignoreMissingWindowManagerErrors();
        window.setBounds (x, 30, 1180, 720);
        window.addToDesktop (0);
        window.setVisible (true);
        view = controller.createView (Vst::ViewType::kEditor);
    }

    ~HostWindow()
    {
        close();

        if (view != nullptr)
            view->release();
    }

    bool open()
    {
        auto* peer = window.getPeer();

        if (view == nullptr || peer == nullptr || view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
            || view->setFrame (&frame) != kResultOk)
            return false;

        const auto parent = reinterpret_cast<void*> (reinterpret_cast<std::uintptr_t> (peer->getNativeHandle()));
        isOpen = view->attached (parent, kPlatformTypeX11EmbedWindowID) == kResultTrue;
        return isOpen;
    }

    void close()
    {
        if (! isOpen)
            return;

        view->removed();
        view->setFrame (nullptr);
        isOpen = false;
    }

private:
    juce::Component window;
    Frame frame;
    IPlugView* view = nullptr;
    bool isOpen = false;
};
} // namespace

// JUCE's own plug-in host hands every plug-in window the same run loop. Closing one of two windows
// of the plug-in took the plug-in's descriptors off that run loop, so the window still open stopped
// repainting and answering the mouse and keys; reopening one brought them back. Whichever window
// closes first, the other keeps them served; once both are closed nothing of the plug-in's is left
// on the host's run loop.
TEST (Vst3EditorRunLoop, AWindowStillOpenKeepsItsDescriptorsServedWhenAnotherCloses)
{
    for (const auto firstToClose : { 0, 1 })
    {
        SCOPED_TRACE (firstToClose == 0 ? "the first window opened closes first" : "the last window opened closes first");

        TwoInstances plugins;
        ASSERT_TRUE (plugins.isReady()) << dlerror();

        SharedRunLoop loop;
        std::array<std::unique_ptr<HostWindow>, 2> windows;

        for (size_t i = 0; i < windows.size(); ++i)
        {
            windows[i] = std::make_unique<HostWindow> (*plugins.instances[i].controller, loop, 40 + 300 * (int) i);
            ASSERT_TRUE (windows[i]->open());
        }

        const auto servedWhileBothAreOpen = loop.servedDescriptors();
        ASSERT_FALSE (servedWhileBothAreOpen.empty());

        windows[(size_t) firstToClose]->close();
        EXPECT_EQ (loop.servedDescriptors(), servedWhileBothAreOpen);

        windows[(size_t) (1 - firstToClose)]->close();
        EXPECT_TRUE (loop.servedDescriptors().empty());
    }
}
