/*
 * Carries small typed records over a CommModule, measures latency on the way and queues what
 * arrives for the owner. Outgoing records go from LinkSend through sendOne to the module; incoming
 * ones are pulled by receiveOne, which handles link traffic itself and appends the rest to the
 * link's buffer until LinkRecv takes them. The module's notification drives receiving, statistics
 * and keep-alives through update. The link's lock guards this state: a notification that finds it
 * taken is only counted, and the next LinkSend makes up for it.
 */
#include "net/link/packet_link.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "net/nil/nil_alloc.h"
#include "platform/runtime/print.h"

// Wire form of a record (one module message): payload; when the kind has bit
// 0x40, the 12-byte sync block (big-endian: the sender's estimate of the
// receiver's clock, the sender's clock, the sender's latency figure, two zero
// bytes); then the kind byte.

namespace sootwire {
namespace {

constexpr int kMinimumBuffer = 4096;
// Larger than kReceiveAsk by enough for the record header, so a receive into the buffer's tail
// cannot run past its end.
constexpr int kReceiveRoom = 263;
constexpr int kReceiveAsk = 256;
constexpr uint32_t kSyncEveryMs = 250;
constexpr uint32_t kKeepAliveMs = 500;
constexpr int kKeepAliveQueue = 7;
constexpr uint32_t kStatisticsMs = 1000;
constexpr uint32_t kWireOverhead = 41;
constexpr uint32_t kActiveMs = 100;
constexpr uint32_t kRecentMs = 50;
constexpr int kMaximumSample = 2500;
constexpr int kFullWeight = 1024;
constexpr int kMinimumWeight = 10;

void putBE32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
uint32_t getBE32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 | static_cast<uint32_t>(at[2]) << 8 |
         at[3];
}

// The size is in the machine's own byte order and stays local: sendOne puts only payload, sync
// block and kind on the wire.
uint16_t recordSize(const uint8_t* record) {
  uint16_t size;
  std::memcpy(&size, record, 2);
  return size;
}
void setRecordSize(uint8_t* record, int size) {
  auto value = static_cast<uint16_t>(size);
  std::memcpy(record, &value, 2);
}

int sendOne(SootwireLink* link, uint8_t kind, const uint8_t* payload, int length) {
  // Reports success, so LinkSend passes over the records of an inactive link instead of stopping
  // at them.
  if (!link->active) return 1;
  if (length > kLinkLongestRecord || length < 0) return -1;
  CommModule* module = link->module;
  uint32_t now = module->Tick();
  // Records of other kinds carry the sync block too once 250 ms have passed since the last one, so
  // steady traffic needs no separate messages for it.
  bool sync = (kind & kLinkSyncBit) || now - link->syncSendTime > kSyncEveryMs;
  uint8_t message[kLinkLongestRecord + kLinkSyncBytes + 1];
  if (length) std::memcpy(message, payload, static_cast<size_t>(length));
  int size = length;
  if (sync) {
    // The peer's last clock moved on by the time since it came: 5000 received at our 1200 is sent
    // as 5060 at 1260. It lags by the trip here, so when the peer subtracts it from its own clock
    // on arrival, the result is the round trip.
    putBE32(message + size, link->peerClock + (now - link->syncReceiveTime));
    putBE32(message + size + 4, now);
    // Half of the round trip plus its deviation, rounded up: 80 and 5 give 43.
    int figure = (link->latency + link->deviation + 1) / 2;
    message[size + 8] = static_cast<uint8_t>(figure >> 8);
    message[size + 9] = static_cast<uint8_t>(figure);
    message[size + 10] = message[size + 11] = 0;
    size += kLinkSyncBytes;
    kind |= kLinkSyncBit;
  }
  message[size++] = kind;
  int result = module->Send(message, size, (kind & ~kLinkSyncBit) == kLinkUnreliable ? kSendUnreliable : 0);
  // Only a successful send moves the times. After a failed one syncSendTime is unchanged, so a due
  // sync block is tried again with the next record.
  if (result > 0) {
    link->lastSend = now;
    link->lastSendActivity = now;
    if (sync) link->syncSendTime = now;
    link->bytesSentTotal += static_cast<uint32_t>(size);
    link->periodBytes += static_cast<uint32_t>(size);
    ++link->periodRecords;
  }
  return result;
}

void takeSample(SootwireLink* link, const uint8_t* block, uint32_t stamp) {
  // The weight is the time since the last sync block, so it must be read before syncReceiveTime is
  // overwritten. After a long gap the old average counts less.
  int weight = std::max(static_cast<int>(stamp - link->syncReceiveTime), kMinimumWeight);
  link->syncReceiveTime = stamp;
  uint32_t estimate = getBE32(block);
  link->peerClock = getBE32(block + 4);
  link->peerLatency = block[8] << 8 | block[9];
  // Only the low 16 bits are compared, as a signed number. A sample below 0 or above 2500 ms is
  // dropped, though the peer's clock and latency have already been taken.
  int sample = static_cast<int16_t>(static_cast<uint16_t>(stamp - estimate));
  if (sample < 0 || sample > kMaximumSample) return;
  if (weight >= kFullWeight) {
    link->latency = sample;
    link->deviation = 0;
  } else {
    // Uses the old latency, so it must come before the next line. With latency 100, deviation 0,
    // sample 140 and weight 256, the deviation becomes 40 * 256 / 1024 = 10 and the latency 110.
    link->deviation = (std::abs(sample - link->latency) * weight + link->deviation * (kFullWeight - weight)) / kFullWeight;
    link->latency = (link->latency * (kFullWeight - weight) + sample * weight) / kFullWeight;
  }
  link->latencyPlusDeviation = link->latency + link->deviation;
  uint32_t now = link->module->Tick();
  auto d = static_cast<uint16_t>(sample);
  // Each slot gathers the samples of at least 250 ms; then the ring moves on and overwrites its
  // oldest slot.
  if (now - link->historyStart >= kSyncEveryMs) {
    link->historyIndex = (link->historyIndex + 1) % kLinkHistorySlots;
    link->history[link->historyIndex] = {d, d, d, 1};
    link->historyStart = now;
  } else {
    LinkHistorySlot& slot = link->history[link->historyIndex];
    slot.minimum = std::min(slot.minimum, d);
    slot.maximum = std::max(slot.maximum, d);
    // Running mean: an average of 100 over 3 samples and a new 140 give 440 / 4 = 110.
    slot.average = static_cast<uint16_t>((slot.average * slot.count + d) / (slot.count + 1));
    ++slot.count;
  }
}

// Receives one record from the module into the buffer; false when none came.
bool receiveOne(SootwireLink* link) {
  // The flag refuses a nested call made during Recv, which would write to the same place in the
  // buffer. A full buffer leaves further records in the module.
  if (link->receiving || link->bufferSize - link->used < kReceiveRoom) return false;
  link->receiving = true;
  uint8_t* record = link->buffer + link->used;
  uint32_t stamp = 0;
  int got = link->module->Recv(record + kLinkRecordHeader, kReceiveAsk, &stamp);
  link->receiving = false;
  // The payload length has to fit the single byte at record[3].
  if (got < 1 || got > 255) return false;
  ++link->receiveCount;
  link->lastReceive = link->lastReceiveActivity = link->module->Tick();
  link->bytesReceivedTotal += static_cast<uint32_t>(got);
  uint8_t* payload = record + kLinkRecordHeader;
  // The message is taken apart from its end: kind, then sync block, and what is left is payload.
  uint8_t kind = payload[got - 1];
  int length = got - 1;
  if (kind & kLinkSyncBit) {
    if (length < kLinkSyncBytes) {
      PRINT_print(PRINT_CONNECTION, "receiveOne - record of %d bytes too short for its sync block\n", got);
      // True means that a message was consumed, not that one was stored, so the callers' loops go
      // on to the next.
      return true;
    }
    length -= kLinkSyncBytes;
    kind &= static_cast<uint8_t>(~kLinkSyncBit);
    takeSample(link, payload + length, stamp);
  }
  switch (kind) {
    case kLinkKeepAlive:
      return true;
    case kLinkEcho:
      if (length >= 2) {
        // The value counts the replies left: 2 is answered with 1, that with 0, and 0 gets no
        // answer, so an echo ends by itself.
        uint16_t value;
        std::memcpy(&value, payload, 2);
        if (value > 0) {
          --value;
          std::memcpy(payload, &value, 2);
          sendOne(link, kLinkEcho, payload, length);
        }
      }
      return true;
    case kLinkDisconnect:
      link->module->Unconnect();
      return true;
    default:
      break;
  }
  // Header and payload rounded up to a multiple of 4: a payload of 5 takes 12 bytes, one of 4
  // takes 8.
  int size = (length + 7) & 0x7FFC;
  setRecordSize(record, size);
  record[2] = kind;
  record[3] = static_cast<uint8_t>(length);
  link->used += size;
  return true;
}

// Goes idle after 100 ms without traffic. It turns active again only when it has been idle for 100
// ms and the last traffic is under 50 ms old, so the state does not flicker.
void activity(bool* active, uint32_t* idleSince, uint32_t last, uint32_t now) {
  if (*active) {
    if (now - last >= kActiveMs) {
      *active = false;
      *idleSince = now;
    }
  } else if (now - *idleSince >= kActiveMs && now - last < kRecentMs) {
    *active = true;
  }
}

int update(SootwireLink* link) {
  int received = 0;
  while (receiveOne(link)) ++received;
  link->receivedForOwner += received;
  CommModule* module = link->module;
  uint32_t now = module->Tick();
  uint32_t elapsed = now - link->statisticsStart;
  if (elapsed >= kStatisticsMs) {
    uint32_t packets = module->packetsSent.load(std::memory_order_relaxed);
    uint32_t bytes = module->bytesSent.load(std::memory_order_relaxed);
    // 64 bits keep the product from overflowing above about 4.29 million bytes. Dividing by the
    // real elapsed time corrects a late update: 3000 bytes in 1500 ms give 2000.
    link->bytesPerSecond = static_cast<uint32_t>(uint64_t{link->periodBytes} * 1000 / elapsed);
    link->recordsPerSecond = static_cast<uint32_t>(uint64_t{link->periodRecords} * 1000 / elapsed);
    // Adds the overhead for each packet: 20 packets with 3000 bytes in one second count as 3820.
    // The unsigned differences stay right when the module's counters wrap.
    link->wireBytesPerSecond = static_cast<uint32_t>(
        (uint64_t{packets - link->periodModulePackets} * kWireOverhead + (bytes - link->periodModuleBytes)) * 1000 /
        elapsed);
    link->periodBytes = link->periodRecords = 0;
    link->periodModulePackets = packets;
    link->periodModuleBytes = bytes;
    link->statisticsStart = now;
  }
  activity(&link->sendActive, &link->sendIdleSince, link->lastSendActivity, now);
  activity(&link->receiveActive, &link->receiveIdleSince, link->lastReceiveActivity, now);
  if (now - link->lastSend > kKeepAliveMs) {
    // The empty Send serves as a query. A keep-alive goes out only for an answer of 1 to 7, so
    // none is added after a failure or to a longer queue.
    int queued = module->Send(nullptr, 0, 0);
    if (queued >= 1 && queued <= kKeepAliveQueue) sendOne(link, kLinkKeepAlive | kLinkSyncBit, nullptr, 0);
  }
  return received;
}

void moduleNotify(CommModule* module, int) {
  SootwireLink* link = module->link.load();
  if (!link) return;
  // Does not wait for the lock, so a notification is not held up by an owner inside LinkSend or
  // LinkRecv.
  if (!LockTry(&link->lock)) {
    ++link->missedUpdates;
    return;
  }
  update(link);
  // receivedForOwner also counts keep-alives and echoes, so used is tested too: the owner is
  // called only when records wait. The callback runs with the lock held.
  if (link->used > 0 && link->ownerCallback && link->receivedForOwner > 0) {
    link->receivedForOwner = 0;
    link->ownerCallback(link->ownerData, 1);
  }
  LockLeave(&link->lock);
}

}  // namespace

