#pragma once
// Numbered events between parts of the program that do not know each other:
// handlers ordered by priority receive each event at once or on the next
// drain. Queued events come from a fixed pool on the game heap, so posting
// allocates nothing; the drain copies the queue first, so that handlers may
// post again while it delivers.

#include <cstdint>

struct EventNode {
  static constexpr uint16_t kDataBytes = 60;

  EventNode* next;
  EventNode* previous;
  uint8_t data[kDataBytes];
  uint16_t type;
  uint16_t length;

  void Init(uint16_t eventType);
  // Copies count bytes of argument data; more than kDataBytes is refused
  // (reported) and leaves the event as it was.
  bool SetData(const void* bytes, uint16_t count);
  uint8_t* Data() { return data; }
};

using EventCallback = void (*)(EventNode* event);

class EventManager {
 public:
  // capacity events in the pool, allocated with the pool flags (a memory category).
  EventManager(uint16_t capacity, uint32_t poolFlags);
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;

  // Delivers every queued event; events posted meanwhile wait for the next drain.
  virtual void ProcessEvents();
  // Empties the queue and gives every pool event back.
  virtual void Reset();
  // A new handler goes before the first one of greater priority, or first
  // when none is greater. False (reported) when no node could be allocated.
  virtual bool AddHandler(EventCallback callback, uint32_t priority);
  // Removes the first handler with the callback; during a dispatch it is no
  // longer called and is freed when the dispatch ends.
  virtual void RemoveHandler(EventCallback callback);
  // Replaces the pool; called with an empty queue.
  virtual void SetCapacity(uint16_t count);
  // Calls every handler in list order; handlers may add and remove handlers.
  virtual void Dispatch(EventNode* argument);
  virtual ~EventManager();
  // Immediate: every handler is called now and null comes back. Queued: the
  // event is returned so that the sender can set its data before the next
  // drain; null (reported) when every pool event is queued already.
  virtual EventNode* PostEvent(uint16_t type, bool immediate);

  uint16_t Capacity() const { return capacity; }
  uint16_t QueuedCount() const { return queue.count; }
  uint32_t HandlerCount() const { return handlers.count - markedCount; }

 private:
  struct Handler {
    Handler* next;
    Handler* previous;
    uint32_t priority;
    EventCallback callback;
  };

  void FreePool();
  void Unlink(Handler* handler);
  // Frees the handlers removed while a dispatch ran (their callback is null).
  void SweepRemoved();

  uint16_t capacity = 0;
  uint16_t* freeStack = nullptr;
  EventNode* pool = nullptr;
  uint16_t inUse = 0;
  uint32_t poolFlags;
  int dispatching = 0;
  uint32_t markedCount = 0;
  struct {
    uint32_t count = 0;
    Handler* first = nullptr;
    Handler* last = nullptr;
  } handlers;
  struct {
    uint16_t count = 0;
    EventNode* oldest = nullptr;
    EventNode* newest = nullptr;
  } queue;
};

// The global instance: 32 events in the menus' memory category.
void EVMGR_create();
// Null before EVMGR_create and after EVMGR_destroy.
EventManager* EVMGR_get();
// Drains the global instance when it exists.
void EVMGR_processall();
void EVMGR_destroy();
// Posts on the global instance; null when there is none.
EventNode* EVMGR_post(uint16_t type, bool immediate);
