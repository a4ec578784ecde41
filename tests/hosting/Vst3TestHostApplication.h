#pragma once

#include "tests/hosting/Vst3TestInterface.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <cstring>

namespace vortisane::testing
{
// The host application a test hands to the plug-in's component and controller: it names itself and
// creates no objects for the plug-in.
struct Vst3TestHostApplication final : public Vst3TestInterface<Steinberg::Vst::IHostApplication>
{
    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const char* text = "Test host";
        for (size_t i = 0; i <= std::strlen (text); ++i)
            name[i] = (Steinberg::char16) text[i];
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kResultFalse;
    }
};
} // namespace vortisane::testing
