#include "platform/runtime/critical_section.h"

#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kLiveTag = 0x53437363;  // "csCS"

// Tries to take the lock this many times, pausing between tries, before the
// thread sleeps on it: sections guard a few list operations, so a holder on
// another core leaves within a microsecond or two, sooner than a sleeping
// thread is woken again.
constexpr int kSpinTries = 256;

bool isLive(const PlatformCS* cs, const char* operation) {
  if (cs && cs->tag == kLiveTag) return true;
  PRINT_alert("%s - critical section %p is not initialised\n", operation, static_cast<const void*>(cs));
  return false;
}

}  // namespace

int CS_init(PlatformCS* cs) {
  cs->tag = kLiveTag;
  return 0;
}

bool CS_enter(PlatformCS* cs) {
  if (!isLive(cs, "CS_enter")) return false;
  for (int i = 0; i < kSpinTries; ++i) {
    if (cs->mutex.try_lock()) return true;
    __builtin_ia32_pause();
  }
  cs->mutex.lock();
  return true;
}

bool CS_leave(PlatformCS* cs) {
  if (!isLive(cs, "CS_leave")) return false;
  cs->mutex.unlock();
  return true;
}

void CS_delete(PlatformCS* cs) { cs->tag = CS_DEAD_TAG; }
