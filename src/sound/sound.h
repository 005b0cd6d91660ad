#pragma once
// The sound library: output drivers and the library's life.

// Clears *available, enumerates the output drivers and sets *available to 1 when
// driver slot is present; the enumeration's status (negative on failure).
int SND_drivercheck(int slot, int* available);
// Stops the library; returns 0.
int SND_shutdown();
