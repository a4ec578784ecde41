#pragma once

#include <pluginterfaces/base/funknown.h>

namespace vortisane::testing
{
// A host-side object of a test that implements one VST3 interface: it answers only for that
// interface, and its lifetime is the test's, so reference counts are not kept.
template <typename Interface>
struct Vst3TestInterface : public Interface
{
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid) || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
} // namespace vortisane::testing
