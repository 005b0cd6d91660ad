/*
 * Samples the game state into a ring, sends the samples along with packets and compares those
 * received from the players. When sending, Tick fills the ring through Push, AttachPending copies
 * the oldest unacknowledged records into a packet, and Acknowledge releases them. When receiving,
 * TakeRecords splits a packet into records, Store files them by player, and Check consumes them
 * once every listed player has one. Each side is a single instance made by Create, with a mutex
 * around its ring indices.
 */
#include "net/play/input_sync.h"

#include <cstring>

#include "platform/app/ctrl.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

CNetInputSync* syncInstance = nullptr;
CNetInputRings* ringsInstance = nullptr;
CNetInputSync::Source checksumSource = nullptr;
CNetInputSync::Source clockSource = nullptr;

int nextSlot(int index) { return (index + 1) % NETINPUT_RING; }

bool validPlayer(int player) { return player >= 0 && player < NETINPUT_PLAYERS; }

}  // namespace

void NETINPUT_Write(const NetInputRecord& record, uint8_t* out) {
  std::memset(out, 0, NETINPUT_RECORD_BYTES);
  out[0] = record.counter;
  out[1] = record.start;
  PutLE32(out + 4, static_cast<uint32_t>(record.checksum));
  PutLE32(out + 8, static_cast<uint32_t>(record.clock));
}

NetInputRecord NETINPUT_Read(const uint8_t* in) {
  NetInputRecord record;
  record.counter = in[0];
  record.start = in[1];
  record.checksum = static_cast<int32_t>(GetLE32(in + 4));
  record.clock = static_cast<int32_t>(GetLE32(in + 8));
  return record;
}

bool CNetInputSync::Create() {
  if (syncInstance) return false;
  syncInstance = new CNetInputSync();
  return syncInstance != nullptr;
}

void CNetInputSync::Destroy() {
  delete syncInstance;
  syncInstance = nullptr;
}

CNetInputSync* CNetInputSync::Instance() { return syncInstance; }

void CNetInputSync::SetSources(Source checksum, Source clock) {
  checksumSource = checksum;
  clockSource = clock;
}

void CNetInputSync::Reset() {
  std::lock_guard<std::mutex> hold(lock);
  for (NetInputRecord& record : ring) record = {};
  write = acknowledged = send = 0;
  counter = 1;
  start = 1;
}

bool CNetInputSync::Tick() {
  // The counter starts at 1, so the tenth call samples first. As a byte it wraps from 255 to 0,
  // which also passes: after 250 the next sample comes six ticks later.
  if (counter % 10 == 0) {
    const int32_t checksum = checksumSource ? checksumSource() : -1;
    if (checksum != -1 && !CTRL_requestpending()) {
      NetInputRecord record;
      record.counter = counter;
      record.start = start;
      record.checksum = checksum;
      record.clock = clockSource ? clockSource() : 0;
      // Leaving here skips both the counter step and the clearing of start, so a retry keeps the
      // frame number and the start mark.
      if (!Push(record)) return false;
      start = 0;
    }
  }
  ++counter;
  return true;
}

bool CNetInputSync::Push(const NetInputRecord& record) {
  std::lock_guard<std::mutex> hold(lock);
  // write is the last slot filled and acknowledged the last one released, so equal indices mean
  // empty. One slot stays unused to tell full from empty: 127 records fit.
  const int slot = nextSlot(write);
  if (slot == acknowledged) return false;
  ring[slot] = record;
  write = slot;
  return true;
}

int CNetInputSync::AttachPending(uint8_t* packet, int offset, int capacity) {
  std::lock_guard<std::mutex> hold(lock);
  // Starting again from the acknowledged record is what repeats lost ones. From offset 184 two
  // records fit, at 184 and 196; from 190 only one, as 202 is past the limit.
  send = acknowledged;
  int attached = 0;
  while (send != write && attached < 2 && offset <= NETINPUT_LAST_OFFSET && offset >= 0 &&
         offset + NETINPUT_RECORD_BYTES <= capacity) {
    send = nextSlot(send);
    NETINPUT_Write(ring[send], packet + offset);
    offset += NETINPUT_RECORD_BYTES;
    ++attached;
  }
  if (attached > 0 && capacity >= 2) packet[1] |= NETINPUT_RECORDS_BIT;
  return offset;
}

bool CNetInputSync::Acknowledge() {
  std::lock_guard<std::mutex> hold(lock);
  if (send == acknowledged) return false;
  // send is where the latest AttachPending stopped, so exactly the records of that call are
  // released.
  acknowledged = send;
  return true;
}

int CNetInputSync::Queued() const {
  std::lock_guard<std::mutex> hold(lock);
  // Adding the ring size covers a wrapped write index: write 3 and acknowledged 126 give (3 - 126
  // + 128) % 128 = 5.
  return (write - acknowledged + NETINPUT_RING) % NETINPUT_RING;
}

