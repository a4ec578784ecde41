/*
 * Feeds randomly damaged DNA strings, session trees and preset files to the code that reads them.
 * A Mutator damages a good document in one to four steps; accepted input must then hold values in
 * range, and refused input must leave the receiver as it was. In the DNA and preset tests one
 * processor lives through all rounds, so the state to compare with is captured again before each
 * attempt. Each test also needs at least one acceptance, or its checks on accepted input would
 * never have run.
 */
#include "core/GuardedXml.h"
#include "creator/quarn/QuarnSessionTree.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace vortisane::testing;

// Seeded mutations of good DNA, session trees and preset files. Every input must end in either a
// clean refusal with one of the known sentences (nothing changed) or a sound whose every value is a
// finite number. The seeds are fixed, so a failure reproduces.

namespace
{
// Damage is done to a copy of a corpus entry, so it does not build up from one call of next to the
// following one. The corpus must not be empty, because next indexes it without a check.
class Mutator
{
public:
    Mutator (uint32_t seed, std::vector<std::string> corpusToUse) : random (seed), corpus (std::move (corpusToUse)) {}

    std::string next()
    {
        auto text = corpus[pick (corpus.size())];
        const auto steps = 1 + pick (4);

        for (size_t i = 0; i < steps; ++i)
            mutate (text);

        return text;
    }

    // Returns an index from 0 to bound - 1. A bound of 0 gives 0, since bound - 1 would otherwise
    // wrap round to the largest size_t.
    size_t pick (size_t bound) { return bound == 0 ? 0 : std::uniform_int_distribution<size_t> (0, bound - 1) (random); }

private:
    void mutate (std::string& text)
    {
        // The position may equal the size, meaning the end of the text, which erase, insert and
        // substr all accept.
        const auto at = pick (text.size() + 1);

        switch (pick (7))
        {
            case 0: // bit flips
                // An earlier step may have emptied the text, and then there is no character to
                // flip.
                for (size_t i = 0, n = 1 + pick (8); i < n && ! text.empty(); ++i)
                    text[pick (text.size())] ^= static_cast<char> (1u << pick (8));
                break;

            case 1: // cut
                // The length can reach exactly to the end: with 10 characters and a cut at 7, the
                // bound is 4 and 0 to 3 characters go.
                text.erase (at, pick (text.size() - at + 1));
                break;

            case 2: // splice a piece of another input
            {
                // The tests here pass a corpus of one document, so the piece comes from the
                // undamaged original of the same text.
                const auto& other = corpus[pick (corpus.size())];
                const auto from = pick (other.size());
                text.insert (at, other.substr (from, pick (other.size() - from + 1)));
                break;
            }

            case 3: // deep nesting
            {
                std::string nesting;

                // Up to 2999 tags are opened and none is closed, which tests the reader's handling
                // of depth as well as of broken XML.
                for (size_t i = 0, n = pick (3000); i < n; ++i)
                    nesting += pick (2) == 0 ? "<a>" : "<PARAM id=\"drive\">";

                text.insert (at, nesting);
                break;
            }

            case 4: // a non-finite number in place of a value
            {
                static const char* const words[] { "nan", "inf", "-inf", "1e999", "-0", "4294967296", "" };
                // The search runs forward from the chosen position; if no attribute follows, this
                // step leaves the text unchanged.
                const auto quote = text.find ("=\"", at);

                if (quote != std::string::npos)
                {
                    // The value starts two characters after the match. In id="drive" the match is
                    // at 2 and the closing quote at 9, so 9 - 2 - 2 = 5 characters are replaced.
                    // Without a closing quote the word is only inserted.
                    const auto end = text.find ('"', quote + 2);
                    text.replace (quote + 2, end == std::string::npos ? 0 : end - quote - 2, words[pick (7)]);
                }
                break;
            }

            case 5: // truncate
                text.resize (at);
                break;

            default: // duplicate a piece in place
                text.insert (at, text.substr (pick (text.size() + 1), pick (400)));
                break;
        }
    }

    std::mt19937 random;
    std::vector<std::string> corpus;
};

// Puts the four-character prefix in front of the encoded bytes; decodedDna drops the same four
// characters before it decodes, so the two must change together.
std::string base64 (const std::string& bytes)
{
    return ("VX1:" + juce::Base64::toBase64 (bytes.data(), bytes.size())).toStdString();
}

std::string decodedDna (const juce::String& dna)
{
    juce::MemoryOutputStream decoded;
    juce::Base64::convertFromBase64 (decoded, dna.substring (4));
    return decoded.toString().toStdString();
}

bool everyValueIsFinite (VortisaneAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        if (! std::isfinite (parameter->getValue()))
            return false;

    return true;
}

// The drive value and the generated session give the exported documents both parameters and
// variants to damage.
std::unique_ptr<VortisaneAudioProcessor> makeProcessorWithSession()
{
    auto processor = makeStandaloneProcessor();
    setPlainValue (*processor, "drive", 44.0f);
    processor->generateQuarn (1234u, vortisane::QuarnPersonality::Panic, 70.0f, {}, false, false);

    // Some history, so that the trees carry history elements.
    for (int i = 0; i < 3; ++i)
        processor->auditionQuarnVariant (i);

    return processor;
}
} // namespace

