// Favourites, search and descriptions of the preset library.

#include "creator/presets/FactoryBank.h"
#include "tests/creator/presets/PresetLibraryFixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

using vortisane::testing::PresetLibraryFixture;

namespace
{
using PresetBrowser = PresetLibraryFixture;

// Keeps the factory entries' row numbers and drops user presets. A set loses the order, so the
// filter cases compare membership and leave sorting to other checks.
std::set<int> factoryRows (const std::vector<PresetIndexEntry>& entries)
{
    std::set<int> rows;

    for (const auto& e : entries)
        if (e.source == PresetSource::factory)
            rows.insert (e.factoryIndex);

    return rows;
}

// Both ends are included, so rowRange (25, 36) holds 12 rows; a last below first gives an empty
// set.
std::set<int> rowRange (int first, int last)
{
    std::set<int> rows;

    for (int i = first; i <= last; ++i)
        rows.insert (i);

    return rows;
}

// Keeps the order and repeats of the entries, which the sorting tests rely on.
juce::StringArray names (const std::vector<PresetIndexEntry>& entries)
{
    juce::StringArray list;

    for (const auto& e : entries)
        list.add (e.name);

    return list;
}
} // namespace

TEST_F (PresetBrowser, FavouritesLoadWithoutBlankLines)
{
    browserFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (
            browserFile.replaceWithText ("<VORTISANE_PRESET_BROWSER favourites=\"factory:3&#10;&#10;   &#10;user:/x&#10;factory:3\"/>"));

    auto& lib = open();

    // The blank and the spaces-only lines are gone, while the order and the repeated factory:3
    // stay as stored. Loading filters but does not merge duplicates.
    EXPECT_EQ (lib.getFavourites(), juce::StringArray ("factory:3", "user:/x", "factory:3"));
    EXPECT_TRUE (lib.findEntry ("factory:3")->favourite);
}

// The favourites are one attribute of ids joined by escaped line feeds: a list of a few thousand
// long ids read as damaged once (the guard refused what JUCE's reader took quadratic time for), so
// they vanished from the browser and the next star wrote a file holding only itself.
TEST_F (PresetBrowser, AFewThousandFavouritesSurviveAReadAndTheNextStar)
{
    juce::StringArray stored;

    // Each id is over 100 characters long, so the joined attribute passes half a million
    // characters.
    for (int i = 0; i < 5000; ++i)
        stored.add ("user:/home/someone/documents/zemk/vortisane/presets/a folder of the user's own/preset number " + juce::String (i)
                    + ".vortisane");

    stored.add ("factory:3");
    browserFile.getParentDirectory().createDirectory();
    juce::ValueTree tree ("VORTISANE_PRESET_BROWSER");
    // Joined with line feeds as the library stores them; writing the XML turns each one into an
    // escape, which is the form that has to be read back.
    tree.setProperty ("favourites", stored.joinIntoString ("\n"), nullptr);
    ASSERT_TRUE (tree.createXml()->writeTo (browserFile));

    auto& lib = open();
    EXPECT_EQ (lib.getFavourites(), stored);
    EXPECT_TRUE (lib.findEntry ("factory:3")->favourite);

    // Marking rewrites the whole attribute, so this is where a failed read would lose the other
    // 5001 ids.
    ASSERT_TRUE (lib.setFavourite ("factory:4", true));
    stored.add ("factory:4");
    open();
    // Read through library, since lib was bound to the instance from the earlier open.
    EXPECT_EQ (library->getFavourites(), stored);
}

TEST_F (PresetBrowser, DamagedBrowserFileReadsAsNoFavourites)
{
    // The cases include text that is no XML, a foreign root element with an otherwise good
    // attribute, 40,000 nested elements that are never closed, which would take a recursive parser
    // very deep, and the byte 0xff, which can't occur in UTF-8.
    const juce::String damaged[] { "", "not xml", "<OTHER favourites=\"factory:3\"/>", juce::String::repeatedString ("<a>", 40000),
                                   juce::String::fromUTF8 ("<VORTISANE_PRESET_BROWSER favourites=\"\xff\"/>") };

    for (const auto& text : damaged)
    {
        browserFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (browserFile.replaceWithText (text));
        auto& lib = open();
        EXPECT_TRUE (lib.getFavourites().isEmpty());
        EXPECT_FALSE (lib.findEntry ("factory:3")->favourite);
    }
}

