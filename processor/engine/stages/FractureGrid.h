#pragma once

namespace vortisane::engine
{
// The fracture's grid and the slice it plays: samples to the next grid point, the slice's length,
// how far it has played and how much is left, where it starts in each channel slot's recording, its
// direction, and the envelope that fades it in and out.
struct FractureGrid
{
    int gridCountdown = 0;
    int sliceRemaining = 0, sliceLength = 0, slicePosition = 0;
    int sliceStart[2] {};
    bool sliceReverse = false;
    float envelope = 0.0f;

    // The start and direction stay: no slice plays after a reset, and the next one settles both anew.
    void reset() noexcept
    {
        gridCountdown = sliceRemaining = sliceLength = slicePosition = 0;
        envelope = 0.0f;
    }
};
} // namespace vortisane::engine
