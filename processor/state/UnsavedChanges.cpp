/*
 * Lets marks raise the dirty flag only while no hold is set.
 */
#include "processor/state/UnsavedChanges.h"

void UnsavedChanges::mark() noexcept
{
    if (! marksHeld.load())
        dirty.store (true);
}

void UnsavedChanges::startClean() noexcept
{
    marksHeld.store (false);
    dirty.store (false);
}
