/*
 * Starts, prioritises, waits for and releases threads through the host layer, and provides the
 * platform lock. A start passes a record on the starter's stack to threadEntry and returns only
 * when the new thread has copied it. A null thread stands for the main thread adopted by
 * THREAD_setmain, while THREAD_CALLER stands for the calling one. The lock goes through a
 * replaceable hook that does nothing until PLATFORM_initlock installs the critical section.
 */
#include "platform/runtime/thread.h"

#include <atomic>

#include "host/system/thread.h"
#include "platform/runtime/critical_section.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"

namespace {

constexpr int kDefaultTicksPerSecond = 100;

// Start record: lives on the starter's stack until the new thread has read it.
struct StartRecord {
  // 1 until threadEntry has copied the other fields, then 0; startWith waits for the change.
  std::atomic<int> pending{1};
  ThreadFunction function = nullptr;
  DeviceThreadFunction deviceFunction = nullptr;
  void* argument = nullptr;
};

PlatformThread mainThread;
// While this is false, mainThread is not handed out by resolve.
std::atomic<bool> mainThreadSet{false};

void noLock(int) {}
std::atomic<PlatformLockHook> lockHook{noLock};
PlatformCS platformLock;

void lockWithSection(int take) {
  if (take)
    CS_enter(&platformLock);
  else
    CS_leave(&platformLock);
}

// Lower nice values mean more processor time; a code not listed counts as normal, 0.
int niceFor(int code) {
  switch (code) {
    case THREAD_TIME_CRITICAL: return host::kTimeCriticalNice;
    case THREAD_HIGHEST: return -10;
    case THREAD_ABOVE_NORMAL: return -5;
    case THREAD_BELOW_NORMAL: return 5;
    case THREAD_LOWEST: return 10;
    case THREAD_IDLE: return 19;
    default: return 0;
  }
}

// Finds exact values only: 5 gives THREAD_BELOW_NORMAL, while a value no code maps to, such as 3,
// gives THREAD_NORMAL.
int codeFor(int nice) {
  for (int code = THREAD_IDLE; code <= THREAD_TIME_CRITICAL; ++code)
    if (niceFor(code) == nice) return code;
  return THREAD_NORMAL;
}

// A non-null pointer comes back unchanged, so callers must sort out THREAD_CALLER before using the
// result.
PlatformThread* resolve(PlatformThread* thread) {
  if (!thread) return mainThreadSet ? &mainThread : nullptr;
  return thread;
}

void threadEntry(void* raw) {
  StartRecord* record = static_cast<StartRecord*>(raw);
  // Copied before pending drops to 0, because the starter may then return and its record is gone.
  ThreadFunction function = record->function;
  DeviceThreadFunction deviceFunction = record->deviceFunction;
  void* argument = record->argument;
  record->pending = 0;
  record->pending.notify_all();
  if (function)
    function();
  else
    deviceFunction(argument);
}

bool startWith(PlatformThread* thread, StartRecord& record, size_t stackSize, int priority,
               const char* operation) {
  // Held until the new thread has read its record. threadEntry must not take this lock before
  // clearing pending, or both threads would wait for each other.
  PLATFORM_lock(1);
  host::Thread* handle = host::startThread(threadEntry, &record, stackSize);
  if (!handle) {
    PLATFORM_lock(0);
    PRINT_alert("%s - unable to create a thread\n", operation);
    return false;
  }
  // Stored before THREAD_setpriority, which refuses a thread without a handle, and before the
  // thread is resumed.
  thread->handle = handle;
  thread->id = host::threadId(handle);
  THREAD_setpriority(thread, priority);
  host::resumeThread(handle);
  record.pending.wait(1);
  PLATFORM_lock(0);
  return true;
}

}  // namespace

bool THREAD_start(PlatformThread* thread, ThreadFunction function, int, size_t stackSize, int priority) {
  StartRecord record;
  record.function = function;
  return startWith(thread, record, stackSize, priority, "THREAD_start");
}

bool THREAD_startdevice(PlatformThread* thread, DeviceThreadFunction function, void* argument, int,
                        size_t stackSize, int priority) {
  StartRecord record;
  record.deviceFunction = function;
  record.argument = argument;
  return startWith(thread, record, stackSize, priority, "THREAD_startdevice");
}