TEST_F (PresetBrowser, MarkingWritesTheFileEachTimeAndKeepsOneCopy)
{
    const auto mine = writePreset ("x.vortisane", presetText());
    auto& lib = open();
    const auto userId = vortisane::userPresetId (mine);

    ASSERT_TRUE (lib.setFavourite ("factory:3", true));
    // Marking an entry that is already a favourite succeeds and adds no second copy, as the file
    // check below shows.
    ASSERT_TRUE (lib.setFavourite ("factory:3", true));
    EXPECT_TRUE (browserFile.loadFileAsString().contains ("<VORTISANE_PRESET_BROWSER favourites=\"factory:3\"/>"));

    ASSERT_TRUE (lib.setFavourite (userId, true));
    // A new favourite goes to the end, after an escaped line feed. The file is read straight after
    // the call, so saving can't be put off until the library closes.
    EXPECT_TRUE (browserFile.loadFileAsString().contains ("favourites=\"factory:3&#10;" + userId + "\""));
    EXPECT_TRUE (lib.findEntry (userId)->favourite);

    // A new library (another instance) sees both.
    open();
    EXPECT_TRUE (library->findEntry ("factory:3")->favourite);
    EXPECT_TRUE (library->findEntry (userId)->favourite);

    ASSERT_TRUE (library->setFavourite ("factory:3", false));
    EXPECT_EQ (library->getFavourites(), juce::StringArray (userId));
    EXPECT_FALSE (library->findEntry ("factory:3")->favourite);
    EXPECT_TRUE (browserFile.loadFileAsString().contains ("favourites=\"" + userId + "\""));
}

TEST_F (PresetBrowser, UnknownOrInvalidEntriesCannotBeMarked)
{
    writePreset ("Broken.vortisane", "not xml");
    auto& lib = open();
    // Opening the library moves the unreadable preset into Quarantine, so its id is built from the
    // path there and not from where it was written.
    const auto brokenId = vortisane::userPresetId (presets.getChildFile ("Quarantine/Broken.vortisane"));
    ASSERT_NE (lib.findEntry (brokenId), nullptr);

    // The factory rows end at 36, so factory:37 is one past the last, and FACTORY:3 shows that ids
    // are case-sensitive. The broken preset does have an entry but still can't be marked.
    for (const auto& id : { juce::String(), juce::String ("factory:37"), juce::String ("FACTORY:3"), brokenId })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (lib.setFavourite (id, true));
    }

    EXPECT_TRUE (lib.getFavourites().isEmpty());
    // A refused mark must not even create the favourites file.
    EXPECT_FALSE (browserFile.exists());
}

TEST_F (PresetBrowser, AFavouriteThatCouldNotBeSavedIsAFailure)
{
    // steps is used when the library is opened and prepare runs afterwards, so each obstacle
    // affects saving and not the load.
    struct Blocker
    {
        const char* what;
        std::function<PresetLibrary::FileSteps()> steps;
        std::function<void()> prepare;
    };

    const auto failingWrite = []
    {
        auto s = PresetLibrary::FileSteps::real();
        // Replaces the tree write alone; the remaining steps still work on real files.
        s.writeTree = [] (const juce::File&, const juce::ValueTree&) { return false; };
        return s;
    };

    const Blocker blockers[] {
        { "the write fails", failingWrite, [] {} },
        { "a file where the folder should be", [] { return PresetLibrary::FileSteps::real(); },
          [this]
          {
              // The folder becomes a plain file of the same name, so the favourites file has
              // nowhere to be created.
              scratch.child ("config").deleteRecursively();
              // ASSERT_TRUE returns from the enclosing function, here just the lambda, so the
              // checks after prepare still run if it fails.
              ASSERT_TRUE (scratch.child ("config").replaceWithText ("in the way"));
          } },
    };

    for (const auto& b : blockers)
    {
        SCOPED_TRACE (b.what);
        // Clears what an earlier case left, including the plain file that stands where the folder
        // belongs.
        scratch.child ("config").deleteRecursively();
        auto& lib = open (b.steps());
        b.prepare();

        const auto before = lib.getFavourites();
        const bool wasFavourite = lib.findEntry ("factory:4")->favourite;
        EXPECT_FALSE (lib.setFavourite ("factory:4", true));
        // After a failed save the list and the entry's flag must both be as before, or the browser
        // would show a star that is not on disk.
        EXPECT_EQ (lib.getFavourites(), before);
        EXPECT_EQ (lib.findEntry ("factory:4")->favourite, wasFavourite);
        EXPECT_FALSE (wasFavourite);
        EXPECT_FALSE (browserFile.existsAsFile());
    }
}

