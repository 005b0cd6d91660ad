#pragma once
// Threads of this process on POSIX threads: a shared handle per thread that
// outlives it until its last holder lets go, kernel thread ids, nice values,
// and sleeping.

#include <cstddef>
#include <cstdint>

namespace host {

class Thread;
using ThreadEntry = void (*)(void* argument);

// Starts entry(argument) on a new thread held before its entry until
// resumeThread, so that the starter can record and set it up first; the stack
// has at least stackBytes (0: the default). Null when no thread could be made.
Thread* startThread(ThreadEntry entry, void* argument, size_t stackBytes);
// Lets a thread from startThread run its entry.
void resumeThread(Thread* thread);
// A new handle on the calling thread, for threads not made by startThread.
Thread* adoptCurrentThread();
// The calling thread's handle when it was started or adopted here, else null.
Thread* currentThread();
// Drops a handle; the thread itself runs on until its entry returns.
void releaseThread(Thread* thread);

bool isCurrentThread(const Thread* thread);
// The kernel's id of the thread.
uint32_t threadId(const Thread* thread);
// True once the thread's entry has returned or the thread has ended itself.
bool threadHasEnded(Thread* thread);
// Waits for the thread's end, at most ms milliseconds (negative: no limit);
// true when it has ended.
bool waitThreadEnd(Thread* thread, int ms);

// The nice value of time-critical threads: the sound library's service thread
// and the audio devices' threads that play what it writes.
constexpr int kTimeCriticalNice = -15;

// Records the nice value (-20 highest to 19 lowest) wanted for a thread and
// applies it; false when the process may not (the wish stays recorded). At
// kTimeCriticalNice or a lower value the thread also runs at the lowest
// real-time priority where the process may (any higher value puts it back on
// the ordinary policy).
bool setThreadNice(Thread* thread, int nice);
// The same for the calling thread, whatever made it.
bool setCurrentThreadNice(int nice);
// The nice value last wanted for the thread (0 when none was set).
int threadNice(const Thread* thread);

// Ends the calling thread; the stack unwinds as on a return from its entry.
[[noreturn]] void exitCurrentThread();
// Sleeps ms milliseconds; 0 or less gives up the rest of the time slice.
void sleepMs(int ms);

}  // namespace host
