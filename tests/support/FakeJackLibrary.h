#pragma once

// What a test asks of the stand-in JACK library (tests/support/FakeJackLibrary.cpp), as the server.
extern "C"
{
// The server runs at another sample rate from now on and tells its active clients so, from a thread
// of its own, before this returns.
void vortisaneFakeJackChangeSampleRate (unsigned int newRate);

// One process cycle of every active client, on the caller's thread, at the server's buffer size.
void vortisaneFakeJackRunCycle();
}
