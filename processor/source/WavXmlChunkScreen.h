#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// JUCE's WAV reader parses a file's "iXML" and "axml" chunks with JUCE's XML parser while it opens
// the file. On hostile text that parser loops forever (an instruction inside an element), recurses
// until the stack overflows (elements nested a few hundred thousand deep, or unknown entities whose
// names hold close tags) or reads past its buffer (text that is not UTF-8), and nothing of the
// metadata it yields is used here. So a source file is handed to the WAV reader through this stream,
// which reads as zeros the bytes of those chunks: the reader then finds them empty and skips them,
// and every other byte, the audio included, reads as it is.
//
// Threads: whoever opens the source (the message thread's probe, a preparation job); one object is
// used by one thread at a time.
class WavXmlChunkScreen : public juce::InputStream
{
public:
    // Where the contents of the iXML and axml chunks of a RIFF or RF64 WAVE file lie in it, walking
    // its chunks as JUCE's reader does (every chunk the reader could reach, at least); none for any
    // other file. Reads the stream from its start and leaves it anywhere.
    static std::vector<juce::Range<juce::int64>> findXmlChunks (juce::InputStream& file);

    WavXmlChunkScreen (std::unique_ptr<juce::InputStream> source, std::vector<juce::Range<juce::int64>> screened);

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return input->isExhausted(); }
    juce::int64 getPosition() override { return input->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return input->setPosition (newPosition); }
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    std::unique_ptr<juce::InputStream> input;
    std::vector<juce::Range<juce::int64>> ranges;
};
