#pragma once
// Event channels and listeners, and the send-event and receive-event
// behaviours (element numbers 256 and 257). A sent event is one 256-byte
// buffer: the event id, then the parameters packed in declaration order. A
// channel hands each buffer to every listener in list order at once; graph
// values name a channel by its handle.

#include <cstdint>

#include "behaviour/runtime.h"

constexpr int32_t kEventBufferBytes = 256;
constexpr int32_t kEventParameterBytes = kEventBufferBytes - 4;
constexpr int32_t kSpareListenerNodes = 8;

class CEventListener {
 public:
  virtual ~CEventListener() = default;
  virtual void Receive(const uint8_t* buffer);

  uint32_t eventId = 0;
  CBehaviourActivation* activation = nullptr;
};

struct CEventListenerNode {
  CEventListener* listener;
  CEventListenerNode* prev;
  CEventListenerNode* next;
};

class CEventChannel {
 public:
  // Makes the spare listener nodes through the host and takes a handle.
  CEventChannel();
  virtual ~CEventChannel();
  CEventChannel(const CEventChannel&) = delete;
  CEventChannel& operator=(const CEventChannel&) = delete;

  // Hands the buffer to every listener in list order.
  virtual void Dispatch(const uint8_t* buffer);
  // False (with a print) when no spare node is left.
  bool AddListener(CEventListener* listener);
  void RemoveListener(CEventListener* listener);

  uint32_t Handle() const { return handle; }

  CEventListenerNode* listeners = nullptr;
  CEventListenerNode* freeNodes = nullptr;

 private:
  CEventListenerNode* nodes = nullptr;
  uint32_t handle = 0;
};

// Registration of library 256 (send-event 0x1000000, receive-event 0x1010000).
void RegisterEventLibrary();
void ReleaseEventLibrary();
