#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The one description of every parameter: id, host name, kind, range, default, unit label, choice
// texts, lock group and whether variants may change it. The index enum, parameterIdTable, the host
// order, the layout (Parameters.cpp), the engine's defaults (EngineParameters.h) and the lock groups
// (LockWord.h) are all derived from it. Nothing here depends on JUCE, so the engine can include it.

// What a parameter is to the host and how its raw value reaches the engine.
enum class ParameterKind
{
    continuous, // plain value in its own unit, passed on as it is
    percent,    // 0..100 %, handed to the engine as a fraction 0..1
    integer,    // whole steps, rounded for the engine
    choice,     // index into a list of texts, rounded for the engine
    toggle      // on at 0.5 and above
};

// The lock groups of the lock word, in group-bit order.
enum class LockGroupId
{
    none = -1,
    pitch = 0,
    rhythm = 1,
    space = 2
};

inline constexpr int numLockGroups = 3;

struct ChoiceList
{
    const char* const* items = nullptr;
    int count = 0;
};

struct ParameterRange
{
    float minimum, maximum, interval, skew;
};

struct ParameterDescriptor
{
    const char* id;
    const char* name;
    ParameterKind kind;
    ParameterRange range; // for integers, choices and toggles: whole steps from minimum to maximum
    float defaultValue;   // plain value (percent, choice index, 0/1 for a toggle)
    const char* label;
    ChoiceList choices;
    LockGroupId lockGroup;
    bool creative; // variants and Quarn may change it
};

namespace ParameterTexts
{
inline constexpr const char* divisions[] { "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" };
inline constexpr const char* delaySync[] { "Milliseconds", "1/64",        "1/32",        "1/16",         "1/8",
                                           "1/4",          "1/2",         "1/64 dotted", "1/32 dotted",  "1/16 dotted",
                                           "1/8 dotted",   "1/4 dotted",  "1/2 dotted",  "1/64 triplet", "1/32 triplet",
                                           "1/16 triplet", "1/8 triplet", "1/4 triplet", "1/2 triplet" };
inline constexpr const char* autoLevel[] { "Off", "Light", "Strong" };
inline constexpr const char* audioQuality[] { "Eco", "HQ" };
} // namespace ParameterTexts

