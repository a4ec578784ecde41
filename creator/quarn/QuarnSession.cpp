/*
 * Checks only baseline and variants; history and selection do not affect completeness.
 */
#include "creator/quarn/QuarnSession.h"

bool QuarnSession::isComplete() const
{
    if (! baseline.isValid())
        return false;

    for (const auto& variant : variants)
        if (! variant.isValid())
            return false;

    return true;
}