SootwireLink* LinkCreate(CommModule* module, bool ownsModule, int bufferSize) {
  if (!module) return nullptr;
  auto* link = new SootwireLink;
  if (!link) return nullptr;
  link->bufferSize = std::max(bufferSize, kMinimumBuffer);
  link->buffer = static_cast<uint8_t*>(NILAlloc(kSootwireTag, link->bufferSize));
  if (!link->buffer) {
    delete link;
    return nullptr;
  }
  std::memset(link->buffer, 0, static_cast<size_t>(link->bufferSize));
  link->module = module;
  link->ownsModule = ownsModule;
  uint32_t now = module->Tick();
  // All times start at now, so the first differences do not measure from zero and set off a
  // keep-alive or a sync at once.
  link->lastSend = link->syncReceiveTime = link->syncSendTime = link->historyStart = now;
  link->lastReceive = link->lastSendActivity = link->lastReceiveActivity = now;
  link->sendIdleSince = link->receiveIdleSince = link->statisticsStart = now;
  link->periodModulePackets = module->packetsSent.load();
  link->periodModuleBytes = module->bytesSent.load();
  for (LinkHistorySlot& slot : link->history) slot = {200, 200, 200, 1};
  LockInit(&link->lock);
  // The link is published only after buffer, times and lock are ready, because a notification may
  // use it as soon as the callback is set.
  module->link.store(link);
  module->Callback(moduleNotify);
  link->active = true;
  return link;
}