// clang-format off
// The processor's table order. The first 24 rows are the lockable parameters (lock bits 0..23).
//   id, host name, kind, minimum, maximum, interval, skew, default, label, choices, lock group, creative
#define VORTISANE_PARAMETER_ROWS(ROW) \
    ROW (input,            "Input",                 continuous, -18.0f,   18.0f, 0.0f,  1.0f,      0.0f, "",   none,         none,   false) \
    ROW (drive,            "Drive",                 percent,      0.0f,  100.0f, 0.1f,  1.0f,      8.0f, "%",  none,         none,   true)  \
    ROW (crush,            "Crush",                 percent,      0.0f,  100.0f, 0.1f,  1.0f,      4.0f, "%",  none,         none,   true)  \
    ROW (reduce,           "Decimate",              integer,      1.0f,   32.0f, 1.0f,  1.0f,      1.0f, "",   none,         none,   true)  \
    ROW (ring,             "Ring mix",              percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         pitch,  true)  \
    ROW (ringFreq,         "Ring frequency",        continuous,  20.0f, 4000.0f, 0.01f, 0.28f,   220.0f, "",   none,         pitch,  true)  \
    ROW (resonance,        "Resonator mix",         percent,      0.0f,  100.0f, 0.1f,  1.0f,      8.0f, "%",  none,         pitch,  true)  \
    ROW (resFreq,          "Resonator frequency",   continuous,  30.0f, 4000.0f, 0.01f, 0.28f,   440.0f, "",   none,         pitch,  true)  \
    ROW (resDecay,         "Resonator decay",       percent,      0.0f,  100.0f, 0.1f,  1.0f,     35.0f, "%",  none,         pitch,  true)  \
    ROW (glitch,           "Fracture",              percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         rhythm, true)  \
    ROW (division,         "Fracture division",     choice,       0.0f,    5.0f, 1.0f,  1.0f,      2.0f, "",   divisions,    rhythm, true)  \
    ROW (reverse,          "Reverse chance",        percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         rhythm, true)  \
    ROW (delay,            "Delay mix",             percent,      0.0f,  100.0f, 0.1f,  1.0f,     12.0f, "%",  none,         space,  true)  \
    ROW (delayTime,        "Delay time",            continuous,   5.0f,  900.0f, 0.1f,  0.35f,   180.0f, "ms", none,         space,  true)  \
    ROW (feedback,         "Feedback",              percent,      0.0f,  100.0f, 0.1f,  1.0f,     22.0f, "%",  none,         space,  true)  \
    ROW (tone,             "Tone",                  continuous, 250.0f, 20000.0f, 1.0f, 0.3f,  14500.0f, "Hz", none,         none,   true)  \
    ROW (spectralWave,     "Spectral wave",         percent,      0.0f,  100.0f, 0.1f,  1.0f,      8.0f, "%",  none,         rhythm, true)  \
    ROW (spectralRate,     "Spectral rate",         continuous,   0.03f,  12.0f, 0.01f, 0.32f,     0.4f, "Hz", none,         rhythm, true)  \
    ROW (dimension,        "Stereo dimension",      percent,      0.0f,  100.0f, 0.1f,  1.0f,     18.0f, "%",  none,         space,  true)  \
    ROW (fold,             "Wave fold",             percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         none,   true)  \
    ROW (spark,            "Spark exciter",         percent,      0.0f,  100.0f, 0.1f,  1.0f,      5.0f, "%",  none,         none,   true)  \
    ROW (chaos,            "Instability",           percent,      0.0f,  100.0f, 0.1f,  1.0f,      5.0f, "%",  none,         rhythm, true)  \
    ROW (mix,              "Total Effect",          percent,      0.0f,  100.0f, 0.1f,  1.0f,    100.0f, "%",  none,         none,   false) \
    ROW (output,           "Output",                continuous, -18.0f,    6.0f, 0.0f,  1.0f,      0.0f, "",   none,         none,   false) \
    ROW (matchSourceLevel, "Match Source Loudness", toggle,       0.0f,    1.0f, 1.0f,  1.0f,      1.0f, "",   none,         none,   false) \
    ROW (resultLevel,      "Result Level",          continuous, -24.0f,   12.0f, 0.1f,  1.0f,      0.0f, "",   none,         none,   false) \
    ROW (autoLevel,        "Auto Level",            choice,       0.0f,    2.0f, 1.0f,  1.0f,      0.0f, "",   autoLevel,    none,   false) \
    ROW (audioQuality,     "Audio Quality",         choice,       0.0f,    1.0f, 1.0f,  1.0f,      1.0f, "",   audioQuality, none,   false) \
    ROW (macroDamage,      "Damage Macro",          percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         none,   false) \
    ROW (macroFracture,    "Fracture Macro",        percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         none,   false) \
    ROW (macroSpace,       "Space Macro",           percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         none,   false) \
    ROW (macroMotion,      "Motion Macro",          percent,      0.0f,  100.0f, 0.1f,  1.0f,      0.0f, "%",  none,         none,   false) \
    ROW (delaySync,        "Delay sync",            choice,       0.0f,   18.0f, 1.0f,  1.0f,      0.0f, "",   delaySync,    none,   false) \
    ROW (standaloneTempo,  "Standalone tempo",      continuous,  30.0f,  300.0f, 0.1f,  1.0f,    120.0f, "",   none,         none,   false)
// clang-format on

// Index of every id in parameterIdTable, for code that reads the raw parameter values.
namespace ParameterIndex
{
enum : int
{
#define VORTISANE_PARAMETER_INDEX(id, ...) id,
    VORTISANE_PARAMETER_ROWS (VORTISANE_PARAMETER_INDEX)
#undef VORTISANE_PARAMETER_INDEX
    count
};
} // namespace ParameterIndex

inline constexpr int numParameters = ParameterIndex::count;
inline constexpr int numLockableParameters = 24;

namespace ParameterTableDetail
{
template <std::size_t n>
constexpr ChoiceList choicesOf (const char* const (&items)[n]) noexcept
{
    return { items, static_cast<int> (n) };
}

namespace Choices
{
inline constexpr ChoiceList none {};
inline constexpr ChoiceList divisions = choicesOf (ParameterTexts::divisions);
inline constexpr ChoiceList delaySync = choicesOf (ParameterTexts::delaySync);
inline constexpr ChoiceList autoLevel = choicesOf (ParameterTexts::autoLevel);
inline constexpr ChoiceList audioQuality = choicesOf (ParameterTexts::audioQuality);
} // namespace Choices
} // namespace ParameterTableDetail