TEST (PresetDnaFuzz, PastedDnaIsRefusedOrBecomesAFiniteSound)
{
    auto sender = makeProcessorWithSession();
    juce::String message;
    const auto dna = sender->exportDna (message);
    ASSERT_FALSE (dna.isEmpty()) << message;

    // A refusal must use one of these sentences word for word, so a new or reworded message in the
    // import has to be entered here too.
    const juce::StringArray sentences {
        "Paste a supported Vortisane DNA payload no larger than 256 KB.",
        "The Vortisane DNA encoding is corrupt.",
        "The Vortisane DNA payload is not valid XML.",
        "The DNA belongs to another product or unsupported schema.",
        "The QUARN session payload belongs to another product or is damaged.",
        "This QUARN session schema is not supported by this Vortisane version.",
        "The QUARN session does not contain an exact baseline and four variants.",
        "The DNA does not contain an exact parameter state.",
        "The DNA parameter payload belongs to another product.",
    };

    // Damaging the decoded XML and encoding it again gets the damage past the Base64 step to the
    // parser. Damaging the finished text instead tests the prefix and the decoding. Of the 600
    // rounds, 200 use the text and 400 the XML.
    Mutator documents (0x0D1A0001u, { decodedDna (dna) });
    Mutator texts (0x0D1A0002u, { dna.toStdString() });
    auto receiver = makePluginProcessor();
    int accepted = 0;

    for (int i = 0; i < 600; ++i)
    {
        const auto text = i % 3 == 0 ? texts.next() : base64 (documents.next());
        const auto before = receiver->getParameterState().copyState().toXmlString();

        if (receiver->importDna (juce::String::fromUTF8 (text.data(), (int) text.size()), message))
        {
            ++accepted;
            ASSERT_TRUE (message.isEmpty());
            ASSERT_TRUE (everyValueIsFinite (*receiver)) << i;

            // Accepted DNA must also bring four variants that can be selected, each with finite
            // values, not just a sound that is finite on arrival.
            for (int v = 0; v < 4; ++v)
            {
                const auto selected = receiver->selectVariant (v);
                ASSERT_TRUE (selected) << i << " variant " << v;
                ASSERT_TRUE (everyValueIsFinite (*receiver)) << i << " variant " << v;
            }
        }
        else
        {
            ASSERT_TRUE (sentences.contains (message)) << i << ": " << message;
            ASSERT_EQ (receiver->getParameterState().copyState().toXmlString(), before) << i;
        }
    }

    EXPECT_GT (accepted, 0) << "some mutations keep the DNA valid, so the accepting path was exercised";
}

TEST (PresetDnaFuzz, SessionTreesAreRefusedOrReadWithinRange)
{
    auto processor = makeProcessorWithSession();
    const auto xml = writeQuarnSessionTree (processor->getQuarnSession()).toXmlString().toStdString();
    Mutator documents (0x5E5510A1u, { xml });
    int accepted = 0;

    for (int i = 0; i < 1500; ++i)
    {
        const auto text = documents.next();
        const auto element = vortisane::parseGuardedXml (juce::String::fromUTF8 (text.data(), (int) text.size()));

        // Text that is refused as XML never reaches the session reader, so only parsed documents
        // count here.
        if (element == nullptr)
            continue;

        QuarnSession session;
        // A marker value: after a refusal it must still be 99, which shows that the reader did not
        // start filling in the session before giving up.
        session.seed = 99;
        juce::String error;

        if (readQuarnSessionTree (juce::ValueTree::fromXml (*element), session, error))
        {
            ++accepted;
            ASSERT_TRUE (session.isComplete());
            ASSERT_TRUE (std::isfinite (session.chaosPercent) && session.chaosPercent >= 0.0f && session.chaosPercent <= 100.0f) << i;
            // The number is checked because an enum can hold a value that matches none of its
            // names.
            ASSERT_TRUE (static_cast<int> (session.personality) >= 0 && static_cast<int> (session.personality) <= 12);
            ASSERT_TRUE (session.selectedVariant >= -1 && session.selectedVariant <= 3);
            ASSERT_LE (session.history.size(), 16u);
        }
        else
        {
            ASSERT_FALSE (error.isEmpty());
            ASSERT_EQ (session.seed, 99u);
        }
    }

    EXPECT_GT (accepted, 0);
}

TEST (PresetDnaFuzz, PresetFilesAreRefusedOrBecomeAFiniteSound)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 33.0f);
    juce::String message;
    const auto good = scratch.child ("good.vortisane");
    ASSERT_TRUE (processor->savePresetFile (good, message));

    // A preset file is plain text, so its content is damaged directly, with no encoding step in
    // between.
    Mutator documents (0x9E5E7001u, { good.loadFileAsString().toStdString() });
    const auto file = scratch.child ("fuzzed.vortisane");
    int accepted = 0;

    for (int i = 0; i < 400; ++i)
    {
        const auto text = documents.next();
        // The same file is overwritten in every round, and the write is checked so that a round
        // cannot test the previous content.
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        const auto before = processor->getParameterState().copyState().toXmlString();

        if (processor->loadPresetFile (file, message))
        {
            ++accepted;
            ASSERT_TRUE (everyValueIsFinite (*processor)) << i;
        }
        else
        {
            ASSERT_TRUE (message == "The selected file is not a valid Vortisane preset."
                         || message == "The preset belongs to a different product or is damaged.")
                    << message;
            ASSERT_EQ (processor->getParameterState().copyState().toXmlString(), before) << i;
        }
    }

    EXPECT_GT (accepted, 0);
}
