// Seeded mutations of good index, browser, preset and recent-preset texts, for a few seconds each.
// Every reader must come back (no crash, no hang, sanitizers quiet) with a sane result, and a scanned
// file must never be lost. The seeds are fixed, so a failure reproduces.

#include "core/GuardedXml.h"
#include "creator/presets/RecentPresets.h"
#include "tests/creator/presets/PresetLibraryFixture.h"

#include <random>
#include <string>
#include <vector>

using vortisane::testing::PresetLibraryFixture;

namespace
{
// The generator is the only source of chance and is seeded once, so one build gives the same
// sequence of texts for the same seed and corpus. A draw added here shifts those after it.
class TextMutator
{
public:
    TextMutator (uint32_t seed, std::vector<std::string> corpusToUse) : random (seed), corpus (std::move (corpusToUse)) {}

    std::string next()
    {
        // Starts from a copy, so damage does not build up from one call to the next. The corpus
        // must hold at least one text: pick returns 0 for an empty one, and the index would be out
        // of range.
        auto text = corpus[pick (corpus.size())];

        for (size_t i = 0, n = 1 + pick (4); i < n; ++i)
        {
            // The extra one lets at equal the text's length, so an insertion can land at the very
            // end and an emptied text still has the valid position 0.
            const auto at = pick (text.size() + 1);

            switch (pick (5))
            {
                case 0:
                    if (! text.empty())
                        text[pick (text.size())] ^= static_cast<char> (1u << pick (8));
                    break;
                case 1: text.erase (at, pick (text.size() - at + 1)); break;
                // One to 64 copies of one character. The literal holds twelve, so the index
                // reaches the last of them, the byte 0xff that occurs nowhere in UTF-8, but not
                // the terminating zero.
                case 2: text.insert (at, std::string (1 + pick (64), "[{<\"&#;>}]\n\xff"[pick (12)])); break;
                case 3:
                {
                    const auto& other = corpus[pick (corpus.size())];
                    const auto from = pick (other.size());
                    text.insert (at, other.substr (from, pick (other.size() - from + 1)));
                    break;
                }
                // The difference of two 32-bit draws lies between -4294967295 and 4294967295, so
                // it often does not fit in a 32-bit integer.
                default: text.insert (at, std::to_string ((int64_t) random() - (int64_t) random())); break;
            }
        }

        return text;
    }

private:
    // With bound 0 the subtraction would wrap round to the largest size_t, hence the early 0.
    size_t pick (size_t bound) { return bound == 0 ? 0 : std::uniform_int_distribution<size_t> (0, bound - 1) (random); }

