#pragma once

#include <juce_core/juce_core.h>

// An XML reader other than JUCE's: Python's, which refuses a document holding a character that XML
// cannot carry (written by JUCE as a reference such as "&#1;"), as every conforming reader does.
namespace vortisane::testing
{
struct StrictXmlRead
{
    bool parsed = false;
    juce::String value; // the root's attribute, as the reader decoded it
    juce::String output; // everything the reader said, for failure messages
};

// Parses file with Python's XML reader and returns the value of the root element's attribute.
inline StrictXmlRead readRootAttributeStrictly (const juce::File& file, const juce::String& attribute)
{
    const juce::String program = "import sys, xml.etree.ElementTree as ET\n"
                                 "root = ET.parse(sys.argv[1]).getroot()\n"
                                 "sys.stdout.buffer.write(root.get(sys.argv[2], '').encode('utf-8'))\n";

    StrictXmlRead read;
    juce::ChildProcess python;

    if (! python.start (juce::StringArray { "python3", "-c", program, file.getFullPathName(), attribute }))
        return read;

    read.output = juce::String::fromUTF8 (python.readAllProcessOutput().toRawUTF8());
    read.parsed = python.waitForProcessToFinish (20000) && python.getExitCode() == 0;

    if (read.parsed)
        read.value = read.output;

    return read;
}
} // namespace vortisane::testing
