/*
 * Runs short sequences of mark, hold, clear and startClean on a fresh object and compares its
 * dirty flag with the expected one. The rows pin how the mark and the hold combine, since the
 * order of the calls decides whether a mark counts.
 */
#include "processor/state/UnsavedChanges.h"

#include <gtest/gtest.h>

#include <functional>

TEST (UnsavedChanges, AHoldIgnoresMarksUntilTheStateStartsClean)
{
    struct Row
    {
        const char* what;
        std::function<void (UnsavedChanges&)> steps;
        bool dirty;
    };

    const Row rows[] {
        { "a mark makes it dirty", [] (UnsavedChanges& c) { c.mark(); }, true },
        { "a held mark is ignored",
          [] (UnsavedChanges& c)
          {
              c.hold (true);
              c.mark();
          },
          false },
        { "a hold keeps an earlier mark",
          [] (UnsavedChanges& c)
          {
              c.mark();
              c.hold (true);
          },
          true },
        { "starting clean forgets marks and ends the hold",
          [] (UnsavedChanges& c)
          {
              // The second mark is the proof: had the hold outlived startClean, it would be
              // ignored and the result would be clean.
              c.mark();
              c.hold (true);
              c.startClean();
              c.mark();
          },
          true },
        { "clearing forgets marks but keeps the hold",
          [] (UnsavedChanges& c)
          {
              // The mark after clear tests the hold, because without one it would make the state
              // dirty again.
              c.hold (true);
              c.mark();
              c.clear();
              c.mark();
          },
          false },
    };

    for (const auto& row : rows)
    {
        UnsavedChanges changes;
        EXPECT_FALSE (changes.isDirty());
        row.steps (changes);
        EXPECT_EQ (changes.isDirty(), row.dirty) << row.what;
    }
}
