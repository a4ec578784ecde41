#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// JUCE's WAV and AIFF readers parse a file's metadata chunks while they open the file, and nothing of
// what they yield is used here. Some of that parsing fails on hostile files: a WAV file's "iXML" and
// "axml" chunks go to JUCE's XML parser, which loops forever on an instruction inside an element,
// recurses until the stack overflows (elements nested a few hundred thousand deep, or unknown
// entities whose names hold close tags) or reads past its buffer (text that is not UTF-8); the cue,
// label, loop, marker and comment lists become several metadata strings per entry, so a WAV file of
// 1.5 MB holding 60,000 of them took close to a minute to open (twice per load), and every further
// marker chunk of an AIFF file three seconds more. So a source file is handed to the reader through
// this stream, which reads as zeros the contents of every chunk the reader takes metadata from: the
// reader then finds them empty, and every other byte, the audio included, reads as it is.
//
// Threads: whoever opens the source (the message thread's probe, a preparation job); one object is
// used by one thread at a time.
class MetadataChunkScreen : public juce::InputStream
{
public:
    // Where the contents of the metadata chunks of a RIFF or RF64 WAVE file ("bext", "smpl", "inst",
    // "cue ", "LIST", "acid", "Trkn", "iXML", "axml") or of an AIFF or AIFC file ("MARK", "COMT",
    // "INST", "basc", "cate") lie in it, walking its chunks as JUCE's reader does (every chunk the
    // reader could reach, at least); none for any other file. Reads the stream from its start and
    // leaves it anywhere. The walk ends once it has found more than maximumMetadataChunks.
    static std::vector<juce::Range<juce::int64>> findMetadataChunks (juce::InputStream& file);

    // Writers put a handful of metadata chunks in a file, each holding all of its kind. Even emptied,
    // every one costs the reader a dozen metadata strings, so a file made of a million empty ones
    // (9 MB) took seconds to open, and the message thread opens a source to check its header: a file
    // holding more than this many is refused as having a header no reader should trust.
    static constexpr size_t maximumMetadataChunks = 4'096;

    MetadataChunkScreen (std::unique_ptr<juce::InputStream> source, std::vector<juce::Range<juce::int64>> screened);

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return input->isExhausted(); }
    juce::int64 getPosition() override { return input->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return input->setPosition (newPosition); }
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    std::unique_ptr<juce::InputStream> input;
    std::vector<juce::Range<juce::int64>> ranges;
};
