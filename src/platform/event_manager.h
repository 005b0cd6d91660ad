#pragma once
// Numbered events between parts of the program that do not know each other:
// handlers ordered by priority receive each event at once or on the next drain.

#include <cstdint>

struct EventNode {
  EventNode* next;
  EventNode* previous;
  uint8_t data[60];
  uint16_t type;
  uint16_t length;

  void Init(uint16_t eventType);
  // Copies up to 60 bytes of argument data.
  void SetData(const void* bytes, uint16_t count);
  uint8_t* Data() { return data; }
};

using EventCallback = void (*)(EventNode* event);

class EventManager {
 public:
  EventManager(uint16_t capacity, uint32_t poolFlags);
  virtual ~EventManager();
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;

  // Delivers every queued event; events posted meanwhile wait for the next drain.
  virtual void ProcessEvents();
  virtual void Reset();
  virtual bool AddHandler(EventCallback callback, uint32_t priority);
  virtual void RemoveHandler(EventCallback callback);
  virtual void SetCapacity(uint16_t count);
  virtual void Dispatch(EventNode* argument);
  // Immediate: every handler is called now and null comes back. Queued: the event
  // is returned so that the sender can set its data; null when the pool is full.
  virtual EventNode* PostEvent(uint16_t type, bool immediate);

  uint16_t QueuedCount() const { return queueCount; }

 private:
  struct Handler {
    Handler* next;
    uint32_t priority;
    EventCallback callback;
  };

  uint16_t capacity = 0;
  uint16_t* freeStack = nullptr;
  EventNode* pool = nullptr;
  uint16_t inUse = 0;
  uint32_t poolFlags;
  Handler* handlers = nullptr;
  uint16_t queueCount = 0;
  EventNode* oldest = nullptr;
  EventNode* newest = nullptr;
};

// The global instance, created at start-up with 32 events.
void EVMGR_create();
EventManager* EVMGR_get();
// Drains the global instance when it exists.
void EVMGR_processall();
void EVMGR_destroy();
// Posts on the global instance; null when there is none.
EventNode* EVMGR_post(uint16_t type, bool immediate);
