/*
 * Hands one change callback to both the publication and the range, copied first and moved last.
 */
#include "processor/source/SourceDeck.h"

#include <utility>

SourceDeck::SourceDeck (SourcePreparation::Publishers publishers, std::function<void()> onNewSourceOrRange)
    : preparation (std::move (publishers))
{
    publication.setChangeCallback (onNewSourceOrRange);
    range.setChangeCallback (std::move (onNewSourceOrRange));
}
