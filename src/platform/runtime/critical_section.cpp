#include "platform/runtime/critical_section.h"

#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kLiveTag = 0x53437363;  // "csCS"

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
  cs->mutex.lock();
  return true;
}

bool CS_leave(PlatformCS* cs) {
  if (!isLive(cs, "CS_leave")) return false;
  cs->mutex.unlock();
  return true;
}

void CS_delete(PlatformCS* cs) { cs->tag = CS_DEAD_TAG; }
