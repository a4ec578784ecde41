// The factory bank as data: shape, ids, order and a sample of exact values.

#include "creator/presets/FactoryBank.h"
#include "processor/parameters/Parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{
// Looks the row up in inclusive spans. A row past 36 matches none and gives 0. The spans add up to
// the total checked later: 24 + 7x23 + 18 + 19 + 2x21 + 2x23 + 21 + 22x30 = 991.
size_t expectedValueCount (size_t row)
{
    struct Span
    {
        size_t first, last, count;
    };

    const Span spans[] { { 0, 0, 24 },   { 1, 7, 23 },   { 8, 8, 18 },   { 9, 9, 19 },
                         { 10, 11, 21 }, { 12, 13, 23 }, { 14, 14, 21 }, { 15, 36, 30 } };

    for (const auto& span : spans)
        if (row >= span.first && row <= span.last)
            return span.count;

    return 0;
}

// Compares the text; == on two const char pointers would compare addresses, which may differ for
// equal ids.
bool same (const char* a, const char* b)
{
    return std::strcmp (a, b) == 0;
}

// Returns the first match, or nullptr when the id is not listed. The pointer refers into the given
// list, so it is valid only while that list lives.
const FactoryParameterValue* findValue (const FactoryValueList& values, const char* parameterId)
{
    for (const auto& value : values)
        if (same (value.parameterId, parameterId))
            return &value;

    return nullptr;
}
} // namespace

TEST (FactoryBank, HasThirtySevenRowsWithTheirValueAndVariationCounts)
{
    const auto& programs = getFactoryPrograms();
    ASSERT_EQ (programs.size(), 37u);

    size_t programValues = 0, variationValues = 0, variations = 0;

    for (size_t row = 0; row < programs.size(); ++row)
    {
        EXPECT_EQ (programs[row].values.size(), expectedValueCount (row)) << "row " << row;
        programValues += programs[row].values.size();

        // Four rows with two variations and two rows with one make the 10 checked at the end.
        const auto expectedVariations = (row == 15 || row == 17 || row == 19 || row == 21) ? 2u : (row == 23 || row == 24) ? 1u : 0u;
        EXPECT_EQ (programs[row].variations.size(), expectedVariations) << "row " << row;
        variations += programs[row].variations.size();

        for (const auto& variation : programs[row].variations)
        {
            EXPECT_GT (std::strlen (variation.name), 0u);
            variationValues += variation.values.size();
        }
    }

    // The totals back up the per-row checks, and for variation values they are the one count taken
    // here, since the loop just sums those sizes.
    EXPECT_EQ (programValues, 991u);
    EXPECT_EQ (variationValues, 90u);
    EXPECT_EQ (variations, 10u);
}

TEST (FactoryBank, ListsOnlyRealParametersOnceAndNeverTheLevelMatchSyncOrTempo)
{
    const char* const neverListed[] { "matchSourceLevel", "resultLevel", "delaySync", "standaloneTempo" };

    const auto check = [&] (const FactoryValueList& values, const std::string& where)
    {
        // Holds std::string and not const char*, so two separate literals with the same text still
        // count as a repeat.
        std::set<std::string> seen;

        for (const auto& value : values)
        {
            // A negative index means the parameter table has no such id, which catches a misspelt
            // or removed parameter.
            EXPECT_GE (parameterTableIndex (value.parameterId), 0) << where << ": " << value.parameterId;
            // insert reports false in second when the id was already there.
            EXPECT_TRUE (seen.insert (value.parameterId).second) << where << " lists " << value.parameterId << " twice";

            for (const auto* id : neverListed)
                EXPECT_FALSE (same (value.parameterId, id)) << where << " lists " << id;
        }
    };

    for (size_t row = 0; row < numFactoryPrograms; ++row)
    {
        const auto& program = getFactoryProgram (row);
        check (program.values, "program " + std::to_string (row));

        // Variations are checked as lists of their own, so a variation may repeat an id its
        // program lists, but not one of its own.
        for (const auto& variation : program.variations)
            check (variation.values, std::string ("variation ") + variation.name);
    }
}

TEST (FactoryBank, ListsValuesInApplicationOrder)
{
    // The older programs follow the parameter table; the showcase and everyday programs move "chaos"
    // up behind "reverse".
    for (size_t row = 0; row < 15; ++row)
    {
        // Restarts at -1 for each program so that table index 0 is accepted as the first value.
        // The strict comparison below also rules out repeats.
        int previous = -1;

        for (const auto& value : getFactoryProgram (row).values)
        {
            const auto index = parameterTableIndex (value.parameterId);
            EXPECT_GT (index, previous) << "program " << row << ": " << value.parameterId;
            previous = index;
        }
    }

    const char* const laterOrder[] { "input",        "drive",        "crush",       "reduce",        "ring",       "ringFreq",
                                     "resonance",    "resFreq",      "resDecay",    "glitch",        "division",   "reverse",
                                     "chaos",        "delay",        "delayTime",   "feedback",      "tone",       "spectralWave",
                                     "spectralRate", "dimension",    "fold",        "spark",         "mix",        "output",
                                     "autoLevel",    "audioQuality", "macroDamage", "macroFracture", "macroSpace", "macroMotion" };

    for (size_t row = 15; row < numFactoryPrograms; ++row)
    {
        const auto& values = getFactoryProgram (row).values;
        // Has to stop the test on a mismatch, because the loop below uses the same index for both
        // lists and would run past the end of laterOrder if a program listed more.
        ASSERT_EQ (values.size(), std::size (laterOrder));

        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_STREQ (values[i].parameterId, laterOrder[i]) << "program " << row << " position " << i;
    }
}