    std::mt19937 random;
    std::vector<std::string> corpus;
};

// Runs body with mutated texts until a few seconds have passed (and at least a few hundred ran).
template <typename Body>
int runMutations (uint32_t seed, std::vector<std::string> corpus, Body&& body)
{
    TextMutator mutator (seed, std::move (corpus));
    const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;
    int runs = 0;

    // The 200 runs are done even past the three seconds: a body that takes 50 ms has run about 60
    // times by then and goes on for ten seconds in all. An ASSERT in the body leaves just that
    // call, so the loop continues after a failure.
    while (runs < 200 || (juce::Time::getMillisecondCounterHiRes() < end && runs < 100000))
    {
        body (mutator.next());
        ++runs;
    }

    return runs;
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

using PresetLibraryFuzz = PresetLibraryFixture;
} // namespace

TEST_F (PresetLibraryFuzz, MutatedIndexAndBrowserFilesReadSafely)
{
    writePreset ("One.vortisane", presetText ("presetName=\"One\" presetTags=\"a,b\""));
    writePreset ("Two.vortisane", presetText ("presetName=\"Two\" presetIntensity=\"5\""));
    // The first scan moves this file to the quarantine and still lists it, so the index in the
    // corpus also holds an entry that is not valid.
    writePreset ("Bad.vortisane", "not xml");
    open().setFavourite ("factory:3", true);
    library->setFavourite (vortisane::userPresetId (presets.getChildFile ("One.vortisane")), true);

    const std::vector<std::string> corpus { indexFile.loadFileAsString().toStdString(), browserFile.loadFileAsString().toStdString() };

    runMutations (0x5EED1u, corpus,
                  [&] (const std::string& text)
                  {
                      // Either corpus text may land here and in the browser file below, so each
                      // reader also meets the other's format.
                      writeBytes (indexFile, text);

                      for (const auto& [key, entry] : PresetLibrary::readIndex (indexFile))
                      {
                          ASSERT_TRUE (juce::File::isAbsolutePath (entry.file.getFullPathName()));
                          ASSERT_EQ (key, entry.file.getFullPathName().toLowerCase());
                      }

                      writeBytes (browserFile, text);
                      PresetLibrary lib (presets, browserFile);
                      // 37 factory programs and the three preset files: a damaged index may cost
                      // reads, but the folder decides what is listed.
                      ASSERT_EQ (lib.getEntries().size(), 37u + 3u);

                      for (const auto& id : lib.getFavourites())
                          ASSERT_FALSE (id.trim().isEmpty());
                  });
}

TEST_F (PresetLibraryFuzz, MutatedPresetsAreListedOrQuarantinedNeverLost)
{
    const std::vector<std::string> corpus {
        presetText ("presetName=\"Deep\" presetCategory=\"Low\" presetTags=\" Dark , ,Wide\" presetIntensity=\"40\"").toStdString(),
        "<VORTISANE_STATE><PARAM id=\"mix\" value=\"1\"/><PARAM id=\"drive\" value=\"nan\"/></VORTISANE_STATE>",
    };

    auto& lib = open();
    int round = 0;

    runMutations (0x5EED2u, corpus,
                  [&] (const std::string& text)
                  {
                      // A new name each round, so that no entry kept from an earlier round can
                      // match the file.
                      const auto file = presets.getChildFile ("F" + juce::String (round++) + ".vortisane");
                      writeBytes (file, text);
                      setModifiedMilliseconds (file, vortisane::fileModifiedMilliseconds (file) - 60000);
                      lib.refresh (false);

                      const auto quarantined = presets.getChildFile ("Quarantine").getChildFile (file.getFileName());
                      // The two must differ: both present would mean a copy left behind, neither
                      // would mean a lost file.
                      ASSERT_NE (file.existsAsFile(), quarantined.existsAsFile());

                      const auto* entry = entryFor (file.existsAsFile() ? file : quarantined);
                      ASSERT_NE (entry, nullptr);
                      ASSERT_EQ (entry->valid, file.existsAsFile());
                      ASSERT_EQ (entry->fileSize, (juce::int64) text.size());

                      // One file at a time keeps every refresh small.
                      file.deleteFile();
                      quarantined.deleteFile();
                  });
}

TEST (RecentPresetsFuzz, MutatedHistoryReadsAsAtMostTenEntries)
{
    const std::vector<std::string> corpus {
        "[{\"program\": 15, \"path\": \"\", \"name\": \"BREAK MY DRUMS\"}, {\"program\": -1, \"path\": \"/tmp/a.vortisane\", \"name\": "
        "\"a\"}]",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
    };

    runMutations (0x5EED3u, corpus,
                  [] (const std::string& text)
                  {
                      // The history reaches the reader only as a tree property, made by the guarded
                      // XML parse from well-formed UTF-8.
                      if (! vortisane::isWellFormedUtf8 (text.data(), text.size()))
                          return;

                      juce::ValueTree state ("VORTISANE_STATE");
                      state.setProperty ("recentPresetHistory", juce::String::fromUTF8 (text.data(), (int) text.size()), nullptr);
                      ASSERT_LE (vortisane::readRecentPresets (state).size(), 10u);

                      // Recording must work on top of whatever the damaged history left, and the
                      // new entry comes first.
                      vortisane::recordRecentPreset (state, 2, {});
                      const auto after = vortisane::readRecentPresets (state);
                      ASSERT_FALSE (after.empty());
                      ASSERT_EQ (after.front().factoryIndex, 2);
                  });
}
