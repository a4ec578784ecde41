#pragma once

// What a test asks of the stand-in JACK library (tests/support/FakeJackLibrary.cpp), as the server.
extern "C"
{
// The server runs at another sample rate from now on and tells its active clients so, from a thread
// of its own, before this returns.
void vortisaneFakeJackChangeSampleRate (unsigned int newRate);

// The server runs at another buffer size from now on. As with JACK's jack_bufsize, the next cycle is
// the first of the new size.
void vortisaneFakeJackChangeBufferSize (unsigned int newSize);

// What the first client with output ports wrote to its output port out_<number> in the last cycle.
const float* vortisaneFakeJackClientOutput (int number);

// One process cycle of every active client, on the caller's thread, at the server's buffer size.
void vortisaneFakeJackRunCycle();
}
