#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// Whether a run left unfinished output behind: the export jobs write into "<name>.partial" folders
// and temporary files and rename them into place, so any such name that survives means a publication
// did not complete. Plain functions; the release self-check calls them on the message thread.

// True for a name that contains ".partial" anywhere or ends with ".tmp", both ignoring case, and for
// the name of the atomic writer's temporary files.
bool isPartialOutputName (const juce::String& name);

// True when nothing below folder (recursively, hidden entries included, files and folders) has such a name.
bool holdsNoPartialOutput (const juce::File& folder);
} // namespace vortisane
