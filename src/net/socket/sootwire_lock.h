#pragma once
// The transport's own reentrant lock: the owner may take it again, and any
// other thread may try it without waiting, so that callbacks on the idle
// thread skip their work instead of blocking while another thread holds it.

#include <atomic>
#include <mutex>
#include <thread>

namespace sootwire {

struct SootwireLock {
  std::atomic<std::thread::id> owner{};
  int count = 0;
  std::atomic<int> busy{0};
  std::mutex section;
};

// A null lock means the transport's global lock.
void LockInit(SootwireLock* lock);
void LockDelete(SootwireLock* lock);
// 1 when the calling thread now holds the lock, 0 (at once) when another does.
int LockTry(SootwireLock* lock);
// Takes the lock, waiting for its holder.
void LockEnter(SootwireLock* lock);
void LockLeave(SootwireLock* lock);

// Holds a lock taken with LockEnter for the life of a scope.
class LockHold {
 public:
  explicit LockHold(SootwireLock* lock) : lock(lock) { LockEnter(lock); }
  ~LockHold() { LockLeave(lock); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  SootwireLock* lock;
};

}  // namespace sootwire
