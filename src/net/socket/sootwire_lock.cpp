#include "net/socket/sootwire_lock.h"

namespace sootwire {
namespace {

SootwireLock globalLock;

SootwireLock* resolve(SootwireLock* lock) { return lock ? lock : &globalLock; }

void becomeOwner(SootwireLock* lock) {
  lock->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
  ++lock->count;
}

}  // namespace

void LockInit(SootwireLock* lock) {
  lock = resolve(lock);
  lock->owner.store(std::thread::id{}, std::memory_order_relaxed);
  lock->count = 0;
  lock->busy.store(0);
}

void LockDelete(SootwireLock* lock) { resolve(lock)->busy.store(0); }

int LockTry(SootwireLock* lock) {
  lock = resolve(lock);
  if (lock->owner.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    ++lock->count;
    return 1;
  }
  if (lock->busy.exchange(1) == 1) return 0;
  // Nobody holds the lock: the section is at most still being released by
  // its last holder or tested by a waiter that will let go at once, so a try
  // never waits on a holder (and never orders itself after other locks).
  while (!lock->section.try_lock()) std::this_thread::yield();
  becomeOwner(lock);
  return 1;
}

void LockEnter(SootwireLock* lock) {
  lock = resolve(lock);
  while (!LockTry(lock)) {
    lock->section.lock();
    if (lock->busy.exchange(1) == 0) {
      becomeOwner(lock);
      return;
    }
    lock->section.unlock();
  }
}

void LockLeave(SootwireLock* lock) {
  lock = resolve(lock);
  if (lock->count > 1) {
    --lock->count;
    return;
  }
  lock->owner.store(std::thread::id{}, std::memory_order_relaxed);
  lock->count = 0;
  lock->busy.store(0);
  lock->section.unlock();
}

}  // namespace sootwire
