// The built plug-in's edit controller as a host drives it through the VST3 interfaces alone, with a
// component handler of the test's own: what the controller calls back into the host, and when.

#include "tests/hosting/Vst3BuiltModule.h"
#include "tests/hosting/Vst3TestHostApplication.h"
#include "tests/hosting/Vst3TestInterface.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

// Records every restart the controller asks for, and those asked for from inside one of the host's own
// calls into the controller. Such a host holds a lock of its own around the call that its
// restartComponent takes again: a restart from inside the call (on the calling thread) would hang it
// for good, and one from another thread waits for the call to end, as it does here.
struct RecordingHandler final : public vortisane::testing::Vst3TestInterface<Vst::IComponentHandler>
{
    std::mutex hostLock;
    std::atomic<std::thread::id> hostCallThread {};
    std::atomic<int> restarts { 0 }, restartsInsideHostCall { 0 };

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32) override
    {
        if (hostCallThread.load() == std::this_thread::get_id())
        {
            ++restartsInsideHostCall;
            ++restarts;
            return kResultOk;
        }

        const std::scoped_lock waitForTheHostCall (hostLock);
        ++restarts;
        return kResultOk;
    }

    // Calls into the controller as such a host does: under its lock.
    template <typename Call>
    void hostCall (Call&& call)
    {
        const std::scoped_lock sl (hostLock);
        hostCallThread = std::this_thread::get_id();
        call();
        hostCallThread = std::thread::id {};
    }
};

struct MemoryStream final : public vortisane::testing::Vst3TestInterface<IBStream>
{
    std::vector<char> bytes;
    int64 position = 0;

    tresult PLUGIN_API read (void* buffer, int32 count, int32* done) override
    {
        const auto n = (int32) juce::jlimit<int64> (0, (int64) bytes.size() - position, count);
        std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 count, int32* done) override
    {
        if ((int64) bytes.size() < position + count)
            bytes.resize ((size_t) (position + count));
        std::memcpy (bytes.data() + position, buffer, (size_t) count);
        position += count;
        if (done != nullptr)
            *done = count;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == IBStream::kIBSeekSet ? 0 : (mode == IBStream::kIBSeekCur ? position : (int64) bytes.size());
        position = juce::jlimit<int64> (0, (int64) bytes.size(), base + pos);
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }
};

// The built module opened as a host opens it, with one component and its edit controller.
class RawPlugin
{
public:
    RawPlugin() { ready = module.createComponentAndController (&host, component, controller); }

    ~RawPlugin()
    {
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    bool isReady() const noexcept { return ready; }

    vortisane::testing::Vst3TestHostApplication host;
    vortisane::testing::Vst3BuiltModule module;
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;

private:
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (RawPlugin)
};
} // namespace

// A host restoring the controller from the component's state may hold a lock of its own around the
// call that its restartComponent takes again (Ardour does when it loads a preset it saved for the
// plug-in): a restart asked for from inside the call hung such a host for good. The restart is still
// asked for, after the call.
TEST (Vst3ControllerState, RestoringTheControllerAsksTheHostToRereadOnlyAfterTheCall)
{
    RawPlugin plugin;
    ASSERT_TRUE (plugin.isReady()) << dlerror();

    RecordingHandler handler;
    ASSERT_EQ (plugin.controller->setComponentHandler (&handler), kResultOk);

    MemoryStream state;
    ASSERT_EQ (plugin.component->getState (&state), kResultOk);
    ASSERT_FALSE (state.bytes.empty());
    state.seek (0, IBStream::kIBSeekSet, nullptr);

    const auto restartsBefore = handler.restarts.load();
    // JUCE's controller answers kNotImplemented after taking the values; what matters here is when
    // it calls back.
    handler.hostCall ([&] { plugin.controller->setComponentState (&state); });

    EXPECT_EQ (handler.restartsInsideHostCall.load(), 0);

    // The plug-in's own message thread asks for it once the call has returned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (handler.restarts.load() == restartsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_GT (handler.restarts.load(), restartsBefore);
}
