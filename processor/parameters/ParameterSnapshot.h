#pragma once

#include "processor/parameters/EngineParameters.h"
#include "processor/parameters/ParameterTable.h"

#include <array>
#include <atomic>
#include <cstdint>

// Turns the raw parameter values (the host's, in table order) into one block's EngineParameters:
// units converted, the four macros applied to their unlocked targets, the synced echo silenced
// without a usable tempo. Called on the audio thread: no lock, no allocation.
using RawParameterValues = std::array<std::atomic<float>*, numParameters>;

// A raw value that is not a finite number (a host state can carry "nan") is read as the parameter's
// default, so the engine never sees it.
float finiteRawValue (const RawParameterValues& raw, int tableIndex) noexcept;

EngineParameters& fillEngineParameters (EngineParameters& p, const RawParameterValues& raw, uint64_t lockWord, bool tempoIsValid) noexcept;