void LinkDestroy(SootwireLink* link) {
  if (!link) return;
  // Notifications are turned off first; taking the lock then waits for one that holds it. The
  // inner block ends before LockDelete, so the lock is released before it is deleted.
  link->module->Callback(nullptr);
  {
    LockHold hold(&link->lock);
    link->module->link.store(nullptr);
    link->active = false;
  }
  if (link->ownsModule) link->module->Destroy();
  LockDelete(&link->lock);
  NILFree(link->buffer);
  delete link;
}

// Returns the stride, so a caller can put the next record right behind this one. The length must
// fit one byte.
int LinkPutRecord(uint8_t* destination, uint8_t kind, const void* payload, int length) {
  setRecordSize(destination, LinkSendStride(length));
  destination[2] = kind;
  destination[3] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(destination + kLinkRecordHeader, payload, static_cast<size_t>(length));
  return LinkSendStride(length);
}

int LinkSend(SootwireLink* link, uint8_t* records, int count) {
  if (!link || !records || count < 1) return 0;
  LockHold hold(&link->lock);
  // A count of 1 means a single record, whose length comes from its header; any other count is the
  // size of the array in bytes.
  int total = count == 1 ? kLinkRecordHeader + kLinkLongestRecord : count;
  int offset = 0;
  while (offset + kLinkRecordHeader <= total) {
    uint8_t* record = records + offset;
    int length = record[3];
    if (count != 1 && offset + kLinkRecordHeader + length > total) {
      PRINT_print(PRINT_CONNECTION, "LinkSend - record at %d runs past the array\n", offset);
      break;
    }
    if (record[2] == kLinkDisconnect) {
      link->module->Unconnect();
    } else if (sendOne(link, record[2], record + kLinkRecordHeader, length) <= 0) {
      break;
    }
    int stride = LinkSendStride(length);
    setRecordSize(record, stride);
    offset += stride;
    if (count == 1) break;
  }
  if (link->missedUpdates > 0) {
    link->missedUpdates = 0;
    update(link);
  }
  // The bytes of the records taken. After a refused send this is the offset of the refused record,
  // from which the caller can go on.
  return offset;
}

