#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

// The vocabulary every part of Vortisane uses to talk about the sound: the 34 parameter ids, the
// processor's table order, the lockable subset and the 64-bit lock word.

inline constexpr int numParameters = 34;
inline constexpr int numLockableParameters = 24;

// The processor's table order. The host order (createParameterLayout) agrees for the first 24
// entries only, so code that walks every parameter uses this table, never an index from the host.
inline constexpr std::array<const char*, numParameters> parameterIdTable {
    "input",       "drive",         "crush",        "reduce",           "ring",        "ringFreq",       "resonance",
    "resFreq",     "resDecay",      "glitch",       "division",         "reverse",     "delay",          "delayTime",
    "feedback",    "tone",          "spectralWave", "spectralRate",     "dimension",   "fold",           "spark",
    "chaos",       "mix",           "output",       "matchSourceLevel", "resultLevel", "autoLevel",      "audioQuality",
    "macroDamage", "macroFracture", "macroSpace",   "macroMotion",      "delaySync",   "standaloneTempo"
};

// Index of every id in parameterIdTable, for code that reads rawParameterValues.
namespace ParameterIndex
{
enum : int
{
    input,
    drive,
    crush,
    reduce,
    ring,
    ringFreq,
    resonance,
    resFreq,
    resDecay,
    glitch,
    division,
    reverse,
    delay,
    delayTime,
    feedback,
    tone,
    spectralWave,
    spectralRate,
    dimension,
    fold,
    spark,
    chaos,
    mix,
    output,
    matchSourceLevel,
    resultLevel,
    autoLevel,
    audioQuality,
    macroDamage,
    macroFracture,
    macroSpace,
    macroMotion,
    delaySync,
    standaloneTempo
};
} // namespace ParameterIndex

// The first 24 entries of the table: the only parameters that can be locked.
const juce::StringArray& lockableParameterIds();

// Returns the table index of an id, or -1. Matching is exact and case-sensitive.
int parameterTableIndex (const juce::String& parameterId);

// Returns the lockable index (0..23) of an id, or -1.
int lockableParameterIndex (const juce::String& parameterId);

// The lock word. Bits 0..23 lock parameters individually, 24..26 lock a whole group, 27..28 hold
// the mutation focus; 29..63 carry nothing but are kept with the rest of the word.
using MacroLockMask = uint64_t;

inline constexpr int firstLockGroupBit = 24;
inline constexpr int mutationFocusShift = 27;
inline constexpr uint64_t lockableBitsMask = 0xFFFFFFull;

struct LockGroup
{
    const char* name;
    uint64_t mask;
};

inline constexpr std::array<LockGroup, 3> lockGroups { {
        { "Pitch Controls", 0x1F0ull },
        { "Rhythmic Controls", 0x230E00ull },
        { "Space", 0x47000ull },
} };

// The names of the three lock groups, in group-bit order (the workflow panel lists them).
const juce::StringArray& lockGroupNames();

// The four mutation focus settings, by focus value 0..3.
const juce::StringArray& mutationFocusNames();

// The effective 24-bit lock set: individual locks, whole groups and everything outside a focused group.
uint64_t expandLockMask (uint64_t lockWord);

// The lockable ids whose bit is set in mask (bits 0..23), in table order.
juce::StringArray parameterIdsFromMask (uint64_t mask);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Adds the "PARAM" nodes that trees saved before the tempo features lack ("delaySync" = 0 and
// "standaloneTempo" = 120), appended at the end. Existing nodes are left alone.
void ensureExtraParameterNodes (juce::ValueTree& tree);

// Reads one parameter's value out of a parameter-state tree, snapped and normalised to 0..1.
// Without a node the parameter's own current value is used.
float readParameterNodeNormalised (const juce::ValueTree& tree, const juce::RangedAudioParameter& parameter);

// Writes a normalised value into a parameter-state tree (snapped to a legal value). Does nothing
// when the tree has no node for the parameter.
void writeParameterNodeNormalised (juce::ValueTree& tree, const juce::RangedAudioParameter& parameter, float normalised);