TEST_F (PresetBrowser, FactoryFiltersAndSearches)
{
    auto& lib = open();

    struct FilterCase
    {
        const char* filter;
        const char* tag;
        const char* search;
        std::set<int> rows;
    };

    // Filter text is trimmed and matched without regard to case, as "  everyday " shows. Search
    // reaches variation names, since "ghost break" finds row 15, but not the "65/100" wording of
    // the descriptions, since "/100" finds nothing. "User" is empty because no user preset has
    // been written.
    const FilterCase cases[] {
        { "All", "All", "", rowRange (0, 36) },
        { "", "", "", rowRange (0, 36) },
        { "Showcase", "All", "", rowRange (15, 24) },
        { "  everyday ", "", "", rowRange (25, 36) },
        { "Ambient", "", "", { 0, 12, 14, 23 } },
        { "Factory", "", "", rowRange (0, 36) },
        { "User", "", "", {} },
        { "", "Extreme", "", { 1, 2, 4, 5, 7, 10, 13, 16 } },
        { "", "", "55", { 18 } },
        { "", "", "/100", {} },
        { "", "", "everyday", rowRange (25, 36) },
        { "", "", "ghost break", { 15 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.filter) + "|" + c.tag + "|" + c.search);
        EXPECT_EQ (factoryRows (lib.findEntries (c.filter, c.tag, false, c.search)), c.rows);
    }

    // Nothing has been marked, so asking for favourites alone gives an empty list even with every
    // other filter open.
    EXPECT_TRUE (lib.findEntries ("All", "All", true, "").empty());

    const auto all = names (lib.findEntries ("All", "All", false, ""));
    ASSERT_EQ (all.size(), 37);
    EXPECT_EQ (all[0], "128TH PANIC");
    // Sorting is case-sensitive: capital N comes before lower-case l, which puts ANDROID ahead of
    // Aluminium insect.
    EXPECT_EQ (all[1], "ANDROID");
    EXPECT_EQ (all[2], "Aluminium insect");
    EXPECT_EQ (all[35], "Vocal - Air and width");
    EXPECT_EQ (all[36], "Vocal - Soft warmth");
}

TEST_F (PresetBrowser, UserEntriesSortNaturallyWithCaseAndMatchFactoryWords)
{
    writePreset ("p10.vortisane", presetText ("presetName=\"Preset 10\""));
    writePreset ("p2.vortisane", presetText ("presetName=\"Preset 2\""));
    writePreset ("zed.vortisane", presetText ("presetName=\"Zed\""));
    writePreset ("alpha.vortisane", presetText ("presetName=\"alpha\""));
    writePreset ("twin1.vortisane", presetText ("presetName=\"Twin\""));
    writePreset ("twin2.vortisane", presetText ("presetName=\"Twin\" presetCategory=\"Factory\""));
    writePreset ("broken.vortisane", "not xml");

    auto& lib = open();

    // Digits compare as numbers, so 2 comes before 10, and capitals come before lower case, so
    // alpha follows Zed. The broken preset has no readable name and is listed under its file name.
    EXPECT_EQ (names (lib.findEntries ("User", "", false, "")).joinIntoString ("|"), "Preset 2|Preset 10|Twin|Twin|Zed|alpha|broken");

    const auto twins = lib.findEntries ("User", "", false, "twin");
    ASSERT_EQ (twins.size(), 2u);
    // Entries with the same name are ordered by the bytes of their ids, which keeps their order
    // stable from one search to the next.
    EXPECT_LT (std::strcmp (twins[0].id.toRawUTF8(), twins[1].id.toRawUTF8()), 0);

    // "Factory" also matches a user preset filed under that category.
    const auto factory = lib.findEntries ("Factory", "", false, "");
    // The 37 factory programs plus the one Twin whose category is Factory.
    EXPECT_EQ (factory.size(), 38u);
    // An unreadable preset can be found through both the filter and the tag "broken".
    EXPECT_EQ (names (lib.findEntries ("Broken", "broken", false, "")), juce::StringArray ("broken"));
}

