/*
 * Holds the built-in program bank as constant data and hands it out read-only. Parameter values
 * sit in one array per program, some programs add short arrays for named variations, and a single
 * table joins the values with texts, an intensity and the variations. A constexpr object can only
 * use what is defined above it, so the order is values, then variations, then the table. Row n of
 * that table is program n, so its position is the number a caller looks it up by. A small helper
 * works out the bank label a program belongs under.
 */
#include "creator/presets/FactoryBank.h"

// Plain values exactly as the sound designers set them. Programs 0-14 list their values in the
// parameter table's order and leave out what they do not touch; programs 15-36 list all thirty,
// with "chaos" right after "reverse".

namespace
{
// Twenty-four entries: the full set of thirty less autoLevel, audioQuality and the four macro
// values. It is the only one of programs 0-14 that states "input". The array length comes from the
// initialiser, so an entry can be added or removed without a count to update here.
constexpr FactoryParameterValue program0Values[] {
    { "input", 0.0f },      { "drive", 8.0f },        { "crush", 4.0f },        { "reduce", 1.0f },      { "ring", 0.0f },
    { "ringFreq", 220.0f }, { "resonance", 8.0f },    { "resFreq", 440.0f },    { "resDecay", 35.0f },   { "glitch", 0.0f },
    { "division", 2.0f },   { "reverse", 0.0f },      { "delay", 12.0f },       { "delayTime", 180.0f }, { "feedback", 22.0f },
    { "tone", 14500.0f },   { "spectralWave", 8.0f }, { "spectralRate", 0.4f }, { "dimension", 10.0f },  { "fold", 0.0f },
    { "spark", 4.0f },      { "chaos", 5.0f },        { "mix", 100.0f },        { "output", 0.0f },
};

// Twenty-three entries, the program 0 set without "input". Positions therefore already differ
// between tables: "drive" is at index 1 in program 0 and at index 0 here. An entry has to be found
// by its name, not by its place.
constexpr FactoryParameterValue program1Values[] {
    { "drive", 32.0f },        { "crush", 18.0f },       { "reduce", 3.0f },     { "ring", 48.0f },     { "ringFreq", 1367.0f },
    { "resonance", 58.0f },    { "resFreq", 731.0f },    { "resDecay", 78.0f },  { "glitch", 18.0f },   { "division", 4.0f },
    { "reverse", 22.0f },      { "delay", 16.0f },       { "delayTime", 37.0f }, { "feedback", 43.0f }, { "tone", 9400.0f },
    { "spectralWave", 45.0f }, { "spectralRate", 2.8f }, { "dimension", 64.0f }, { "fold", 18.0f },     { "spark", 38.0f },
    { "chaos", 21.0f },        { "mix", 82.0f },         { "output", -4.0f },
};

// States the same twenty-three names as program 1. Both use division 4, but glitch goes from 18 to
// 72 and chaos from 21 to 58, so the two differ in amount and not in which parameters they touch.
constexpr FactoryParameterValue program2Values[] {
    { "drive", 21.0f },        { "crush", 37.0f },       { "reduce", 7.0f },     { "ring", 21.0f },     { "ringFreq", 547.0f },
    { "resonance", 25.0f },    { "resFreq", 1180.0f },   { "resDecay", 52.0f },  { "glitch", 72.0f },   { "division", 4.0f },
    { "reverse", 63.0f },      { "delay", 21.0f },       { "delayTime", 91.0f }, { "feedback", 57.0f }, { "tone", 6700.0f },
    { "spectralWave", 68.0f }, { "spectralRate", 5.2f }, { "dimension", 36.0f }, { "fold", 46.0f },     { "spark", 62.0f },
    { "chaos", 58.0f },        { "mix", 100.0f },        { "output", -5.0f },
};

// "reduce" is listed at 1, the lowest value it has in any table here. That is a stated value and
// not the same as leaving the name out, as program 9 does, so dropping the entry would change what
// the table says.
constexpr FactoryParameterValue program3Values[] {
    { "drive", 13.0f },        { "crush", 7.0f },         { "reduce", 1.0f },      { "ring", 8.0f },      { "ringFreq", 91.0f },
    { "resonance", 68.0f },    { "resFreq", 329.6f },     { "resDecay", 91.0f },   { "glitch", 9.0f },    { "division", 2.0f },
    { "reverse", 36.0f },      { "delay", 34.0f },        { "delayTime", 412.0f }, { "feedback", 61.0f }, { "tone", 11200.0f },
    { "spectralWave", 38.0f }, { "spectralRate", 0.22f }, { "dimension", 72.0f },  { "fold", 8.0f },      { "spark", 27.0f },
    { "chaos", 12.0f },        { "mix", 76.0f },          { "output", -6.0f },
};

// Glitch 84 with division 5, the highest division used in this bank, and a delayTime of only 24.
// Output is set to -7 alongside a mix of 100.
constexpr FactoryParameterValue program4Values[] {
    { "drive", 47.0f },        { "crush", 41.0f },       { "reduce", 5.0f },     { "ring", 9.0f },      { "ringFreq", 81.0f },
    { "resonance", 19.0f },    { "resFreq", 2100.0f },   { "resDecay", 31.0f },  { "glitch", 84.0f },   { "division", 5.0f },
    { "reverse", 51.0f },      { "delay", 8.0f },        { "delayTime", 24.0f }, { "feedback", 28.0f }, { "tone", 5200.0f },
    { "spectralWave", 61.0f }, { "spectralRate", 7.4f }, { "dimension", 43.0f }, { "fold", 75.0f },     { "spark", 78.0f },
    { "chaos", 36.0f },        { "mix", 100.0f },        { "output", -7.0f },
};

// Pairs a low spectralRate of 0.12 with a high spectralWave of 72. The two are separate entries,
// so changing the rate leaves the amount as it is.
constexpr FactoryParameterValue program5Values[] {
    { "drive", 37.0f },        { "crush", 25.0f },        { "reduce", 9.0f },      { "ring", 64.0f },     { "ringFreq", 173.0f },
    { "resonance", 31.0f },    { "resFreq", 116.0f },     { "resDecay", 73.0f },   { "glitch", 31.0f },   { "division", 3.0f },
    { "reverse", 71.0f },      { "delay", 49.0f },        { "delayTime", 268.0f }, { "feedback", 72.0f }, { "tone", 3100.0f },
    { "spectralWave", 72.0f }, { "spectralRate", 0.12f }, { "dimension", 82.0f },  { "fold", 29.0f },     { "spark", 54.0f },
    { "chaos", 68.0f },        { "mix", 91.0f },          { "output", -7.0f },
};

// Mix is 69, the lowest among programs 0-14, with output at -9. Resonance 74, delay 58 and
// feedback 79 are all high, so these values are best retuned together and not one by one.
constexpr FactoryParameterValue program6Values[] {
    { "drive", 9.0f },         { "crush", 3.0f },         { "reduce", 1.0f },      { "ring", 12.0f },     { "ringFreq", 2360.0f },
    { "resonance", 74.0f },    { "resFreq", 1568.0f },    { "resDecay", 94.0f },   { "glitch", 14.0f },   { "division", 1.0f },
    { "reverse", 81.0f },      { "delay", 58.0f },        { "delayTime", 529.0f }, { "feedback", 79.0f }, { "tone", 16700.0f },
    { "spectralWave", 55.0f }, { "spectralRate", 0.35f }, { "dimension", 91.0f },  { "fold", 5.0f },      { "spark", 49.0f },
    { "chaos", 18.0f },        { "mix", 69.0f },          { "output", -9.0f },
};

// Carries the highest crush, reduce, glitch, feedback and chaos of all the tables (52, 13, 93, 83
// and 92) and also the lowest output, -10. Raising any of the first five without looking at output
// upsets that pairing.
constexpr FactoryParameterValue program7Values[] {
    { "drive", 58.0f },        { "crush", 52.0f },       { "reduce", 13.0f },     { "ring", 53.0f },     { "ringFreq", 903.0f },
    { "resonance", 63.0f },    { "resFreq", 1288.0f },   { "resDecay", 87.0f },   { "glitch", 93.0f },   { "division", 5.0f },
    { "reverse", 77.0f },      { "delay", 46.0f },       { "delayTime", 119.0f }, { "feedback", 83.0f }, { "tone", 4300.0f },
    { "spectralWave", 83.0f }, { "spectralRate", 4.4f }, { "dimension", 68.0f },  { "fold", 88.0f },     { "spark", 91.0f },
    { "chaos", 92.0f },        { "mix", 100.0f },        { "output", -10.0f },
};

// Eighteen entries, the shortest program list. Besides "input" it leaves out crush, reduce,
// glitch, division and reverse, so this table fixes no value for them. Writing 0 for one of these
// would be a new statement, not a tidier way of saying the same thing.
constexpr FactoryParameterValue program8Values[] {
    { "drive", 22.0f },        { "ring", 33.0f },        { "ringFreq", 1840.0f }, { "resonance", 42.0f }, { "resFreq", 880.0f },
    { "resDecay", 64.0f },     { "delay", 38.0f },       { "delayTime", 57.0f },  { "feedback", 47.0f },  { "tone", 14800.0f },
    { "spectralWave", 29.0f }, { "spectralRate", 0.8f }, { "dimension", 98.0f },  { "fold", 12.0f },      { "spark", 66.0f },
    { "chaos", 28.0f },        { "mix", 86.0f },         { "output", -4.0f },
};

// Nineteen entries. Reduce, ring, ringFreq and division are absent along with "input", while
// glitch is present at 11. The division that goes with that glitch is thus not decided by this
// table.
constexpr FactoryParameterValue program9Values[] {
    { "drive", 18.0f },  { "crush", 12.0f },        { "resonance", 82.0f },    { "resFreq", 196.0f },   { "resDecay", 96.0f },
    { "glitch", 11.0f }, { "reverse", 28.0f },      { "delay", 43.0f },        { "delayTime", 682.0f }, { "feedback", 69.0f },
    { "tone", 7200.0f }, { "spectralWave", 47.0f }, { "spectralRate", 0.18f }, { "dimension", 54.0f },  { "fold", 94.0f },
    { "spark", 72.0f },  { "chaos", 24.0f },        { "mix", 79.0f },          { "output", -7.0f },
};

// Resonance is set to 18, yet resFreq and resDecay are left out, so the pitch and length that go
// with it come from elsewhere than this list. Twenty-one entries remain, among them the highest
// drive, ring, reverse and spark in the bank (63, 72, 86 and 97).
constexpr FactoryParameterValue program10Values[] {
    { "drive", 63.0f },     { "crush", 46.0f },    { "reduce", 9.0f },   { "ring", 72.0f },         { "ringFreq", 2270.0f },
    { "resonance", 18.0f }, { "glitch", 67.0f },   { "division", 5.0f }, { "reverse", 86.0f },      { "delay", 19.0f },
    { "delayTime", 18.0f }, { "feedback", 34.0f }, { "tone", 6100.0f },  { "spectralWave", 77.0f }, { "spectralRate", 8.2f },
    { "dimension", 61.0f }, { "fold", 71.0f },     { "spark", 97.0f },   { "chaos", 73.0f },        { "mix", 100.0f },
    { "output", -9.0f },
};

// Leaves out reduce and division but states glitch at 24, the same pattern as program 9. Its tone
// of 2600 is the lowest in any table here, and its delayTime of 817 is the longest of any program,
// passed only by a variation of program 23.
constexpr FactoryParameterValue program11Values[] {
    { "drive", 15.0f },      { "crush", 5.0f },     { "ring", 17.0f },   { "ringFreq", 67.0f },     { "resonance", 52.0f },
    { "resFreq", 433.0f },   { "resDecay", 72.0f }, { "glitch", 24.0f }, { "reverse", 47.0f },      { "delay", 74.0f },
    { "delayTime", 817.0f }, { "feedback", 76.0f }, { "tone", 2600.0f }, { "spectralWave", 86.0f }, { "spectralRate", 0.07f },
    { "dimension", 87.0f },  { "fold", 21.0f },     { "spark", 35.0f },  { "chaos", 79.0f },        { "mix", 88.0f },
    { "output", -8.0f },
};

// Back to the twenty-three names of program 1. Its feedback of 82 is one below the highest in the
// bank, so the entry has little room to move before this becomes the most extreme setting of all.
constexpr FactoryParameterValue program12Values[] {
    { "drive", 29.0f },        { "crush", 14.0f },       { "reduce", 2.0f },      { "ring", 11.0f },     { "ringFreq", 512.0f },
    { "resonance", 73.0f },    { "resFreq", 704.0f },    { "resDecay", 88.0f },   { "glitch", 37.0f },   { "division", 2.0f },
    { "reverse", 19.0f },      { "delay", 63.0f },       { "delayTime", 347.0f }, { "feedback", 82.0f }, { "tone", 17800.0f },
    { "spectralWave", 63.0f }, { "spectralRate", 1.7f }, { "dimension", 76.0f },  { "fold", 33.0f },     { "spark", 84.0f },
    { "chaos", 43.0f },        { "mix", 93.0f },         { "output", -6.0f },
};

// Also the twenty-three names of program 1, with chaos at 88, second only to program 7. Mix is 96
// and not 100, so the value should not be rounded up to match its neighbours.
constexpr FactoryParameterValue program13Values[] {
    { "drive", 44.0f },        { "crush", 32.0f },       { "reduce", 6.0f },      { "ring", 39.0f },     { "ringFreq", 318.0f },
    { "resonance", 57.0f },    { "resFreq", 1470.0f },   { "resDecay", 68.0f },   { "glitch", 58.0f },   { "division", 3.0f },
    { "reverse", 64.0f },      { "delay", 52.0f },       { "delayTime", 173.0f }, { "feedback", 66.0f }, { "tone", 3800.0f },
    { "spectralWave", 74.0f }, { "spectralRate", 3.3f }, { "dimension", 73.0f },  { "fold", 57.0f },     { "spark", 59.0f },
    { "chaos", 88.0f },        { "mix", 96.0f },         { "output", -8.0f },
};

// The last of the short lists, with twenty-one entries: reduce and division are left out, as in
// program 11. Amounts are small throughout the distortion group, for example drive 7, crush 2 and
// fold 3.
constexpr FactoryParameterValue program14Values[] {
    { "drive", 7.0f },       { "crush", 2.0f },     { "ring", 4.0f },     { "ringFreq", 246.0f },    { "resonance", 36.0f },
    { "resFreq", 523.0f },   { "resDecay", 58.0f }, { "glitch", 4.0f },   { "reverse", 12.0f },      { "delay", 28.0f },
    { "delayTime", 226.0f }, { "feedback", 38.0f }, { "tone", 13200.0f }, { "spectralWave", 21.0f }, { "spectralRate", 0.11f },
    { "dimension", 47.0f },  { "fold", 3.0f },      { "spark", 19.0f },   { "chaos", 8.0f },         { "mix", 72.0f },
    { "output", -3.0f },
};

// First of the thirty-entry lists. The six names added over program 0 are autoLevel, audioQuality
// and the four macros. "chaos" sits at index 12 here but at index 21 in program 0, so code that
// compares a short list with a full one has to match names and not indices.
constexpr FactoryParameterValue program15Values[] {
    { "input", -1.0f },       { "drive", 24.0f },      { "crush", 18.0f },        { "reduce", 4.0f },        { "ring", 8.0f },
    { "ringFreq", 420.0f },   { "resonance", 25.0f },  { "resFreq", 720.0f },     { "resDecay", 35.0f },     { "glitch", 58.0f },
    { "division", 3.0f },     { "reverse", 20.0f },    { "chaos", 18.0f },        { "delay", 12.0f },        { "delayTime", 110.0f },
    { "feedback", 22.0f },    { "tone", 11000.0f },    { "spectralWave", 18.0f }, { "spectralRate", 0.65f }, { "dimension", 20.0f },
    { "fold", 12.0f },        { "spark", 55.0f },      { "mix", 62.0f },          { "output", -2.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Seven entries, each with a value that differs from program15Values: for example reverse goes
// from 20 to 64 and delayTime from 110 to 220, while glitch drops from 58 to 48. Names that do not
// appear here, such as drive, have no value of their own in this variation.
constexpr FactoryParameterValue program15Variation0Values[] {
    { "glitch", 48.0f },       { "reverse", 64.0f }, { "delay", 28.0f }, { "delayTime", 220.0f },
    { "spectralWave", 32.0f }, { "spark", 38.0f },   { "mix", 60.0f },
};

// Read against program15Values, everything here rises except output: drive 24 to 38, glitch 58 to
// 76, chaos 18 to 48 and so on. Output goes the other way, from -2 to -4, so the two changes
// belong together.
constexpr FactoryParameterValue program15Variation1Values[] {
    { "drive", 38.0f }, { "crush", 32.0f }, { "reduce", 6.0f }, { "glitch", 76.0f }, { "division", 4.0f },
    { "chaos", 48.0f }, { "fold", 30.0f },  { "spark", 68.0f }, { "output", -4.0f },
};

// Pairs each short list with the name it is offered under. It has to follow the two value arrays
// and come before the program table, because both the names it uses and the name it defines must
// exist at the point of use.
constexpr FactoryVariation program15Variations[] {
    { "GHOST BREAK", FactoryValueList { program15Variation0Values } },
    { "DRUM MACHINE DYING", FactoryValueList { program15Variation1Values } },
};

// The only table with autoLevel at 2; every other full list has 1. Copying the tail rows from a
// neighbour would silently lose that difference. Input -4 and output -6 go with a glitch of 90 and
// a chaos of 78.
constexpr FactoryParameterValue program16Values[] {
    { "input", -4.0f },       { "drive", 35.0f },      { "crush", 34.0f },        { "reduce", 8.0f },       { "ring", 18.0f },
    { "ringFreq", 1300.0f },  { "resonance", 38.0f },  { "resFreq", 1650.0f },    { "resDecay", 28.0f },    { "glitch", 90.0f },
    { "division", 5.0f },     { "reverse", 42.0f },    { "chaos", 78.0f },        { "delay", 22.0f },       { "delayTime", 70.0f },
    { "feedback", 35.0f },    { "tone", 7500.0f },     { "spectralWave", 45.0f }, { "spectralRate", 4.2f }, { "dimension", 45.0f },
    { "fold", 45.0f },        { "spark", 75.0f },      { "mix", 70.0f },          { "output", -6.0f },      { "autoLevel", 2.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },   { "macroMotion", 0.0f },
};

// The parent list for two variations, which are written as differences from these numbers. When a
// value changes here, compare it with program17Variation0Values and program17Variation1Values,
// since both hold absolute values and will not move along with it.
constexpr FactoryParameterValue program17Values[] {
    { "input", -3.0f },       { "drive", 12.0f },      { "crush", 6.0f },         { "reduce", 1.0f },        { "ring", 12.0f },
    { "ringFreq", 480.0f },   { "resonance", 82.0f },  { "resFreq", 880.0f },     { "resDecay", 88.0f },     { "glitch", 25.0f },
    { "division", 2.0f },     { "reverse", 55.0f },    { "chaos", 28.0f },        { "delay", 42.0f },        { "delayTime", 420.0f },
    { "feedback", 58.0f },    { "tone", 6200.0f },     { "spectralWave", 35.0f }, { "spectralRate", 0.18f }, { "dimension", 48.0f },
    { "fold", 8.0f },         { "spark", 22.0f },      { "mix", 65.0f },          { "output", -5.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Eight entries. Ring frequency is halved from 480 to 240 and resFreq falls from 880 to 660, while
// drive, crush, glitch and fold go up. Output is not listed, although drive rises from 12 to 20.
constexpr FactoryParameterValue program17Variation0Values[] {
    { "drive", 20.0f },  { "crush", 14.0f },   { "ringFreq", 240.0f }, { "resFreq", 660.0f },
    { "glitch", 38.0f }, { "reverse", 42.0f }, { "tone", 5200.0f },    { "fold", 18.0f },
};

// Goes the opposite way from the first variation on two entries: resFreq rises from 880 to 1100
// where the other lowers it, and reverse rises from 55 to 65 where the other cuts it to 42.
// Division moves from 2 to 3 with the higher glitch.
constexpr FactoryParameterValue program17Variation1Values[] {
    { "ring", 20.0f },    { "resFreq", 1100.0f }, { "glitch", 46.0f },     { "division", 3.0f },
    { "reverse", 65.0f }, { "chaos", 38.0f },     { "delayTime", 340.0f }, { "spectralWave", 48.0f },
};

// The order of the entries is the order in which the variations are held, so swapping them changes
// which one sits at position 0 without any change to the value arrays.
constexpr FactoryVariation program17Variations[] {
    { "BROKEN VELLAN", FactoryValueList { program17Variation0Values } },
    { "MORVA ATTIC", FactoryValueList { program17Variation1Values } },
};

// Full list without variations. Division is 1, as in program 6, and the macros are all 0, which
// holds for every full list in this bank: the sound is written into the individual parameters and
// none of it into the macros.
constexpr FactoryParameterValue program18Values[] {
    { "input", -2.0f },       { "drive", 8.0f },       { "crush", 2.0f },         { "reduce", 1.0f },        { "ring", 18.0f },
    { "ringFreq", 1250.0f },  { "resonance", 72.0f },  { "resFreq", 1760.0f },    { "resDecay", 72.0f },     { "glitch", 12.0f },
    { "division", 1.0f },     { "reverse", 15.0f },    { "chaos", 12.0f },        { "delay", 30.0f },        { "delayTime", 280.0f },
    { "feedback", 42.0f },    { "tone", 14000.0f },    { "spectralWave", 38.0f }, { "spectralRate", 0.35f }, { "dimension", 58.0f },
    { "fold", 4.0f },         { "spark", 35.0f },      { "mix", 58.0f },          { "output", -4.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Parent of two variations that pull reverse in different directions from the 72 set here: 58 in
// the first, 80 in the second. Its delay of 52 is likewise lowered to 38 by one and raised to 60
// by the other.
constexpr FactoryParameterValue program19Values[] {
    { "input", -2.0f },       { "drive", 8.0f },       { "crush", 5.0f },         { "reduce", 1.0f },        { "ring", 12.0f },
    { "ringFreq", 180.0f },   { "resonance", 30.0f },  { "resFreq", 340.0f },     { "resDecay", 60.0f },     { "glitch", 35.0f },
    { "division", 2.0f },     { "reverse", 72.0f },    { "chaos", 25.0f },        { "delay", 52.0f },        { "delayTime", 520.0f },
    { "feedback", 60.0f },    { "tone", 4800.0f },     { "spectralWave", 55.0f }, { "spectralRate", 0.24f }, { "dimension", 60.0f },
    { "fold", 6.0f },         { "spark", 10.0f },      { "mix", 68.0f },          { "output", -4.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Glitch nearly doubles, from 35 to 68, and division goes from 2 to 4. Reverse and delay are
// reduced from 72 to 58 and from 52 to 38, and output drops by one, from -4 to -5.
constexpr FactoryParameterValue program19Variation0Values[] {
    { "glitch", 68.0f }, { "division", 4.0f },      { "reverse", 58.0f }, { "chaos", 38.0f },
    { "delay", 38.0f },  { "spectralWave", 62.0f }, { "spark", 28.0f },   { "output", -5.0f },
};

// "chaos" comes last in this list, not straight after "reverse" as in the full lists. That is
// harmless for entries matched by name but means the order within a variation cannot be assumed.
// Against the parent, tone falls from 4800 to 3200 and ringFreq from 180 to 95.
constexpr FactoryParameterValue program19Variation1Values[] {
    { "crush", 20.0f }, { "reduce", 4.0f },      { "ring", 24.0f },   { "ringFreq", 95.0f }, { "reverse", 80.0f },
    { "delay", 60.0f }, { "delayTime", 610.0f }, { "tone", 3200.0f }, { "chaos", 42.0f },
};

// Both entries belong to program 19 only through its table row, which passes this array on.
// Nothing in the array itself names the parent, so the number in the identifier has to be kept in
// step by hand.
constexpr FactoryVariation program19Variations[] {
    { "VOICE SHREDDER", FactoryValueList { program19Variation0Values } },
    { "TRANSMISSION LOST", FactoryValueList { program19Variation1Values } },
};

// Full list without variations. Ring at 46 is the highest value in programs 15-36, and
// spectralWave sits close to it at 48, while reverse is only 10.
constexpr FactoryParameterValue program20Values[] {
    { "input", -2.0f },       { "drive", 22.0f },      { "crush", 16.0f },        { "reduce", 3.0f },       { "ring", 46.0f },
    { "ringFreq", 680.0f },   { "resonance", 40.0f },  { "resFreq", 1020.0f },    { "resDecay", 40.0f },    { "glitch", 22.0f },
    { "division", 3.0f },     { "reverse", 10.0f },    { "chaos", 18.0f },        { "delay", 20.0f },       { "delayTime", 85.0f },
    { "feedback", 30.0f },    { "tone", 9000.0f },     { "spectralWave", 48.0f }, { "spectralRate", 1.8f }, { "dimension", 28.0f },
    { "fold", 20.0f },        { "spark", 30.0f },      { "mix", 72.0f },          { "output", -4.0f },      { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },   { "macroMotion", 0.0f },
};

// Parent of two variations that split its character: one raises glitch from the 20 set here to 48,
// the other halves it to 10. Fold is treated the same way, from 18 to 36 and to 10.
constexpr FactoryParameterValue program21Values[] {
    { "input", -2.0f },       { "drive", 16.0f },      { "crush", 6.0f },         { "reduce", 1.0f },        { "ring", 20.0f },
    { "ringFreq", 510.0f },   { "resonance", 75.0f },  { "resFreq", 1180.0f },    { "resDecay", 70.0f },     { "glitch", 20.0f },
    { "division", 2.0f },     { "reverse", 18.0f },    { "chaos", 15.0f },        { "delay", 28.0f },        { "delayTime", 230.0f },
    { "feedback", 38.0f },    { "tone", 12000.0f },    { "spectralWave", 28.0f }, { "spectralRate", 0.45f }, { "dimension", 55.0f },
    { "fold", 18.0f },        { "spark", 32.0f },      { "mix", 62.0f },          { "output", -4.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Every entry rises against the parent except output, which goes from -4 to -5. Examples are crush
// from 6 to 18 and fold from 18 to 36. Resonance and delay are not touched by this variation.
constexpr FactoryParameterValue program21Variation0Values[] {
    { "crush", 18.0f },   { "reduce", 3.0f }, { "glitch", 48.0f }, { "division", 3.0f },
    { "reverse", 32.0f }, { "chaos", 32.0f }, { "fold", 36.0f },   { "output", -5.0f },
};

// Nine entries that favour the resonant side: resonance 75 to 82, resFreq 1180 to 1480 and
// resDecay 70 to 84, with ring, glitch and fold reduced. Output is left out, unlike in the first
// variation.
constexpr FactoryParameterValue program21Variation1Values[] {
    { "ring", 12.0f },  { "resonance", 82.0f },  { "resFreq", 1480.0f }, { "resDecay", 84.0f }, { "glitch", 10.0f },
    { "delay", 40.0f }, { "delayTime", 360.0f }, { "dimension", 68.0f }, { "fold", 10.0f },
};

// Two variations with different entry counts, eight and nine. Each list brings its own length, so
// variations of one program need not cover the same parameters.
constexpr FactoryVariation program21Variations[] {
    { "GUITAR ERROR", FactoryValueList { program21Variation0Values } },
    { "STRING MACHINE", FactoryValueList { program21Variation1Values } },
};

// Drive 48 and fold 56 are the highest of programs 15-36, and input and output are lowered to -4
// and -6 with them. No variation depends on these numbers, so they can be changed on their own.
constexpr FactoryParameterValue program22Values[] {
    { "input", -4.0f },       { "drive", 48.0f },      { "crush", 22.0f },        { "reduce", 4.0f },       { "ring", 8.0f },
    { "ringFreq", 90.0f },    { "resonance", 32.0f },  { "resFreq", 420.0f },     { "resDecay", 30.0f },    { "glitch", 48.0f },
    { "division", 3.0f },     { "reverse", 22.0f },    { "chaos", 38.0f },        { "delay", 18.0f },       { "delayTime", 140.0f },
    { "feedback", 25.0f },    { "tone", 5200.0f },     { "spectralWave", 18.0f }, { "spectralRate", 0.7f }, { "dimension", 18.0f },
    { "fold", 56.0f },        { "spark", 48.0f },      { "mix", 58.0f },          { "output", -6.0f },      { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },   { "macroMotion", 0.0f },
};

// The only table with division 0, next to a glitch of 8, so the zero is a chosen value and not a
// sign that the entry is unused. Crush and fold are 0 as well, and reduce stays at 1, its lowest
// value in the bank.
constexpr FactoryParameterValue program23Values[] {
    { "input", 0.0f },        { "drive", 4.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 3.0f },
    { "ringFreq", 65.0f },    { "resonance", 20.0f },  { "resFreq", 220.0f },     { "resDecay", 92.0f },     { "glitch", 8.0f },
    { "division", 0.0f },     { "reverse", 45.0f },    { "chaos", 12.0f },        { "delay", 68.0f },        { "delayTime", 690.0f },
    { "feedback", 72.0f },    { "tone", 6500.0f },     { "spectralWave", 60.0f }, { "spectralRate", 0.06f }, { "dimension", 78.0f },
    { "fold", 0.0f },         { "spark", 8.0f },       { "mix", 52.0f },          { "output", -4.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Eleven entries, among them an explicit ring of 0 against 3 in the parent. Removing that line
// because it is zero would lose the change. Its spectralRate of 0.04 is the lowest in the bank,
// and its delayTime of 820 the highest.
constexpr FactoryParameterValue program23Variation0Values[] {
    { "ring", 0.0f },          { "resonance", 14.0f },  { "glitch", 3.0f },    { "reverse", 28.0f },
    { "delay", 74.0f },        { "delayTime", 820.0f }, { "feedback", 68.0f }, { "spectralWave", 48.0f },
    { "spectralRate", 0.04f }, { "dimension", 88.0f },  { "mix", 48.0f },
};

// A list with one entry is still an array, so program 23 goes through the same path as programs
// with two variations and needs no special case in the table.
constexpr FactoryVariation program23Variations[] {
    { "FLOAT", FactoryValueList { program23Variation0Values } },
};

// Parent of one variation that replaces thirteen of its thirty values, the largest share in this
// bank. A retune here is therefore mostly invisible in that variation unless its list is revised
// too.
constexpr FactoryParameterValue program24Values[] {
    { "input", -3.0f },       { "drive", 16.0f },      { "crush", 18.0f },        { "reduce", 5.0f },        { "ring", 15.0f },
    { "ringFreq", 260.0f },   { "resonance", 48.0f },  { "resFreq", 640.0f },     { "resDecay", 70.0f },     { "glitch", 44.0f },
    { "division", 3.0f },     { "reverse", 58.0f },    { "chaos", 52.0f },        { "delay", 55.0f },        { "delayTime", 480.0f },
    { "feedback", 65.0f },    { "tone", 5200.0f },     { "spectralWave", 64.0f }, { "spectralRate", 0.32f }, { "dimension", 72.0f },
    { "fold", 28.0f },        { "spark", 26.0f },      { "mix", 65.0f },          { "output", -6.0f },       { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Lowers the rough entries (drive 16 to 10, crush 18 to 10, fold 28 to 16) and lengthens the rest:
// resDecay 70 to 86, delayTime 480 to 620, feedback 65 to 70. Each of the thirteen values differs
// from the parent, so no line is redundant.
constexpr FactoryParameterValue program24Variation0Values[] {
    { "drive", 10.0f },        { "crush", 10.0f },     { "reduce", 3.0f }, { "resDecay", 86.0f },   { "glitch", 30.0f },
    { "reverse", 72.0f },      { "chaos", 42.0f },     { "delay", 66.0f }, { "delayTime", 620.0f }, { "feedback", 70.0f },
    { "spectralRate", 0.12f }, { "dimension", 82.0f }, { "fold", 16.0f },
};

// Last of the variation arrays; the programs after this one have none. A new variation array
// belongs above the program table in the same way, since the table is built from it at compile
// time.
constexpr FactoryVariation program24Variations[] {
    { "DREAM DECAY", FactoryValueList { program24Variation0Values } },
};

// Starts a group, programs 25-36, that shares one neutral base: ring, resonance, glitch, reverse
// and chaos are 0, reduce is 1, and input and output are 0. Each program then moves a handful of
// values. Here they are drive 7, tone 14500 and mix 65.
constexpr FactoryParameterValue program25Values[] {
    { "input", 0.0f },        { "drive", 7.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 14500.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 65.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Moves the delay group and the dimension away from the base: delay 7, delayTime 95, feedback 5
// and dimension 20, at mix 60. Feedback is 12 in most of this group, including programs whose
// delay is 0, so the 5 is deliberate tuning and not the base value.
constexpr FactoryParameterValue program26Values[] {
    { "input", 0.0f },        { "drive", 0.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 7.0f },         { "delayTime", 95.0f },
    { "feedback", 5.0f },     { "tone", 18000.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 20.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 60.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Differs from program 25 in three numbers only: drive 10 instead of 7, tone 11500 instead of
// 14500 and mix 70 instead of 65. An edit meant for one of them is easily made in the other.
constexpr FactoryParameterValue program27Values[] {
    { "input", 0.0f },        { "drive", 10.0f },      { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 11500.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 70.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Combines delay 12 at delayTime 285 with spectralWave 16 and dimension 22. The spectralRate of
// 0.18 matters only beside that non-zero spectralWave; programs in this group with spectralWave 0
// keep the rate at 0.25.
constexpr FactoryParameterValue program28Values[] {
    { "input", 0.0f },        { "drive", 0.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 12.0f },        { "delayTime", 285.0f },
    { "feedback", 12.0f },    { "tone", 18000.0f },    { "spectralWave", 16.0f }, { "spectralRate", 0.18f }, { "dimension", 22.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 50.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// The one program of this group with a spark above 0, at 5, together with drive 8 and crush 6.
// Tone stays at the group's upper value of 18000, so the change is confined to those amounts and a
// mix of 35.
constexpr FactoryParameterValue program29Values[] {
    { "input", 0.0f },        { "drive", 8.0f },       { "crush", 6.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 18000.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 0.0f },         { "spark", 5.0f },       { "mix", 35.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Has the strongest drive, crush and fold of programs 25-36 (30, 18 and 14) and the lowest mix of
// the whole bank, 25. The low mix is what keeps this setting in line with its neighbours, so it
// should not be raised without lowering the others.
constexpr FactoryParameterValue program30Values[] {
    { "input", 0.0f },        { "drive", 30.0f },      { "crush", 18.0f },        { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 18000.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 14.0f },        { "spark", 0.0f },       { "mix", 25.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Uses the same drive of 10 as program 27 but a lower tone, 10000 against 11500, and a mix of 45
// against 70. All other entries of the two lists are equal.
constexpr FactoryParameterValue program31Values[] {
    { "input", 0.0f },        { "drive", 10.0f },      { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 10000.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 45.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Tone 8000 is the lowest in programs 25-36, used with drive 15, crush 9 and fold 5. The mix of 30
// follows the pattern of program 30, where the rougher settings of this group take the smaller
// mix.
constexpr FactoryParameterValue program32Values[] {
    { "input", 0.0f },        { "drive", 15.0f },      { "crush", 9.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 8000.0f },     { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 5.0f },         { "spark", 0.0f },       { "mix", 30.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Leaves drive, crush, fold, spark and delay at 0 and works only through spectralWave 12,
// spectralRate 0.08 and dimension 25. The delayTime of 180 and feedback of 12 are the group's base
// values, kept so that the list states all thirty.
constexpr FactoryParameterValue program33Values[] {
    { "input", 0.0f },        { "drive", 0.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 18000.0f },    { "spectralWave", 12.0f }, { "spectralRate", 0.08f }, { "dimension", 25.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 55.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// One of three programs in this group with a delay above 0, the others being 26 and 28. It has the
// longest delayTime and highest feedback of the three, 420 and 25, and the widest dimension of the
// group, 32.
constexpr FactoryParameterValue program34Values[] {
    { "input", 0.0f },        { "drive", 0.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 14.0f },        { "delayTime", 420.0f },
    { "feedback", 25.0f },    { "tone", 18000.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 32.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 45.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Follows the drive and tone pattern of program 25 at smaller depth: drive 4 instead of 7, tone
// 16500 instead of 14500 and mix 35 instead of 65. Nothing else differs between the two lists.
constexpr FactoryParameterValue program35Values[] {
    { "input", 0.0f },        { "drive", 4.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 16500.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 0.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 35.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Only dimension, at 12, is moved from the neutral base; mix is 35. This makes it the plainest
// starting point when a new program of this group is to be written, as a single entry besides mix
// has to be reset.
constexpr FactoryParameterValue program36Values[] {
    { "input", 0.0f },        { "drive", 0.0f },       { "crush", 0.0f },         { "reduce", 1.0f },        { "ring", 0.0f },
    { "ringFreq", 220.0f },   { "resonance", 0.0f },   { "resFreq", 440.0f },     { "resDecay", 30.0f },     { "glitch", 0.0f },
    { "division", 2.0f },     { "reverse", 0.0f },     { "chaos", 0.0f },         { "delay", 0.0f },         { "delayTime", 180.0f },
    { "feedback", 12.0f },    { "tone", 18000.0f },    { "spectralWave", 0.0f },  { "spectralRate", 0.25f }, { "dimension", 12.0f },
    { "fold", 0.0f },         { "spark", 0.0f },       { "mix", 35.0f },          { "output", 0.0f },        { "autoLevel", 1.0f },
    { "audioQuality", 1.0f }, { "macroDamage", 0.0f }, { "macroFracture", 0.0f }, { "macroSpace", 0.0f },    { "macroMotion", 0.0f },
};

// Row n must use programnValues, because lookup goes by position: inserting a row in the middle
// renumbers every program after it. The outer braces are for std::array and the inner for the
// array it holds. More rows than numFactoryPrograms fail to compile, so a new program needs the
// constant changed too. The number in each row is the intensity: -1 in rows 0-14, which marks it
// as not given, and 12 to 95 from row 15 on. Rows are filled by position, so adjacent texts can be
// swapped without a compile error.
constexpr std::array<FactoryProgram, numFactoryPrograms> factoryProgramTable { {
        FactoryProgram { "Init / subtle motion", FactoryValueList { program0Values }, "Ambient", "Bright,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Aluminium insect", FactoryValueList { program1Values }, "Metallic", "Bright,Tonal,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Broken maths", FactoryValueList { program2Values }, "Broken", "Dark,Rhythmic,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Prepared piano ghost", FactoryValueList { program3Values }, "Resonant", "Dark,Tonal,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Microdrum shredder", FactoryValueList { program4Values }, "Rhythmic", "Bright,Rhythmic,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Underwater modem", FactoryValueList { program5Values }, "Broken", "Dark,Wide,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Glass corridor", FactoryValueList { program6Values }, "Space", "Bright,Tonal,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Total nervous system", FactoryValueList { program7Values }, "Destroy", "Dark,Rhythmic,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Orbiting chrome", FactoryValueList { program8Values }, "Metallic", "Bright,Tonal,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Folded cathedral", FactoryValueList { program9Values }, "Resonant", "Dark,Tonal,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Neon shrapnel", FactoryValueList { program10Values }, "Destroy", "Bright,Rhythmic,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Tidal machine", FactoryValueList { program11Values }, "Space", "Dark,Rhythmic,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Signal bloom", FactoryValueList { program12Values }, "Ambient", "Bright,Tonal,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Black ice algorithm", FactoryValueList { program13Values }, "Experimental", "Dark,Rhythmic,Extreme", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "Soft machine dream", FactoryValueList { program14Values }, "Ambient", "Dark,Tonal,Wide", "", -1,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "BREAK MY DRUMS", FactoryValueList { program15Values }, "Rhythmic", "glitch,drums,fracture", "drums", 65,
                         FactoryVariationList { program15Variations }, "", "" },
        FactoryProgram { "128TH PANIC", FactoryValueList { program16Values }, "Destroy", "microedit,extreme,chaos", "drums", 95,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "PREPARED NIGHTMARE", FactoryValueList { program17Values }, "Resonant", "piano,metallic,ghost", "piano", 70,
                         FactoryVariationList { program17Variations }, "", "" },
        FactoryProgram { "GLASS PIANO", FactoryValueList { program18Values }, "Tonal", "glass,bells,bright", "piano", 55,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "GHOST SPEAK", FactoryValueList { program19Values }, "Vocal", "reverse,dark,spectral", "vocal", 65,
                         FactoryVariationList { program19Variations }, "", "" },
        FactoryProgram { "ANDROID", FactoryValueList { program20Values }, "Vocal", "robot,ring,metallic", "vocal", 70,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "METAL STRINGS", FactoryValueList { program21Values }, "Resonant", "guitar,metallic,body", "guitar", 60,
                         FactoryVariationList { program21Variations }, "", "" },
        FactoryProgram { "BROKEN AMP", FactoryValueList { program22Values }, "Destroy", "guitar,crushed,fold", "guitar", 80,
                         FactoryVariationList {}, "", "" },
        FactoryProgram { "EMPTY SPACE", FactoryValueList { program23Values }, "Ambient", "huge,slow,dark", "pad/string", 40,
                         FactoryVariationList { program23Variations }, "", "" },
        FactoryProgram { "MEMORY CORRUPT", FactoryValueList { program24Values }, "Experimental", "spectral,reverse,unstable", "anything",
                         70, FactoryVariationList { program24Variations }, "", "" },
        FactoryProgram { "Vocal - Soft warmth", FactoryValueList { program25Values }, "Everyday", "Warmth,everyday", "vocal", 18,
                         FactoryVariationList {}, "Everyday",
                         "A restrained drive layer with a softer top; compare with bypass at matched level." },
        FactoryProgram { "Vocal - Air and width", FactoryValueList { program26Values }, "Everyday", "Width,everyday", "vocal", 25,
                         FactoryVariationList {}, "Everyday", "Small stereo movement and a short quiet echo; check mono compatibility." },
        FactoryProgram { "Guitar - Rounded edge", FactoryValueList { program27Values }, "Everyday", "Warmth,everyday", "guitar", 22,
                         FactoryVariationList {}, "Everyday", "Round the upper edge with mild drive and a lower tone cutoff." },
        FactoryProgram { "Guitar - Moving halo", FactoryValueList { program28Values }, "Everyday", "Motion,everyday", "guitar", 35,
                         FactoryVariationList {}, "Everyday",
                         "Slow spectral movement around the dry guitar; reduce mix for exposed parts." },
        FactoryProgram { "Drums - Light grain", FactoryValueList { program29Values }, "Everyday", "Texture,everyday", "drums", 24,
                         FactoryVariationList {}, "Everyday",
                         "Blend a small amount of grain and excitation; no transient-protection claim." },
        FactoryProgram { "Drums - Parallel bite", FactoryValueList { program30Values }, "Everyday", "Destruction,everyday", "drums", 48,
                         FactoryVariationList {}, "Everyday", "A deliberately low parallel mix of rough drive and folding." },
        FactoryProgram { "Bass - Soft harmonics", FactoryValueList { program31Values }, "Everyday", "Warmth,everyday", "bass", 18,
                         FactoryVariationList {}, "Everyday", "Mild full-band drive for extra harmonics; check the low end by ear." },
        FactoryProgram { "Bass - Worn edge", FactoryValueList { program32Values }, "Everyday", "Texture,everyday", "bass", 32,
                         FactoryVariationList {}, "Everyday",
                         "A quiet rough edge alongside the dry bass; not frequency-selective protection." },
        FactoryProgram { "Pad - Slow drift", FactoryValueList { program33Values }, "Everyday", "Motion,everyday", "pad", 28,
                         FactoryVariationList {}, "Everyday", "Slow movement and modest width with no fracture or reverse." },
        FactoryProgram { "Pad - Open sides", FactoryValueList { program34Values }, "Everyday", "Width,everyday", "pad", 32,
                         FactoryVariationList {}, "Everyday", "Spread a sustained pad with a restrained echo; check stereo and mono." },
        FactoryProgram { "Full mix - Gentle colour", FactoryValueList { program35Values }, "Everyday", "Warmth,everyday", "full mix", 12,
                         FactoryVariationList {}, "Everyday", "A low-depth full-band colour starting point; compare at matched loudness." },
        FactoryProgram { "Full mix - Small width", FactoryValueList { program36Values }, "Everyday", "Width,everyday", "full mix", 15,
                         FactoryVariationList {}, "Everyday",
                         "A small stereo blend without rhythmic chopping; verify mono compatibility." },
} };
} // namespace

// Gives access to the whole bank for callers that walk through it, in program order. The table
// itself is local to this source file, so this and getFactoryProgram are the ways in.
const std::array<FactoryProgram, numFactoryPrograms>& getFactoryPrograms() noexcept
{
    // Returns a reference, not a copy. The table has static storage and is fixed at compile time,
    // so the reference stays valid for the life of the program, can be read from several threads
    // at once, and is usable even while other static objects are still being set up.
    return factoryProgramTable;
}

// The index must be below numFactoryPrograms; callers that start from a number of another origin
// have to check it first. The result refers to the row in the table, so it stays valid and two
// calls with the same index give the same object.
const FactoryProgram& getFactoryProgram (std::size_t index) noexcept
{
    // std::array's operator[] does no range check and cannot report a bad index, which is why the
    // limit is a duty of the caller. Index 15, for example, gives the row built from
    // program15Values.
    return factoryProgramTable[index];
}

// Derives the label in two steps, so that a program without a bank of its own still gets one from
// its intensity. The result points either into the program's own text or to a literal with static
// storage; the caller must not free it.
const char* effectiveFactoryBank (const FactoryProgram& program) noexcept
{
    // The explicit bank has to be tested first. Programs 25-36 carry intensities from 12 to 48, so
    // testing the intensity first would label them "Showcase" as well. With bank "Everyday" and
    // intensity 18 the result is "Everyday". The first character is read directly, so bank has to
    // be a real string, if only an empty one, and not null.
    if (program.bank[0] != '\0')
        return program.bank;

    // Reached only with an empty bank. An intensity of 0 or more counts as given, so 65 yields
    // "Showcase" and so would 0, while the -1 used in rows 0-14 yields an empty string. Callers
    // have to expect that empty label; a null pointer is not returned from here.
    return program.intensity >= 0 ? "Showcase" : "";
}
