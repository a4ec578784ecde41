/*
 * Builds the sample records that the project tests save, change and read back. makeProjectState
 * gives a small parameter tree, makeCompleteProjectSession fills a session with such trees, and
 * makeFullProject puts both into a whole project. Nothing here touches the disk, so the source
 * file need not exist.
 */
#pragma once

#include "creator/projects/CreatorProject.h"

#include <juce_core/juce_core.h>

namespace vortisane::testing
{
// The drive value is what tells one state from another.
inline juce::ValueTree makeProjectState (double drive)
{
    juce::ValueTree tree ("VORTISANE_STATE");
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", "drive", nullptr);
    node.setProperty ("value", drive, nullptr);
    tree.appendChild (node, nullptr);
    tree.setProperty ("program", 3, nullptr);
    return tree;
}

inline QuarnSession makeCompleteProjectSession (int historyEntries)
{
    QuarnSession session;
    session.seed = 0xCAFEF00Du;
    session.selectedVariant = 1;
    // Baseline, variants and history count from 1, 10 and 100, so a state that lands in the wrong
    // place can be recognised.
    session.baseline = makeProjectState (1.0);

    for (int i = 0; i < QuarnSession::numVariants; ++i)
        session.variants[(size_t) i] = makeProjectState (10.0 + i);

    for (int i = 0; i < historyEntries; ++i)
        session.history.push_back (makeProjectState (100.0 + i));

    return session;
}

// A project with every field away from its default.
inline CreatorProject makeFullProject (const juce::File& source)
{
    CreatorProject project;
    project.sourcePath = source.getFullPathName();
    // A fixed text, not computed from source; replace it where sourceMatches has to succeed.
    project.sourceFingerprint = "0123456789abcdef:42";
    project.parameterState = makeProjectState (0.25);
    project.mutationSeed = 0xFFFFFFFFu;
    project.macroLockMask = 0x8000000000000001ull;
    project.loopStart = 0.25;
    project.loopEnd = 0.75;
    project.loopEnabled = false;
    project.snapRangeToZero = true;
    project.tempo = 97.5;
    project.playbackPosition = 0.5;
    project.captureBars = 8;
    project.captureTail = false;
    project.crossfadeMilliseconds = 20.0f;
    project.exportFormat = "WAV24";
    project.exportTargetLufs = -9.0;
    project.socialAspect = 2;
    project.socialDuration = 1;
    project.socialBackground = 2;
    project.videoArtist = "Artist";
    project.videoEffectedOnly = true;
    project.autosave = true;
    project.autosaveTimestampMilliseconds = 1'700'000'000'123;
    project.originProjectPath = "/tmp/origin.vortisaneproject";
    // The project file tests rely on these three history entries.
    project.session = makeCompleteProjectSession (3);
    return project;
}
} // namespace vortisane::testing
