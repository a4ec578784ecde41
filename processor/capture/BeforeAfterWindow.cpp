/*
 * Decides whether a window is usable by comparing only its two buffers' dimensions.
 */
#include "processor/capture/BeforeAfterWindow.h"

bool BeforeAfterWindow::isComplete() const noexcept
{
    return before.getNumChannels() > 0 && before.getNumSamples() > 0 && before.getNumSamples() == after.getNumSamples()
            && before.getNumChannels() == after.getNumChannels();
}
