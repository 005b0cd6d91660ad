#pragma once
// The packet link: turns a connected comm module into the game's record
// channel. Records carry a kind byte; clock samples ride on them every 250
// milliseconds at most to measure the round trip; echo and disconnect records
// are answered here; keep-alives go out after 500 quiet milliseconds; received
// records wait in one buffer until the caller takes them.
//
// A record, in the caller's arrays and in the receive buffer: size (16-bit),
// kind (8-bit), length (8-bit, payload bytes), payload.

#include <cstdint>

#include "net/modules/comm_module.h"
#include "net/socket/sootwire_lock.h"

namespace sootwire {

// Record kinds the link handles itself.
constexpr uint8_t kLinkKeepAlive = 0;
constexpr uint8_t kLinkEcho = 1;
constexpr uint8_t kLinkDisconnect = 3;
constexpr uint8_t kLinkUnreliable = 6;
constexpr uint8_t kLinkSyncBit = 0x40;
constexpr int kLinkRecordHeader = 4;
constexpr int kLinkLongestRecord = 240;
constexpr int kLinkSyncBytes = 12;
constexpr int kLinkHistorySlots = 32;

struct LinkHistorySlot {
  uint16_t minimum;
  uint16_t maximum;
  uint16_t average;
  uint16_t count;
};

using LinkOwnerCallback = void (*)(void* data, int reason);

struct SootwireLink : SootwireRecord {
  CommModule* module = nullptr;
  bool ownsModule = false;
  uint32_t lastSend = 0;
  uint32_t syncReceiveTime = 0;
  uint32_t peerClock = 0;
  uint32_t syncSendTime = 0;
  uint32_t historyStart = 0;
  int latency = 0;
  int deviation = 0;
  uint32_t lastReceive = 0;
  uint32_t receiveCount = 0;
  int peerLatency = 0;
  int latencyPlusDeviation = 0;
  uint32_t bytesSentTotal = 0;
  uint32_t bytesReceivedTotal = 0;
  uint32_t lastSendActivity = 0;
  uint32_t lastReceiveActivity = 0;
  bool sendActive = false;
  bool receiveActive = false;
  uint32_t sendIdleSince = 0;
  uint32_t receiveIdleSince = 0;
  uint32_t bytesPerSecond = 0;
  uint32_t recordsPerSecond = 0;
  uint32_t wireBytesPerSecond = 0;
  uint32_t statisticsStart = 0;
  int historyIndex = 0;
  LinkHistorySlot history[kLinkHistorySlots] = {};
  uint32_t periodBytes = 0;
  uint32_t periodRecords = 0;
  uint32_t periodModulePackets = 0;
  uint32_t periodModuleBytes = 0;
  uint8_t* buffer = nullptr;
  int used = 0;
  int bufferSize = 0;
  SootwireLock lock;
  int missedUpdates = 0;
  LinkOwnerCallback ownerCallback = nullptr;
  void* ownerData = nullptr;
  int receivedForOwner = 0;
  bool receiving = false;
  bool active = false;
};

// A link over a connected module (destroying the link destroys the module when
// ownsModule is set); the buffer holds at least 4096 bytes.
SootwireLink* LinkCreate(CommModule* module, bool ownsModule, int bufferSize);
void LinkDestroy(SootwireLink* link);
// Sends the records of the array (count 1: exactly one record; otherwise
// count is the array's length in bytes); writes each record's stride into its
// size word and answers the sum of the strides processed.
int LinkSend(SootwireLink* link, uint8_t* records, int count);
// Takes buffered records into destination, whole records only; size 1 takes
// exactly the first. Answers the bytes taken.
int LinkRecv(SootwireLink* link, uint8_t* destination, int size);
// The latency estimate, the deviation and the peer's latency figure (milliseconds).
void LinkLatency(SootwireLink* link, int* latency, int* deviation, int* peerLatency);

// Writes a record {size, kind, length, payload} at destination; its stride in a send array.
int LinkPutRecord(uint8_t* destination, uint8_t kind, const void* payload, int length);
inline int LinkSendStride(int length) { return (length + 23) & 0x7FFC; }

}  // namespace sootwire
