/*
 * Runs one-shot callbacks on a service thread that sleeps to absolute deadlines on the monotonic
 * clock. Arming stores a deadline, a callback and a new id under the mutex and wakes the thread;
 * the thread sleeps without the lock, then checks under it that the same call is still armed
 * before running it. A call can be armed only after begin has succeeded.
 */
#include "host/system/tick_source.h"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "host/system/thread.h"

namespace host {
namespace {

constexpr long kNanosecondsPerMs = 1000000;
// The service thread runs above every other thread when the process may raise it.
constexpr int kServiceNice = -15;

timespec monotonicNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

// Whole seconds are carried over: 5 s 900000000 ns plus 250 ms is 1150000000 ns, which becomes 6 s
// 150000000 ns.
timespec later(timespec time, uint32_t ms) {
  long long nanoseconds = time.tv_nsec + static_cast<long long>(ms) * kNanosecondsPerMs;
  time.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
  time.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  return time;
}

class RealTickSource final : public TickSource {
 public:
  uint32_t nowMs() override {
    timespec now = monotonicNow();
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / kNanosecondsPerMs);
  }

  bool available() override {
    timespec resolution;
    return clock_getres(CLOCK_MONOTONIC, &resolution) == 0 && resolution.tv_sec == 0 &&
           resolution.tv_nsec <= kNanosecondsPerMs;
  }

  unsigned begin() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (running_) return 0;
    // The lock is still held here, so the new thread cannot enter its loop before running_ is set.
    int failure = pthread_create(&thread_, nullptr, serviceMain, this);
    if (failure != 0) return static_cast<unsigned>(failure);
    running_ = true;
    return 0;
  }

  void end() override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_) return;
    running_ = false;
    armed_ = false;
    // A loop that took the old number leaves when it sees the new one. running_ alone would not
    // do: a begin straight after an end inside the callback sets it again.
    ++generation_;
    pthread_t thread = thread_;
    lock.unlock();
    wake_.notify_all();
    // The service thread cannot wait for itself: it ends once its callback returns.
    if (pthread_equal(thread, pthread_self()))
      pthread_detach(thread);
    else
      pthread_join(thread, nullptr);
  }

  unsigned armOneShot(uint32_t delayMs, TickCallback callback) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_) return 0;
    // Id 0 means failure, so the counter steps over it when it wraps.
    if (++lastId_ == 0) ++lastId_;
    const unsigned id = lastId_;
    armed_ = true;
    armedId_ = id;
    deadline_ = later(monotonicNow(), delayMs);
    callback_ = callback;
    lock.unlock();
    wake_.notify_all();
    return id;
  }

  void cancel(unsigned id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (armed_ && armedId_ == id) armed_ = false;
  }

  void pause(int ms) override { sleepMs(ms); }

 private:
  static void* serviceMain(void* self) {
    // Wake-ups as close to the deadline as the kernel allows.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kServiceNice);
    static_cast<RealTickSource*>(self)->serve();
    return nullptr;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned generation = generation_;
    while (generation == generation_) {
      if (!armed_) {
        wake_.wait(lock);
        continue;
      }
      // Copied because the call may be replaced while the lock is released for the sleep.
      const unsigned id = armedId_;
      const timespec deadline = deadline_;
      lock.unlock();
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
      }
      lock.lock();
      // The call was cancelled, replaced or ended during the sleep: look at the state afresh.
      if (generation != generation_ || !armed_ || armedId_ != id) continue;
      armed_ = false;
      TickCallback callback = callback_;
      // The callback runs unlocked because armOneShot, cancel and end take this mutex.
      lock.unlock();
      callback();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  pthread_t thread_{};
  bool running_ = false;
  unsigned generation_ = 0;
  bool armed_ = false;
  unsigned armedId_ = 0;
  unsigned lastId_ = 0;
  timespec deadline_{};
  TickCallback callback_ = nullptr;
};

// Never destroyed: its service thread may still run while the process exits.
RealTickSource& realSource() {
  static RealTickSource* source = new RealTickSource;
  return *source;
}

TickSource* installed = nullptr;

}  // namespace

TickSource& tickSource() { return installed ? *installed : realSource(); }

void setTickSource(TickSource* replacement) { installed = replacement; }

}  // namespace host
