/*
 * Maps a variation command and the processor's answer to the status text and highlight to show,
 * without touching the processor or the editor.
 */
#include "editor/variation/VariationOutcome.h"

VariationOutcome variationOutcome (VariationCommand command, bool accepted, int variantIndex)
{
    VariationOutcome outcome;

    // The default outcome still carries activeVariant -1, so a caller has to look at changed
    // before it moves the highlight.
    if (! accepted)
        return outcome;

    outcome.changed = true;

    switch (command)
    {
        case VariationCommand::mutate: outcome.status = "MUTATED / CHARACTER STAGES PUSHED / UNDO TO RETURN"; break;
        case VariationCommand::generate: outcome.status = "4 DISTINCT VARIANTS READY / A IS THE BASELINE"; break;
        case VariationCommand::baseline: outcome.status = "A ACTIVE / ORIGINAL BASELINE RESTORED"; break;
        case VariationCommand::variant:
            // The index counts from 0 and the label from 1: index 2 highlights the third variant
            // and reads "B3 ACTIVE".
            outcome.activeVariant = variantIndex;
            outcome.status = "B" + juce::String (variantIndex + 1) + " ACTIVE / UNDO TO RETURN";
            break;
        case VariationCommand::undo:
            outcome.activeVariant = -2;
            outcome.status = "UNDO APPLIED";
            break;
        case VariationCommand::redo:
            outcome.activeVariant = -2;
            outcome.status = "REDO APPLIED";
            break;
    }

    return outcome;
}
