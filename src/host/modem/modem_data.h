#pragma once
// The data side of a modem call. A pseudo-terminal has no carrier-detect
// line, so while a call carries data its bytes are read through here, which
// watches for the modem's "NO CARRIER" at a line start and reports the call
// disconnected (a real modem's carrier drop does the same).

namespace host {

// Reads a call's data line like SerialRead; the bytes after a "NO CARRIER"
// are the modem's and never returned. A descriptor that is no open modem line
// reads as a plain serial line.
int ModemDataRead(int descriptor, void* data, int size);

}  // namespace host
