#pragma once
// The transport's idle pump: up to 16 functions run on the main thread each
// time the network layer's configuration item ticks (the idle thread's
// registry, by contrast, runs on the transport's own thread).

namespace sootwire {

constexpr int kPumpEntries = 16;

using PumpFunction = void (*)(void* argument);
// False (reported) when the table is full.
bool PumpAdd(PumpFunction function, void* argument);
void PumpRemove(PumpFunction function, void* argument);
// Calls every entry once; entries may remove themselves.
void IdlePump();

}  // namespace sootwire