bool THREAD_setpriority(PlatformThread* thread, int code) {
  int nice = niceFor(code);
  bool applied;
  if (thread == THREAD_CALLER) {
    applied = host::setCurrentThreadNice(nice);
  } else {
    thread = resolve(thread);
    if (!thread || !thread->handle) return false;
    applied = host::setThreadNice(thread->handle, nice);
  }
  // A priority the host does not apply is only reported; the result is false only when there is no
  // thread to set.
  if (!applied)
    PRINT_print(PRINT_SYSTEM, "THREAD_setpriority - priority %d recorded; this process may not apply it\n",
                code);
  return true;
}

int THREAD_getpriority(PlatformThread* thread) {
  if (thread == THREAD_CALLER) {
    host::Thread* current = host::currentThread();
    return current ? codeFor(host::threadNice(current)) : THREAD_NORMAL;
  }
  thread = resolve(thread);
  return thread && thread->handle ? codeFor(host::threadNice(thread->handle)) : THREAD_NORMAL;
}

// Must be called on the thread that is to count as the main one. Further calls do nothing until
// THREAD_close releases it.
void THREAD_setmain() {
  if (mainThreadSet) return;
  mainThread.handle = host::adoptCurrentThread();
  mainThread.id = host::threadId(mainThread.handle);
  mainThreadSet = true;
}

bool THREAD_iscurrent(PlatformThread* thread) {
  if (thread == THREAD_CALLER) return true;
  thread = resolve(thread);
  return thread && host::isCurrentThread(thread->handle);
}

bool THREAD_hasended(PlatformThread* thread) {
  if (thread == THREAD_CALLER) return false;
  thread = resolve(thread);
  return thread && thread->handle && host::threadHasEnded(thread->handle);
}

bool THREAD_wait(PlatformThread* thread, int ticks) {
  thread = resolve(thread);
  if (thread == THREAD_CALLER || !thread || !thread->handle) {
    PRINT_alert("THREAD_wait - no thread to wait for\n");
    return false;
  }
  if (ticks <= 0) return host::waitThreadEnd(thread->handle, -1);
  int frequency = TIMER_getfrequency();
  if (frequency <= 0) frequency = kDefaultTicksPerSecond;
  // The division rounds down, so 1 ms is added to avoid waiting too short: 1 tick at 60 per second
  // gives 16 + 1 = 17 ms. The wide type keeps ticks * 1000 from overflowing.
  long long ms = static_cast<long long>(ticks) * 1000 / frequency + 1;
  return host::waitThreadEnd(thread->handle, static_cast<int>(ms));
}

// Does not stop a running thread: it reports it, releases the handle either way, and returns
// whether the thread had already ended. THREAD_wait can no longer wait for it afterwards.
bool THREAD_kill(PlatformThread* thread) {
  if (thread == THREAD_CALLER) return false;
  thread = resolve(thread);
  if (!thread || !thread->handle) return false;
  bool ended = host::threadHasEnded(thread->handle);
  if (!ended) PRINT_alert("THREAD_kill - thread %u still runs and cannot be ended from outside\n", thread->id);
  THREAD_close(thread);
  return ended;
}

void THREAD_close(PlatformThread* thread) {
  if (thread == THREAD_CALLER) return;
  thread = resolve(thread);
  if (!thread || !thread->handle) return;
  host::releaseThread(thread->handle);
  // Cleared so that a second close does nothing.
  thread->handle = nullptr;
  if (thread == &mainThread) mainThreadSet = false;
}

void THREAD_exit() { host::exitCurrentThread(); }

void SLEEP_ms(int ms) { host::sleepMs(ms); }

void PLATFORM_lock(int take) { lockHook.load()(take); }

// Change the hook only while nobody holds the lock, since the release goes to whichever hook is
// installed by then.
PlatformLockHook PLATFORM_setlockhook(PlatformLockHook hook) { return lockHook.exchange(hook ? hook : noLock); }

void PLATFORM_initlock() {
  // The section must exist before the hook can lead callers to it.
  CS_init(&platformLock);
  PLATFORM_setlockhook(lockWithSection);
  addexithandler(PLATFORM_droplock);
}

void PLATFORM_droplock() {
  // The hook goes first, so that later calls no longer reach the deleted section.
  PLATFORM_setlockhook(noLock);
  CS_delete(&platformLock);
}