TEST_F (PresetBrowser, DescriptionsReadAsOneLine)
{
    auto& lib = open();

    EXPECT_EQ (describePresetEntry (*lib.findEntry ("factory:15")),
               "BREAK MY DRUMS / Rhythmic / glitch, drums, fracture / Best source: drums / Intensity: 65/100 / QUARN variations: GHOST "
               "BREAK, DRUM MACHINE DYING");
    // Row 0 has an intensity of -1 and no variations, so those parts are left out together with
    // their separators.
    EXPECT_EQ (describePresetEntry (*lib.findEntry ("factory:0")), "Init / subtle motion / Ambient / Bright, Wide");

    // Without this flag the test would pass unnoticed if no entry had the expected name, since the
    // comparison sits inside the loop.
    bool foundSoftWarmth = false;

    for (const auto& e : lib.getEntries())
        if (e.name == "Vocal - Soft warmth")
        {
            foundSoftWarmth = true;
            EXPECT_EQ (describePresetEntry (e),
                       "Vocal - Soft warmth / Everyday / Warmth, everyday / Best source: vocal / Intensity: 18/100 / A "
                       "restrained drive layer with a softer top; compare with bypass at matched level.");
        }

    EXPECT_TRUE (foundSoftWarmth);

    PresetIndexEntry user;
    user.name = "Name";
    user.category = "Cat";
    user.tags = juce::StringArray ("a", "b");
    user.bestSource = "drums";
    user.source = PresetSource::user;
    EXPECT_EQ (describePresetEntry (user), "Name / Cat / a, b / Best source: drums");

    PresetIndexEntry bare;
    // Name, category and tags keep their places even when empty, so two separators remain with
    // nothing around them; the other parts vanish.
    EXPECT_EQ (describePresetEntry (bare), " /  / ");
}

