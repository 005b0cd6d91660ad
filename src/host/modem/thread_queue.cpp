/*
 * Keeps a registry of message queues keyed by id, with each thread remembering its own id in
 * thread-local storage. Posting looks the queue up under the registry lock, then appends under the
 * queue's own lock, so a waiting owner does not hold up the registry. A thread must create its
 * queue before others can post to it.
 */
#include "host/modem/thread_queue.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace host {
namespace {

struct Queue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<ThreadMessage> messages;
};

std::mutex registryLock;
// Shared ownership keeps a queue alive for a poster that has already looked it up while the owner
// destroys it.
std::map<uint32_t, std::shared_ptr<Queue>> queues;
uint32_t lastId = 0;
thread_local uint32_t ownId = 0;

std::shared_ptr<Queue> find(uint32_t thread) {
  std::lock_guard<std::mutex> hold(registryLock);
  auto found = queues.find(thread);
  return found == queues.end() ? nullptr : found->second;
}

}  // namespace

uint32_t ThreadQueueCreate() {
  if (ownId) return ownId;
  std::lock_guard<std::mutex> hold(registryLock);
  // Id 0 means "no queue" in ownId, so the counter steps over it when it wraps.
  if (++lastId == 0) ++lastId;
  ownId = lastId;
  queues[ownId] = std::make_shared<Queue>();
  return ownId;
}

void ThreadQueueDestroy() {
  std::lock_guard<std::mutex> hold(registryLock);
  queues.erase(ownId);
  ownId = 0;
}

bool ThreadQueuePost(uint32_t thread, const ThreadMessage& message) {
  std::shared_ptr<Queue> queue = find(thread);
  if (!queue) return false;
  std::lock_guard<std::mutex> hold(queue->lock);
  queue->messages.push_back(message);
  queue->posted.notify_one();
  return true;
}

bool ThreadQueueQuit(uint32_t thread) { return ThreadQueuePost(thread, ThreadMessage{kThreadQuit, 0, 0, 0, 0, 0, nullptr}); }

bool ThreadQueueGet(ThreadMessage* message) {
  std::shared_ptr<Queue> queue = find(ownId);
  if (!queue) return false;
  std::unique_lock<std::mutex> hold(queue->lock);
  // The condition covers messages posted before the wait began as well as spurious wake-ups.
  queue->posted.wait(hold, [&] { return !queue->messages.empty(); });
  *message = queue->messages.front();
  queue->messages.pop_front();
  // The quit message is also copied out and removed; messages queued ahead of it are delivered
  // first.
  return message->message != kThreadQuit;
}

void ThreadQueueDispatch(const ThreadMessage& message) {
  if (message.handler) message.handler(message);
}

}  // namespace host
