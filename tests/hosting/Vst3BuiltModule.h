#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <dlfcn.h>

#include <cstring>

namespace vortisane::testing
{
// The built plug-in's module opened as a host opens it, through the VST3 interfaces alone: loaded,
// entered and asked for its factory; on the way out the factory is released, the module exited and
// unloaded. Objects created through it must be released before it goes.
class Vst3BuiltModule
{
public:
    Vst3BuiltModule();
    ~Vst3BuiltModule();

    bool isOpen() const noexcept { return factory != nullptr; }
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }

    // The first audio effect's component and its edit controller, each initialised with host. False
    // when a step fails; what was created by then is left in the references for the caller to release.
    bool createComponentAndController (Steinberg::FUnknown* host, Steinberg::Vst::IComponent*& component,
                                       Steinberg::Vst::IEditController*& controller) const;

private:
    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE (Vst3BuiltModule)
};

//==================================================================================================

inline Vst3BuiltModule::Vst3BuiltModule()
{
    module = dlopen (VORTISANE_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
        return;

    using Entry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    const auto entry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr || ! entry (module))
        return;

    entered = true;
    factory = getFactory();
}

inline Vst3BuiltModule::~Vst3BuiltModule()
{
    if (factory != nullptr)
        factory->release();

    if (entered)
        if (const auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
            exit();

    if (module != nullptr)
        dlclose (module);
}

inline bool Vst3BuiltModule::createComponentAndController (Steinberg::FUnknown* host, Steinberg::Vst::IComponent*& component,
                                                          Steinberg::Vst::IEditController*& controller) const
{
    for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info;

        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0
            && factory->createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component)) == Steinberg::kResultOk)
            break;
    }

    Steinberg::TUID controllerId;

    return component != nullptr && component->initialize (host) == Steinberg::kResultOk && component->getControllerClassId (controllerId) == Steinberg::kResultOk
           && factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) == Steinberg::kResultOk
           && controller->initialize (host) == Steinberg::kResultOk;
}
} // namespace vortisane::testing