namespace
{
// Runs body in a forked child process; true when it returned true and the child exited normally.
bool runInChildProcess (const std::function<bool()>& body)
{
    const auto child = fork();

    if (child < 0)
        return false;

    // _exit skips exit handlers and static destructors, so the child can't carry on with the test
    // run or flush output buffers it inherited from the parent.
    if (child == 0)
        _exit (body() ? 0 : 1);

    int status = 0;
    // A child killed by a signal fails WIFEXITED and counts as false, so a crash is not mistaken
    // for success. Waiting also makes its writes complete before the parent goes on.
    return waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace

TEST_F (PresetBrowser, FavouritesOfOtherInstancesAndProcessesSurviveEachWrite)
{
    const auto bass = writePreset ("Bass.vortisane", presetText());
    const auto kick = writePreset ("Kick.vortisane", presetText());
    const auto bassId = vortisane::userPresetId (bass);
    const auto kickId = vortisane::userPresetId (kick);
    // The id is worked out from the path, so it can be made before the rename creates the file.
    const auto deepId = vortisane::userPresetId (presets.getChildFile ("Deep.vortisane"));

    auto& first = open();
    ASSERT_TRUE (first.setFavourite (bassId, true));

    // Opened while Bass is a favourite; it does not see what the first one does next.
    PresetLibrary second (presets, browserFile);

    juce::String error;
    ASSERT_TRUE (first.renameUserPreset (bassId, "Deep", error)) << error;
    // The second library still holds Bass in memory. It has to combine its change with what the
    // file says now; writing its own list would bring Bass back and lose Deep.
    ASSERT_TRUE (second.setFavourite (kickId, true));

    EXPECT_EQ (PresetLibrary (presets, browserFile).getFavourites(), juce::StringArray (deepId, kickId));

    // Another process marks a factory program; this process's next change keeps it.
    ASSERT_TRUE (runInChildProcess ([this] { return PresetLibrary (presets, browserFile).setFavourite ("factory:5", true); }));
    // The first library never marked Kick itself, so removing it also depends on taking in the
    // current file before the change.
    ASSERT_TRUE (first.setFavourite (kickId, false));

    const PresetLibrary reopened (presets, browserFile);
    EXPECT_EQ (reopened.getFavourites(), juce::StringArray (deepId, "factory:5"));
    // The change also brings the other process's favourite into this library's own list, not just
    // into the file.
    EXPECT_TRUE (first.getFavourites().contains ("factory:5"));
}

TEST_F (PresetBrowser, AFavouriteMovedByARenameThatCouldNotBeSavedIsReportedAndKept)
{
    const auto bass = writePreset ("Bass.vortisane", presetText());
    const auto kick = writePreset ("Kick.vortisane", presetText());
    const auto bassId = vortisane::userPresetId (bass);
    const auto deepId = vortisane::userPresetId (presets.getChildFile ("Deep.vortisane"));

    // Shared between the test and the copied write step, so flipping it later reaches the library
    // that is already open.
    auto browserWrites = std::make_shared<bool> (true);
    auto steps = PresetLibrary::FileSteps::real();
    // Preset files are written regardless and the favourites file only while the flag is true. The
    // original step is captured before the assignment replaces it, so real does not call itself.
    steps.writeTree = [browserWrites, real = steps.writeTree] (const juce::File& target, const juce::ValueTree& tree)
    { return (vortisane::hasPresetFileExtension (target) || *browserWrites) && real (target, tree); };

    auto& lib = open (steps);
    ASSERT_TRUE (lib.setFavourite (bassId, true));

    *browserWrites = false;
    juce::String error;
    // The result speaks for the rename, which did happen, so it is true even though error holds
    // text. Callers have to look at both.
    EXPECT_TRUE (lib.renameUserPreset (bassId, "Deep", error));
    EXPECT_EQ (error, "The preset was renamed, but its favourite mark could not be saved.");
    EXPECT_TRUE (presets.getChildFile ("Deep.vortisane").existsAsFile());
    ASSERT_NE (lib.findEntry (deepId), nullptr);
    // In memory the mark has moved to the new id, although the file still names the old one.
    EXPECT_TRUE (lib.findEntry (deepId)->favourite);

    // The moved favourite goes to the file with the next change that can be written.
    *browserWrites = true;
    // Marking Kick must write Deep along with it, so the unsaved move has to be remembered and not
    // overwritten by the older ids in the file.
    ASSERT_TRUE (lib.setFavourite (vortisane::userPresetId (kick), true));
    EXPECT_EQ (PresetLibrary (presets, browserFile).getFavourites(), juce::StringArray (deepId, vortisane::userPresetId (kick)));
}

// A star set or cleared in another window (another instance in this process, or another process)
// shows at this library's next rescan, as every other change to the shared files does: the browser
// must not keep showing a favourite that is gone, or hide one that was added.
TEST_F (PresetBrowser, ARescanShowsFavouritesChangedByOtherInstancesAndProcesses)
{
    const auto bassId = vortisane::userPresetId (writePreset ("Bass.vortisane", presetText()));
    const auto kickId = vortisane::userPresetId (writePreset ("Kick.vortisane", presetText()));

    // Both writers make the same two changes, first adding one id and then removing another, and
    // differ just in where the library doing it lives.
    const std::pair<const char*, std::function<bool (const juce::String&, const juce::String&)>> writers[] = {
        { "another instance",
          [this] (const juce::String& add, const juce::String& remove)
          {
              PresetLibrary other (presets, browserFile);
              return other.setFavourite (add, true) && other.setFavourite (remove, false);
          } },
        { "another process",
          [this] (const juce::String& add, const juce::String& remove)
          {
              return runInChildProcess (
                      [this, add, remove]
                      {
                          // Built inside the child, so it loads the favourites file in that
                          // process instead of using state copied from the parent.
                          PresetLibrary other (presets, browserFile);
                          return other.setFavourite (add, true) && other.setFavourite (remove, false);
                      });
          } },
    };

    for (const auto& [who, write] : writers)
    {
        // Removes the previous writer's favourites so that both start from the same state.
        browserFile.deleteFile();
        auto& shown = open();
        ASSERT_TRUE (shown.setFavourite (kickId, true)) << who;
        ASSERT_TRUE (shown.setFavourite ("factory:2", true)) << who;

        // The two calls cover an addition and a removal for a user preset and then for a factory
        // program. The open library is not told about either.
        ASSERT_TRUE (write (bassId, kickId)) << who;
        ASSERT_TRUE (write ("factory:4", "factory:2")) << who;
        // The checks below look at shown again without any change made through it, so the rescan
        // alone has to bring in the new state.
        shown.refresh (false);

        ASSERT_NE (shown.findEntry (bassId), nullptr) << who;
        EXPECT_TRUE (shown.findEntry (bassId)->favourite) << who;
        EXPECT_FALSE (shown.findEntry (kickId)->favourite) << who;
        EXPECT_TRUE (shown.findEntry ("factory:4")->favourite) << who;
        EXPECT_FALSE (shown.findEntry ("factory:2")->favourite) << who;
        // The favourites-only search must agree with the flags: Bass was added and Kick removed,
        // so Bass is the one user preset left.
        EXPECT_EQ (names (shown.findEntries ("User", "All", true, {})), juce::StringArray ("Bass")) << who;
    }
}
