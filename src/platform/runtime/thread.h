#pragma once
// Platform threads: every thread of the system is started here, with a
// priority code; waiting for and ending threads; sleeping; and the platform
// lock hook that thread creation takes.

#include <cstddef>
#include <cstdint>

namespace host {
class Thread;
}

// The record a caller keeps for a thread it starts (zeroed before the start).
struct PlatformThread {
  uint32_t reserved;
  host::Thread* handle;
  uint32_t id;
};

// Special thread arguments: null is the main thread, THREAD_CALLER the calling thread.
inline PlatformThread* const THREAD_CALLER = reinterpret_cast<PlatformThread*>(-1);

// Priority codes.
constexpr int THREAD_TIME_CRITICAL = 3;
constexpr int THREAD_HIGHEST = 2;
constexpr int THREAD_ABOVE_NORMAL = 1;
constexpr int THREAD_NORMAL = 0;
constexpr int THREAD_BELOW_NORMAL = -1;
constexpr int THREAD_LOWEST = -2;
constexpr int THREAD_IDLE = -3;

using ThreadFunction = void (*)();
using DeviceThreadFunction = void (*)(void* argument);
using PlatformLockHook = void (*)(int take);

// Starts function() on a new thread at the priority code and returns once it
// has begun to run it; false, with the record untouched, when no thread could
// be made. stackSize 0 takes the default.
bool THREAD_start(PlatformThread* thread, ThreadFunction function, int reserved, size_t stackSize,
                  int priority);
// The same, calling function(argument).
bool THREAD_startdevice(PlatformThread* thread, DeviceThreadFunction function, void* argument,
                        int reserved, size_t stackSize, int priority);
// Sets a thread's priority: 3 time critical, 2 highest, 1 above normal, -1 below
// normal, -2 lowest, -3 idle, any other code normal. The code is recorded, and
// applied as a nice value when the process may; false when there is no handle.
bool THREAD_setpriority(PlatformThread* thread, int code);
// The priority code last set for the thread (normal when none was).
int THREAD_getpriority(PlatformThread* thread);
// Records the calling thread as the main thread (only the first call counts).
void THREAD_setmain();
// True when the calling thread is the given one.
bool THREAD_iscurrent(PlatformThread* thread);
// True when the thread has ended; false while it runs or without a handle.
bool THREAD_hasended(PlatformThread* thread);
// Waits until the thread has ended and returns true; ticks 0 waits without
// limit, otherwise false once more than ticks timer ticks have passed.
bool THREAD_wait(PlatformThread* thread, int ticks);
// Releases the thread's handle. A thread that still runs cannot be ended from
// outside here: it runs on, and the call reports it and returns false.
bool THREAD_kill(PlatformThread* thread);
// Releases the thread's handle only.
void THREAD_close(PlatformThread* thread);
// Ends the calling thread.
[[noreturn]] void THREAD_exit();

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void SLEEP_ms(int ms);

// The platform lock hook, called with 1 to take and 0 to release the lock
// around thread creation and the window's paint handling.
void PLATFORM_lock(int take);
// Installs a hook (null: the do-nothing hook) and returns the previous one.
PlatformLockHook PLATFORM_setlockhook(PlatformLockHook hook);
// Installs a hook over a platform critical section and registers PLATFORM_droplock at exit.
void PLATFORM_initlock();
// Puts the do-nothing hook back and deletes the critical section.
void PLATFORM_droplock();
