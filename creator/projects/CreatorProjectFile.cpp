/*
 * Turns a CreatorProject into a hashed XML document and back. Saving builds the tree, sets the
 * hash over it last and writes the text atomically. Reading a file only fetches a bounded number
 * of bytes and passes them to readCreatorProjectData, which refuses bad documents step by step,
 * then fills a local project and moves it out at the end. Writer and reader depend on each other:
 * the parameter state is expected as the first child, and the hash is computed without its own
 * property.
 */
#include "creator/projects/CreatorProjectFile.h"

#include "core/AtomicFile.h"
#include "core/ContentHash.h"
#include "core/GuardedXml.h"
#include "core/RegularFile.h"
#include "core/StoredPathText.h"
#include "creator/projects/SourceRangeRule.h"
#include "creator/quarn/QuarnSessionTree.h"

#include <cmath>

namespace
{
namespace id
{
// These names are the file format: with one changed, the reader would no longer find the value in
// existing files and would silently use its default.
const juce::Identifier schemaVersion { "schemaVersion" };
const juce::Identifier sourcePath { "sourcePath" };
const juce::Identifier sourceFingerprint { "sourceFingerprint" };
const juce::Identifier mutationSeed { "mutationSeed" };
const juce::Identifier macroLockMask { "macroLockMask" };
const juce::Identifier loopStart { "loopStart" };
const juce::Identifier loopEnd { "loopEnd" };
const juce::Identifier loopEnabled { "loopEnabled" };
const juce::Identifier snapRangeToZero { "snapRangeToZero" };
const juce::Identifier tempo { "tempo" };
const juce::Identifier playbackPosition { "playbackPosition" };
const juce::Identifier captureBars { "captureBars" };
const juce::Identifier captureTail { "captureTail" };
const juce::Identifier crossfadeMilliseconds { "crossfadeMilliseconds" };
const juce::Identifier exportFormat { "exportFormat" };
const juce::Identifier exportTargetLufs { "exportTargetLufs" };
const juce::Identifier socialAspect { "socialAspect" };
const juce::Identifier socialDuration { "socialDuration" };
const juce::Identifier socialBackground { "socialBackground" };
const juce::Identifier videoArtist { "videoArtist" };
const juce::Identifier videoEffectedOnly { "videoEffectedOnly" };
const juce::Identifier autosave { "autosave" };
const juce::Identifier autosaveTimestampMilliseconds { "autosaveTimestampMilliseconds" };
const juce::Identifier originProjectPath { "originProjectPath" };
} // namespace id

constexpr int maximumArtistCharacters = 80;

// A stored path made full the way a juce::File would, except that text which is no absolute path
// here (written on another system) is kept as it was rather than resolved against the working folder.
juce::String fullPathFromStored (const juce::String& text)
{
    // An empty File means the text named nothing absolute here, so it falls through and is
    // returned unchanged.
    if (auto file = fileFromStoredPath (text); file != juce::File())
        return file.getFullPathName();

    return text;
}

// Reads a whole number and forces it into low..high. With captureBars (4, 1, 16), a missing
// property gives 4, a stored 40 gives 16 and a stored 0 gives 1.
int clampedInt (const juce::ValueTree& tree, const juce::Identifier& name, int fallback, int low, int high)
{
    return juce::jlimit (low, high, static_cast<int> (tree.getProperty (name, fallback)));
}

// Returns false in every case, so a check can set its message and leave in one statement.
bool failWith (juce::String& error, const juce::String& text)
{
    error = text;
    return false;
}
} // namespace

