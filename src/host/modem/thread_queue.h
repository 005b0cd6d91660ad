#pragma once
// Per-thread message queues of the window-message shape: a thread creates its
// queue, any thread posts to it by the thread's queue id, the owner gets the
// messages in order (waiting) until a quit message, and dispatches each to
// the handler it names.

#include <cstdint>

namespace host {

constexpr uint32_t kThreadQuit = 0x0012;

struct ThreadMessage;
using ThreadMessageHandler = void (*)(const ThreadMessage& message);

struct ThreadMessage {
  uint32_t message;
  uintptr_t device;
  uintptr_t instance;
  uintptr_t param1;
  uintptr_t param2;
  uintptr_t param3;
  ThreadMessageHandler handler;
};

// Creates the calling thread's queue (once) and answers its id (never 0).
uint32_t ThreadQueueCreate();
// Frees the calling thread's queue and what it still holds.
void ThreadQueueDestroy();
// Appends a message to the thread's queue; false when the thread has none.
bool ThreadQueuePost(uint32_t thread, const ThreadMessage& message);
// Posts the quit message.
bool ThreadQueueQuit(uint32_t thread);
// The calling thread's next message, waiting for one; false for the quit
// message or without a queue.
bool ThreadQueueGet(ThreadMessage* message);
// Calls the message's handler, if it names one.
void ThreadQueueDispatch(const ThreadMessage& message);

}  // namespace host
