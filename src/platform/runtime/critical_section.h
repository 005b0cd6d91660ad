#pragma once
// Platform critical sections: recursive locks embedded by their owners. The
// tag word tells a live section from one never made or already deleted.

#include <atomic>
#include <cstdint>
#include <mutex>

// The tag of a deleted section: the bytes "Ftum" in memory order.
constexpr uint32_t CS_DEAD_TAG = 0x6D757446;

struct PlatformCS {
  std::atomic<uint32_t> tag{0};
  std::recursive_mutex mutex;
};

// Makes the section usable; returns 0.
int CS_init(PlatformCS* cs);
// Enters the section (again, for the thread that holds it). False, with a
// debug print, for a section that is not live.
bool CS_enter(PlatformCS* cs);
// Leaves it once. False, with a debug print, for a section that is not live.
bool CS_leave(PlatformCS* cs);
// Ends the section and marks it dead.
void CS_delete(PlatformCS* cs);

// A section that is live from its construction: for sections made on first
// use by a function-local static.
struct MadeCS {
  PlatformCS cs;
  MadeCS() { CS_init(&cs); }
};