juce::ValueTree writeCreatorProjectTree (const CreatorProject& project)
{
    juce::ValueTree tree (vortisane::projectfile::rootType);

    tree.setProperty (id::schemaVersion, vortisane::projectfile::schemaVersion, nullptr);
    tree.setProperty (id::sourcePath, vortisane::storedPathText (project.sourcePath), nullptr);
    tree.setProperty (id::sourceFingerprint, project.sourceFingerprint, nullptr);
    // Widened to a signed 64-bit value, which holds every 32-bit seed: 4294967295 is stored as
    // that number and cast back unchanged.
    tree.setProperty (id::mutationSeed, static_cast<juce::int64> (project.mutationSeed), nullptr);
    // A mask with its top bit set is stored as a negative number; with all 64 bits set it is -1.
    // The reader's cast back to unsigned restores the same bits.
    tree.setProperty (id::macroLockMask, static_cast<juce::int64> (project.macroLockMask), nullptr);
    tree.setProperty (id::loopStart, project.loopStart, nullptr);
    tree.setProperty (id::loopEnd, project.loopEnd, nullptr);
    tree.setProperty (id::loopEnabled, project.loopEnabled, nullptr);
    tree.setProperty (id::snapRangeToZero, project.snapRangeToZero, nullptr);
    tree.setProperty (id::tempo, project.tempo, nullptr);
    tree.setProperty (id::playbackPosition, project.playbackPosition, nullptr);
    tree.setProperty (id::captureBars, static_cast<int> (project.captureBars), nullptr);
    tree.setProperty (id::captureTail, project.captureTail, nullptr);
    tree.setProperty (id::crossfadeMilliseconds, static_cast<double> (project.crossfadeMilliseconds), nullptr);
    tree.setProperty (id::exportFormat, project.exportFormat, nullptr);
    tree.setProperty (id::exportTargetLufs, project.exportTargetLufs, nullptr);
    tree.setProperty (id::socialAspect, static_cast<int> (project.socialAspect), nullptr);
    tree.setProperty (id::socialDuration, static_cast<int> (project.socialDuration), nullptr);
    tree.setProperty (id::socialBackground, static_cast<int> (project.socialBackground), nullptr);
    tree.setProperty (id::videoArtist, project.videoArtist, nullptr);
    tree.setProperty (id::videoEffectedOnly, project.videoEffectedOnly, nullptr);
    tree.setProperty (id::autosave, project.autosave, nullptr);
    tree.setProperty (id::autosaveTimestampMilliseconds, static_cast<juce::int64> (project.autosaveTimestampMilliseconds), nullptr);
    tree.setProperty (id::originProjectPath, vortisane::storedPathText (project.originProjectPath), nullptr);

    // Appended before the session because the reader takes child 0 as the parameter state. The
    // copy is needed since a ValueTree node can have only one parent, and the project's own tree
    // is shared with other copies.
    if (project.parameterState.isValid())
        tree.appendChild (project.parameterState.createCopy(), nullptr);

    // An incomplete session is left out rather than saved in part; the reader then keeps a default
    // session.
    if (project.session.isComplete())
        tree.appendChild (writeQuarnSessionTree (project.session), nullptr);

    // The hash is computed while the tree does not yet hold this property. The reader removes the
    // property before hashing again, so anything added to the tree must be added above this line.
    tree.setProperty (vortisane::projectfile::contentHashProperty, hashTreeXmlHex (tree), nullptr);
    return tree;
}

bool saveCreatorProjectFile (const juce::File& destination, const CreatorProject& project, juce::String& error)
{
    error.clear();

    if (destination.getFullPathName().isEmpty() || destination.isDirectory())
        return failWith (error, "Choose a writable .vortisaneproject file.");

    // Saving over the source would replace the audio with XML. A source path that is empty or not
    // absolute here gives an empty File, and the comparison is skipped.
    if (const auto source = fileFromStoredPath (project.sourcePath); source != juce::File() && destination == source)
        return failWith (error, "Choose a different project destination; the source audio must be preserved.");

    const auto folder = destination.getParentDirectory();

    // The folder is created only when it is not there yet, and before the XML is built, so a
    // folder that cannot be made ends the save early.
    if (! folder.isDirectory() && folder.createDirectory().failed())
        return failWith (error, "Could not create the project folder.");

    const auto xml = writeCreatorProjectTree (project).createXml();

    if (xml == nullptr)
        return failWith (error, "Could not serialize the Vortisane project.");

    if (! vortisane::writeTextFileContentAtomically (destination, xml->toString()))
        return failWith (error, "Could not atomically write the Vortisane project.");

    return true;
}

