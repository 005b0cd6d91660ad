/*
 * Wraps detached pthreads in reference-counted records. startThread returns once the new thread
 * has published its id, but the entry function waits for resumeThread, which leaves time to set a
 * priority first. As a detached thread cannot be joined, the ended flag and the condition variable
 * take the place of a join, and the record is deleted when its last reference is released.
 */
#include "host/system/thread.h"

#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>

namespace host {

class Thread {
 public:
  // Thread records live outside the game heap: the last reference may drop on
  // the ending thread itself while its waiter goes on to shut that heap down.
  static void* operator new(size_t size) {
    if (void* block = std::malloc(size)) return block;
    throw std::bad_alloc();
  }
  static void operator delete(void* block) { std::free(block); }

  std::atomic<int> references{1};
  std::atomic<uint32_t> tid{0};
  std::atomic<int> nice{0};
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  // Once the record is shared, these flags are used under mutex; they go from false to true and
  // never back.
  bool begun = false;
  bool resumed = false;
  bool ended = false;
};

namespace {

thread_local Thread* current = nullptr;

// Floor for requested stack sizes: 1 MiB.
constexpr size_t kSmallestStack = 1 << 20;

uint32_t callingThreadId() { return static_cast<uint32_t>(gettid()); }

// Marks the end and drops the thread's own reference, also when the thread
// ends itself through exitCurrentThread (the unwinding runs this destructor).
struct EndMark {
  Thread* thread;
  ~EndMark() {
    {
      std::lock_guard<std::mutex> lock(thread->mutex);
      thread->ended = true;
    }
    // The thread's own reference is dropped only after this call, so the record outlives the
    // notification even if a woken waiter releases its reference at once.
    thread->changed.notify_all();
    releaseThread(thread);
  }
};

void* threadMain(void* raw) {
  Thread* thread = static_cast<Thread*>(raw);
  // Stored before begun is set, so the id is valid by the time startThread returns.
  thread->tid = callingThreadId();
  current = thread;
  {
    std::unique_lock<std::mutex> lock(thread->mutex);
    thread->begun = true;
    thread->changed.notify_all();
    thread->changed.wait(lock, [thread] { return thread->resumed; });
  }
  // Declared before the entry function runs, so the end is marked however that function is left.
  EndMark mark{thread};
  thread->entry(thread->argument);
  return nullptr;
}

// Time-critical threads also take the lowest real-time priority (round robin)
// where the process may: above every ordinary thread, as a time-critical
// thread is on other systems, however busy the machine. The nice value
// stays the fallback.
bool applyNice(uint32_t tid, int nice) {
  const bool niced = setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0;
  sched_param param{};
  param.sched_priority = nice <= kTimeCriticalNice ? sched_get_priority_min(SCHED_RR) : 0;
  // A milder nice value puts a formerly time-critical thread back under the ordinary scheduler. A
  // refusal here is ignored; the result reports the nice value alone.
  sched_setscheduler(static_cast<pid_t>(tid), nice <= kTimeCriticalNice ? SCHED_RR : SCHED_OTHER, &param);
  return niced;
}

}  // namespace

Thread* startThread(ThreadEntry entry, void* argument, size_t stackBytes) {
  Thread* thread = new Thread;
  // One reference for the caller and one for the new thread, which EndMark drops.
  thread->references = 2;
  thread->entry = entry;
  thread->argument = argument;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackBytes > 0) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t bytes = stackBytes < kSmallestStack ? kSmallestStack : stackBytes;
    // Rounds up to whole pages: with 4096-byte pages, 1048577 becomes 1052672. A stackBytes of 0
    // keeps the default size.
    pthread_attr_setstacksize(&attributes, (bytes + page - 1) / page * page);
  }
  pthread_t handle;
  int failure = pthread_create(&handle, &attributes, threadMain, thread);
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    // Deleted directly despite the count of 2, as no thread came into being to drop the second
    // reference.
    delete thread;
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(thread->mutex);
  thread->changed.wait(lock, [thread] { return thread->begun; });
  return thread;
}

void resumeThread(Thread* thread) {
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    thread->resumed = true;
  }
  thread->changed.notify_all();
}

// The record starts with a single reference, the caller's. No EndMark runs for it, so ended stays
// false and a wait on it can finish only by time-out.
Thread* adoptCurrentThread() {
  Thread* thread = new Thread;
  thread->tid = callingThreadId();
  thread->begun = true;
  thread->resumed = true;
  if (!current) current = thread;
  return thread;
}

Thread* currentThread() { return current; }

void releaseThread(Thread* thread) {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
  if (thread && thread->references.fetch_sub(1) == 1) delete thread;
}

// Compares kernel thread ids, so two records adopted on the same thread both match.
bool isCurrentThread(const Thread* thread) { return thread && thread->tid == callingThreadId(); }

uint32_t threadId(const Thread* thread) { return thread ? thread->tid.load() : 0; }

bool threadHasEnded(Thread* thread) {
  std::lock_guard<std::mutex> lock(thread->mutex);
  return thread->ended;
}

bool waitThreadEnd(Thread* thread, int ms) {
  std::unique_lock<std::mutex> lock(thread->mutex);
  auto ended = [thread] { return thread->ended; };
  if (ms < 0) {
    thread->changed.wait(lock, ended);
    return true;
  }
  // Returns the state of ended when the wait stops, so 0 ms is a plain test.
  return thread->changed.wait_for(lock, std::chrono::milliseconds(ms), ended);
}

bool setThreadNice(Thread* thread, int nice) {
  thread->nice = nice;
  return applyNice(thread->tid, nice);
}

bool setCurrentThreadNice(int nice) {
  // Going through the record keeps threadNice in step with what was requested.
  if (current) return setThreadNice(current, nice);
  return applyNice(callingThreadId(), nice);
}

int threadNice(const Thread* thread) { return thread->nice; }

void exitCurrentThread() { pthread_exit(nullptr); }

void sleepMs(int ms) {
  // Zero or less gives up the processor for a moment instead of sleeping.
  if (ms <= 0) {
    sched_yield();
    return;
  }
  // 2500 ms becomes 2 s and 500000000 ns, keeping the nanoseconds below one second.
  timespec rest{ms / 1000, (ms % 1000) * 1000000L};
  // An interrupting signal leaves the remaining time in rest, so the loop sleeps only what is
  // left.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &rest, &rest) == EINTR) {
  }
}

}  // namespace host