TEST (FactoryBank, EffectiveBankFollowsStoredBankThenIntensity)
{
    for (size_t row = 0; row < numFactoryPrograms; ++row)
    {
        // Rows 15 to 24 belong to Showcase and rows 25 to 36 to Everyday.
        const auto* expected = row < 15 ? "" : row < 25 ? "Showcase" : "Everyday";
        EXPECT_STREQ (effectiveFactoryBank (getFactoryProgram (row)), expected) << "row " << row;
        // A description is present from row 25 on and in none of the earlier rows; the test looks
        // at the first character for the terminator.
        EXPECT_EQ (getFactoryProgram (row).description[0] != '\0', row >= 25) << "row " << row;
    }

    // Works on a copy so that the shared bank stays as it is for the other tests.
    FactoryProgram none = getFactoryProgram (0);
    // Row 0 carries an intensity of -1. Raising it to 0 is enough to make the program count as
    // Showcase, so zero is a given intensity and not a missing one.
    none.intensity = 0;
    EXPECT_STREQ (effectiveFactoryBank (none), "Showcase");
    // A stored bank name wins even though the intensity would still lead to Showcase.
    none.bank = "Mine";
    EXPECT_STREQ (effectiveFactoryBank (none), "Mine");
}

TEST (FactoryBank, KeepsNamesMetadataAndFractionalValuesExactly)
{
    struct Text
    {
        size_t row;
        const char *name, *category, *tags, *bestSource;
        int intensity;
    };

    const Text texts[] {
        { 0, "Init / subtle motion", "Ambient", "Bright,Wide", "", -1 },
        { 15, "BREAK MY DRUMS", "Rhythmic", "glitch,drums,fracture", "drums", 65 },
        { 16, "128TH PANIC", "Destroy", "microedit,extreme,chaos", "drums", 95 },
        { 23, "EMPTY SPACE", "Ambient", "huge,slow,dark", "pad/string", 40 },
        { 36, "Full mix - Small width", "Everyday", "Width,everyday", "full mix", 15 },
    };

    for (const auto& text : texts)
    {
        const auto& program = getFactoryProgram (text.row);
        EXPECT_STREQ (program.name, text.name);
        EXPECT_STREQ (program.category, text.category);
        EXPECT_STREQ (program.tags, text.tags);
        EXPECT_STREQ (program.bestSource, text.bestSource);
        EXPECT_EQ (program.intensity, text.intensity);
    }

    EXPECT_STREQ (getFactoryProgram (25).description, "A restrained drive layer with a softer top; compare with bypass at matched level.");

    const auto* resFreq = findValue (getFactoryProgram (3).values, "resFreq");
    ASSERT_NE (resFreq, nullptr);
    // Exact equality is meant: 329.6 has no exact float form, so the stored value must be the same
    // nearest float as this literal.
    EXPECT_EQ (resFreq->value, 329.6f);

    // Row 16 is the one later program with autoLevel at 2; the others use 1.
    for (size_t row = 15; row < numFactoryPrograms; ++row)
        EXPECT_EQ (findValue (getFactoryProgram (row).values, "autoLevel")->value, row == 16 ? 2.0f : 1.0f) << "row " << row;

    const auto& floatVariation = getFactoryProgram (23).variations[0];
    EXPECT_STREQ (floatVariation.name, "FLOAT");
    ASSERT_NE (findValue (floatVariation.values, "spectralRate"), nullptr);
    EXPECT_EQ (findValue (floatVariation.values, "spectralRate")->value, 0.04f);

    const auto& dreamDecay = getFactoryProgram (24).variations[0];
    EXPECT_STREQ (dreamDecay.name, "DREAM DECAY");
    // Fixes the size before index 12 is read below, which makes "fold" the last value in the
    // variation's order.
    EXPECT_EQ (dreamDecay.values.size(), 13u);
    EXPECT_STREQ (dreamDecay.values[12].parameterId, "fold");

    const auto& ghostBreak = getFactoryProgram (15).variations[0];
    EXPECT_STREQ (ghostBreak.name, "GHOST BREAK");
    EXPECT_STREQ (getFactoryProgram (15).variations[1].name, "DRUM MACHINE DYING");
    EXPECT_EQ (findValue (getFactoryProgram (15).variations[1].values, "output")->value, -4.0f);
}
