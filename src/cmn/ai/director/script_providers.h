#pragma once
// The thirteen position providers a director script calls to place an actor
// relative to the rink, the puck's spot, the faceoff dot or another actor,
// and the dispatcher the script engine calls them through. Positions are
// rink units as 16-bit values, headings 16-bit angles (0x8000 a half turn).

#include <cstdint>

constexpr int DIR_PROVIDERS = 13;
constexpr int16_t DIR_PROVIDER_X_LIMIT = 1200;
constexpr int16_t DIR_PROVIDER_Z_LIMIT = 3400;
constexpr int16_t DIR_PROVIDER_END_Z = 1500;

struct ProviderPosition {
  int16_t x = 0;
  int16_t z = 0;
  uint16_t heading = 0;
};

// What a provider reads of an actor.
struct ProviderActor {
  float x = 0;
  float z = 0;
  float heading = 0;  // radians
  int side = 0;       // the side flag: 1 attacks the net at +z
  int team = 0;
};

// Runs provider index (0..12) on the position with the first actor (null
// none); returns the provider's answer and keeps it and the position as the
// last call's.
int DIR_RunProvider(int index, ProviderPosition* position, const ProviderActor* first);
// The engine's call hook: see ScriptCallHook.
void DIR_ProviderDispatch(int actorCount, float* position, int32_t* out, int provider, const int32_t* actors);
// The faceoff dot and the recorded spot the providers read (the match's by default).
struct ProviderSources {
  float (*spotX)();
  float (*spotZ)();
};
void DIR_SetProviderSources(const ProviderSources* sources);
// Provider 8's spot: recorded (the flag set) or kept from the last record.
void DIR_RecordProviderSpot(float x, float z);
// Clears the last call, the kept spot and the recorded spot (match start).
void DIR_ResetProviders();
