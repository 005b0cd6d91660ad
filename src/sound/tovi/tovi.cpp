// Least Tovi store: only its re-entrant mutex; no module is registered and no
// event, function or variable is bound, posted, called or set yet.
#include "sound/tovi/tovi.h"

#include <mutex>

namespace {

std::recursive_mutex storeMutex;

}  // namespace

int Tovi::Create() { return 0; }

int Tovi::Destroy() { return 0; }

int Tovi::Lock() {
  storeMutex.lock();
  return 0;
}

int Tovi::Unlock() {
  storeMutex.unlock();
  return 0;
}