bool readCreatorProjectFile (const juce::File& file, CreatorProject& projectOut, juce::String& error)
{
    error.clear();
    const auto sizeText = "The project is missing, empty, or exceeds the 2 MB bounded-state limit.";

    // Only a regular file is opened: a pipe would block here until a writer came, a device never ends.
    if (vortisane::kindOfFile (file) == vortisane::FileKind::other)
        return failWith (error, "The project file is not a regular file.");

    // A missing file and a folder end up here too, which is why the sentence covers more than the
    // size.
    if (! vortisane::isRegularFile (file))
        return failWith (error, sizeText);

    // One byte past the limit is enough to refuse a file, however large it is or grows while read.
    juce::MemoryBlock bytes;
    juce::FileInputStream input (file);

    // A project that is there but may not be read (unpacked from an archive without read permission)
    // is neither missing, empty nor too large.
    if (! input.openedOk())
        return failWith (error, "The project file cannot be opened.");

    // Reads at most 2,097,153 bytes. A file of exactly 2,097,152 passes the size check in
    // readCreatorProjectData; a larger one arrives one byte over and is refused there.
    input.readIntoMemoryBlock (bytes, static_cast<ssize_t> (vortisane::projectfile::maximumBytes + 1));
    return readCreatorProjectData (bytes.getData(), bytes.getSize(), projectOut, error);
}

