#include "BenchmarkSupport.h"

#include "core/GuardedJson.h"
#include "core/GuardedXml.h"

// The guarded XML and JSON parses on outside text: an attribute of 40,000 references (JUCE's reader
// once took time growing with the square of their number), a preset index of 10,000 entries and
// the recent-preset list at its largest (ten entries).

static void guardedXmlOfFortyThousandReferences (benchmark::State& state)
{
    const auto text = "<a x=\"" + juce::String::repeatedString ("&lt;", 40000) + "\"/>";

    for (auto _ : state)
        benchmark::DoNotOptimize (vortisane::parseGuardedXml (text));
}
BENCHMARK (guardedXmlOfFortyThousandReferences)->Unit (benchmark::kMillisecond);

// A document shaped like a preset index of 10,000 entries: one element each, eight attributes of
// the same names. The guard's walk (its count of attributes and of different names included) against
// JUCE's parse of the same text.
namespace
{
juce::String indexOfTenThousandEntries()
{
    juce::MemoryOutputStream out;
    out << "<PRESET_INDEX version=\"1\">";

    for (int i = 0; i < 10000; ++i)
        out << "<PRESET id=\"user-" << i << "\" name=\"Preset number " << i << "\" category=\"Drums\" tags=\"Bright,Tonal\" "
            << "bank=\"User\" intensity=\"3\" modified=\"1765900000" << i << "\" file=\"/home/user/Presets/Preset number " << i
            << ".vortisane\"/>";

    out << "</PRESET_INDEX>";
    return out.toString();
}
} // namespace

static void guardedXmlWalkOfATenThousandEntryIndex (benchmark::State& state)
{
    const auto text = indexOfTenThousandEntries();

    for (auto _ : state)
        benchmark::DoNotOptimize (vortisane::measureXmlNames (text));
}
BENCHMARK (guardedXmlWalkOfATenThousandEntryIndex)->Unit (benchmark::kMillisecond);

static void juceXmlOfATenThousandEntryIndex (benchmark::State& state)
{
    const auto text = indexOfTenThousandEntries();

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
}
BENCHMARK (juceXmlOfATenThousandEntryIndex)->Unit (benchmark::kMillisecond);

static void guardedJsonOfTenRecentPresets (benchmark::State& state)
{
    juce::Array<juce::var> items;

    for (int i = 0; i < 10; ++i)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("program", -1);
        object->setProperty ("path", juce::String::fromUTF8 ("/home/user/Documents/Zemk/Vortisane/Presets/\xF0\x9F\x8E\xB5 Preset number ") + juce::String (i) + ".vortisane");
        object->setProperty ("name", juce::String::fromUTF8 ("\xF0\x9F\x8E\xB5 Preset number ") + juce::String (i));
        items.add (juce::var (object));
    }

    const auto text = vortisane::toStrictJson (juce::var (items), true);

    for (auto _ : state)
        benchmark::DoNotOptimize (vortisane::parseGuardedJson (text));
}
BENCHMARK (guardedJsonOfTenRecentPresets)->Unit (benchmark::kMicrosecond);