bool CNetInputRings::Create() {
  if (ringsInstance) return false;
  ringsInstance = new CNetInputRings();
  return ringsInstance != nullptr;
}

void CNetInputRings::Destroy() {
  delete ringsInstance;
  ringsInstance = nullptr;
}

CNetInputRings* CNetInputRings::Instance() { return ringsInstance; }

// Takes no lock itself: Check calls it while holding the mutex, and one thread cannot lock a
// std::mutex twice.
void CNetInputRings::ResetHeld() {
  std::memset(rings, 0, sizeof rings);
  for (int p = 0; p < NETINPUT_PLAYERS; ++p) {
    started[p] = false;
    write[p] = 0;
  }
  read = 0;
  allStarted = false;
}

void CNetInputRings::Reset() {
  std::lock_guard<std::mutex> hold(lock);
  ResetHeld();
}

int CNetInputRings::TakeRecords(int player, uint8_t* packet, int length, int count, const int* players) {
  if (!packet || length < 2 || !validPlayer(player)) {
    PRINT_print(PRINT_CONNECTION, "CNetInputRings::TakeRecords - a packet of %d bytes for player %d dropped\n",
                packet ? length : 0, player);
    return 0;
  }
  packet[1] &= static_cast<uint8_t>(~NETINPUT_RECORDS_BIT);
  const int chain = CHUNK_totallength(packet, length);
  if (chain <= 0) {
    PRINT_print(PRINT_CONNECTION, "CNetInputRings::TakeRecords - no chunk chain within %d bytes: dropped\n", length);
    return 0;
  }
  int stored = 0;
  // A tail shorter than a record is ignored: with a chain of 40 and a length of 70, records start
  // at 40 and 52 only.
  for (int offset = chain; offset + NETINPUT_RECORD_BYTES <= length; offset += NETINPUT_RECORD_BYTES)
    stored += Store(player, packet + offset, count, players) ? 1 : 0;
  return stored;
}

bool CNetInputRings::Store(int player, const uint8_t* record, int count, const int* players) {
  if (!validPlayer(player) || !record) {
    PRINT_print(PRINT_CONNECTION, "CNetInputRings::Store - player %d dropped\n", player);
    return false;
  }
  if (count > NETINPUT_PLAYERS) count = NETINPUT_PLAYERS;
  std::lock_guard<std::mutex> hold(lock);
  if (!allStarted && !started[player]) {
    // Records before a player's start record are dropped, though answered with true, so each ring
    // begins at a start record and equal slots can be compared.
    if (!(record[1] & 1)) return true;
    started[player] = true;
    bool all = true;
    for (int i = 0; i < count && players; ++i)
      if (validPlayer(players[i]) && !started[players[i]]) all = false;
    allStarted = all;
  }
  const int slot = nextSlot(write[player]);
  // All rings share one read index, so a player 127 records ahead of it is refused until Check
  // moves on.
  if (slot == read) return false;
  std::memcpy(rings[player][slot], record, NETINPUT_RECORD_BYTES);
  write[player] = slot;
  return true;
}

int CNetInputRings::Check(int count, const int* players) {
  if (count > NETINPUT_PLAYERS) count = NETINPUT_PLAYERS;
  std::lock_guard<std::mutex> hold(lock);
  if (!allStarted || !players) return NETCHECK_AGREE;
  int listed[NETINPUT_PLAYERS];
  int listedCount = 0;
  for (int i = 0; i < count; ++i)
    if (validPlayer(players[i])) listed[listedCount++] = players[i];
  if (listedCount == 0) return NETCHECK_AGREE;
  for (;;) {
    // One listed ring without an unread record ends the pass; read stays, and the next Check
    // resumes at the same slot.
    for (int i = 0; i < listedCount; ++i)
      if (write[listed[i]] == read) return NETCHECK_AGREE;
    const int next = nextSlot(read);
    const uint8_t* first = rings[listed[0]][next];
    for (int i = 1; i < listedCount; ++i) {
      const uint8_t* other = rings[listed[i]][next];
      int answer = NETCHECK_AGREE;
      // The counter goes first, since checksums of different frames cannot be compared. The start
      // flag in byte 1 is left out.
      if (first[0] != other[0])
        answer = NETCHECK_COUNTER;
      else if (std::memcmp(first + 4, other + 4, 4) != 0)
        answer = NETCHECK_CHECKSUM;
      else if (std::memcmp(first + 8, other + 8, 4) != 0)
        answer = NETCHECK_CLOCK;
      if (answer != NETCHECK_AGREE) {
        ResetHeld();
        return answer;
      }
    }
    read = next;
  }
}