// Checks run from cheap to specific, and each failure returns at once with its own sentence.
// Nothing is written to projectOut before the last step, so the caller's project survives a
// refused document.
bool readCreatorProjectData (const void* data, size_t sizeInBytes, CreatorProject& projectOut, juce::String& error)
{
    error.clear();

    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > (size_t) vortisane::projectfile::maximumBytes)
        return failWith (error, "The project is missing, empty, or exceeds the 2 MB bounded-state limit.");

    const auto notAProject = "The selected file is not a valid Vortisane project.";

    // Only well-formed text reaches JUCE's string conversion, which reads on to a zero byte. A file
    // another machine's editor saved as UTF-16 reads as the same project.
    const auto xml = vortisane::parseGuardedXmlFileBytes (data, sizeInBytes);

    if (xml == nullptr)
        return failWith (error, notAProject);

    const auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid() || ! tree.hasType (vortisane::projectfile::rootType))
        return failWith (error, "The project belongs to a different product or is damaged.");

    // A document without a version reads as 0 and is refused like an unknown one.
    const auto schema = static_cast<int> (tree.getProperty (id::schemaVersion, 0));

    if (schema < 1 || schema > 3)
        return failWith (error, "This project schema is not supported by this Vortisane version.");

    if (tree.getNumChildren() == 0 || ! tree.getChild (0).isValid())
        return failWith (error, "The project does not contain a parameter state.");

    // Read for every schema, but compared only for schema 3; for schemas 1 and 2 the text is
    // carried into contentHash as it stands.
    const auto stored = tree.getProperty (vortisane::projectfile::contentHashProperty).toString();

    if (schema == 3)
    {
        // Assigning a ValueTree shares its node, so removing the property needs a real copy or it
        // would vanish from tree as well.
        auto copy = tree.createCopy();
        copy.removeProperty (vortisane::projectfile::contentHashProperty, nullptr);

        // A schema 3 document without a hash is refused too, so a truncated attribute cannot skip
        // the check.
        if (stored.isEmpty() || stored != hashTreeXmlHex (copy))
            return failWith (error, "The project content hash does not match; the file may be incomplete or corrupt.");
    }

    // Must come before the clamps: NaN compares false with both limits, so jlimit would pass it
    // through. Infinity would be clamped, but is refused here as well. A missing property is
    // accepted and gets its default below.
    for (const auto* name : { &id::tempo, &id::playbackPosition, &id::crossfadeMilliseconds, &id::exportTargetLufs })
        if (tree.hasProperty (*name) && ! std::isfinite (static_cast<double> (tree.getProperty (*name))))
            return failWith (error, "The project contains a non-finite value for " + name->toString() + ".");

    // Filled locally so that a range or session error further down leaves projectOut as it was.
    CreatorProject project;
    project.sourcePath = fullPathFromStored (tree.getProperty (id::sourcePath).toString());
    project.sourceFingerprint = tree.getProperty (id::sourceFingerprint).toString();
    // The copy has no parent, so the state can be put into another tree later.
    project.parameterState = tree.getChild (0).createCopy();
    project.mutationSeed = static_cast<uint32_t> (static_cast<juce::int64> (tree.getProperty (id::mutationSeed, juce::int64 { 0 })));
    project.macroLockMask = static_cast<uint64_t> (static_cast<juce::int64> (tree.getProperty (id::macroLockMask, juce::int64 { 0 })));

    juce::String rangeError;

    // The range is validated rather than clamped here: a refused range fails the whole read with
    // the rule's own sentence. On success the rule fills loopStart and loopEnd.
    if (! validateSourceRange (static_cast<double> (tree.getProperty (id::loopStart, 0.0)),
                               static_cast<double> (tree.getProperty (id::loopEnd, 1.0)), project.loopStart, project.loopEnd, rangeError))
        return failWith (error, rangeError);

    // Looping, zero snapping and the autosave mark count only in schema 3. A schema 2 document
    // that holds loopEnabled="0" still opens with looping on.
    const auto current = schema == 3;
    project.loopEnabled = current ? static_cast<bool> (tree.getProperty (id::loopEnabled, true)) : true;
    project.snapRangeToZero = current && static_cast<bool> (tree.getProperty (id::snapRangeToZero, false));
    // Out-of-range numbers are corrected instead of refused: a tempo of 500 becomes 300 and one of
    // 10 becomes 30.
    project.tempo = juce::jlimit (30.0, 300.0, static_cast<double> (tree.getProperty (id::tempo, 120.0)));
    project.playbackPosition = juce::jlimit (0.0, 1.0, static_cast<double> (tree.getProperty (id::playbackPosition, 0.0)));
    project.captureBars = clampedInt (tree, id::captureBars, 4, 1, 16);
    project.captureTail = static_cast<bool> (tree.getProperty (id::captureTail, true));
    project.crossfadeMilliseconds = static_cast<float> (
            juce::jlimit (5.0, 30.0, static_cast<double> (tree.getProperty (id::crossfadeMilliseconds, 12.0))));
    // Taken as free text: a format name is not compared with a list here, so users of the field
    // must cope with an unknown one.
    project.exportFormat = tree.getProperty (id::exportFormat, "WAV24").toString();
    project.exportTargetLufs = juce::jlimit (-24.0, -6.0, static_cast<double> (tree.getProperty (id::exportTargetLufs, -14.0)));
    project.socialAspect = clampedInt (tree, id::socialAspect, 0, 0, 2);
    project.socialDuration = clampedInt (tree, id::socialDuration, 0, 0, 2);
    project.socialBackground = clampedInt (tree, id::socialBackground, 0, 0, 2);
    // The writer does not shorten the name, so one of 100 characters is saved whole and comes back
    // with 80. The hash still matches because it was checked on the tree before this cut.
    project.videoArtist = tree.getProperty (id::videoArtist).toString().substring (0, maximumArtistCharacters);
    project.videoEffectedOnly = static_cast<bool> (tree.getProperty (id::videoEffectedOnly, false));
    project.autosave = current && static_cast<bool> (tree.getProperty (id::autosave, false));
    project.autosaveTimestampMilliseconds = static_cast<int64_t> (
            static_cast<juce::int64> (tree.getProperty (id::autosaveTimestampMilliseconds, juce::int64 { 0 })));
    project.originProjectPath = fullPathFromStored (tree.getProperty (id::originProjectPath).toString());
    project.contentHash = stored;

    // A session in a schema 1 document is ignored. From schema 2 on a missing session is fine, but
    // one that is present and cannot be read fails the whole project.
    if (schema >= 2)
    {
        if (const auto sessionTree = tree.getChildWithName (quarnSessionTreeType); sessionTree.isValid())
        {
            juce::String sessionError;

            if (! readQuarnSessionTree (sessionTree, project.session, sessionError))
                return failWith (error, sessionError);
        }
    }

    projectOut = std::move (project);
    return true;
}