inline constexpr std::array<ParameterDescriptor, numParameters> parameterTable { {
#define VORTISANE_PARAMETER_DESCRIPTOR(id, name, kind, minimum, maximum, interval, skew, defaultValue, label, choices, group, creative)    \
    { #id,                                                                                                                                 \
      name,                                                                                                                                \
      ParameterKind::kind,                                                                                                                 \
      { minimum, maximum, interval, skew },                                                                                                \
      defaultValue,                                                                                                                        \
      label,                                                                                                                               \
      ParameterTableDetail::Choices::choices,                                                                                              \
      LockGroupId::group,                                                                                                                  \
      creative },
        VORTISANE_PARAMETER_ROWS (VORTISANE_PARAMETER_DESCRIPTOR)
#undef VORTISANE_PARAMETER_DESCRIPTOR
} };

// The ids alone, in table order.
inline constexpr std::array<const char*, numParameters> parameterIdTable = []
{
    std::array<const char*, numParameters> ids {};

    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = parameterTable[i].id;

    return ids;
}();

// The order in which the host lists the parameters (and in which the layout is built): the table
// order for the lockable parameters, then the levels, the macros and the tempo controls.
inline constexpr std::array<int, numParameters> parameterHostOrder = []
{
    namespace P = ParameterIndex;
    std::array<int, numParameters> order {};

    for (int i = 0; i < numLockableParameters; ++i)
        order[(std::size_t) i] = i;

    constexpr int rest[] { P::autoLevel,   P::audioQuality,     P::macroDamage, P::macroFracture, P::macroSpace,
                           P::macroMotion, P::matchSourceLevel, P::resultLevel, P::delaySync,     P::standaloneTempo };

    for (std::size_t i = 0; i < std::size (rest); ++i)
        order[(std::size_t) numLockableParameters + i] = rest[i];

    return order;
}();

//==============================================================================
// Defaults in the engine's units.
constexpr float defaultPlainValue (int index) noexcept
{
    return parameterTable[(std::size_t) index].defaultValue;
}

// Divided rather than multiplied by 0.01, so that a default is exactly the float nearest to it.
constexpr float defaultEngineFraction (int index) noexcept
{
    return defaultPlainValue (index) / 100.0f;
}

constexpr int32_t defaultEngineSteps (int index) noexcept
{
    return static_cast<int32_t> (defaultPlainValue (index));
}

constexpr bool defaultEngineToggle (int index) noexcept
{
    return defaultPlainValue (index) >= 0.5f;
}

//==============================================================================
namespace ParameterTableDetail
{
constexpr bool sameText (const char* a, const char* b) noexcept
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }

    return *a == *b;
}

constexpr bool rowsAreConsistent() noexcept
{
    for (std::size_t i = 0; i < parameterTable.size(); ++i)
    {
        const auto& row = parameterTable[i];

        if (row.range.minimum >= row.range.maximum || row.defaultValue < row.range.minimum || row.defaultValue > row.range.maximum)
            return false;

        if ((row.kind == ParameterKind::choice) != (row.choices.count > 0))
            return false;

        if (row.kind == ParameterKind::choice && (row.range.minimum != 0.0f || row.range.maximum != (float) (row.choices.count - 1)))
            return false;

        if (row.kind == ParameterKind::percent && (row.range.minimum != 0.0f || row.range.maximum != 100.0f))
            return false;

        // Only lockable parameters can belong to a lock group.
        if (row.lockGroup != LockGroupId::none && (int) i >= numLockableParameters)
            return false;

        for (std::size_t j = 0; j < i; ++j)
            if (sameText (row.id, parameterTable[j].id) || sameText (row.name, parameterTable[j].name))
                return false;
    }

    return true;
}

constexpr bool hostOrderIsAPermutation() noexcept
{
    std::array<bool, numParameters> seen {};

    for (const auto index : parameterHostOrder)
    {
        if (index < 0 || index >= numParameters || seen[(std::size_t) index])
            return false;

        seen[(std::size_t) index] = true;
    }

    return true;
}
} // namespace ParameterTableDetail

static_assert (numParameters == 34, "the host sees 34 parameters plus the bypass");
static_assert (ParameterTableDetail::rowsAreConsistent(), "a parameter row is out of range or repeats an id or name");
static_assert (ParameterTableDetail::hostOrderIsAPermutation(), "the host order must list every parameter once");
static_assert (ParameterTableDetail::sameText (parameterIdTable[ParameterIndex::delaySync], "delaySync")
                       && ParameterTableDetail::sameText (parameterIdTable[ParameterIndex::standaloneTempo], "standaloneTempo"),
               "the index enum and the id table come from the same rows");