int LinkRecv(SootwireLink* link, uint8_t* destination, int size) {
  if (!link) return 0;
  LockHold hold(&link->lock);
  if (link->used == 0)
    while (receiveOne(link)) {
    }
  if (link->used == 0) return 0;
  // A size of 1 asks for just the first record, whatever its length.
  if (size == 1) size = recordSize(link->buffer);
  // Only whole records are taken: with 12 and 20 bytes waiting and room for 24, the first is
  // copied and the second moves to the front. A first record that does not fit gives 0 and stays.
  // A null destination drops the records taken.
  if (link->used > size) {
    int taken = 0;
    while (taken < link->used && taken + recordSize(link->buffer + taken) <= size) taken += recordSize(link->buffer + taken);
    if (destination && taken) std::memcpy(destination, link->buffer, static_cast<size_t>(taken));
    std::memmove(link->buffer, link->buffer + taken, static_cast<size_t>(link->used - taken));
    link->used -= taken;
    return taken;
  }
  int taken = link->used;
  if (destination) std::memcpy(destination, link->buffer, static_cast<size_t>(taken));
  link->used = 0;
  return taken;
}

void LinkLatency(SootwireLink* link, int* latency, int* deviation, int* peerLatency) {
  // Under the lock the figures belong together, not to two different samples.
  LockHold hold(&link->lock);
  if (latency) *latency = link->latency;
  if (deviation) *deviation = link->deviation;
  if (peerLatency) *peerLatency = link->peerLatency;
}

}  // namespace sootwire
