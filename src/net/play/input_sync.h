#pragma once
// The input checks of a network match. Every tenth frame each machine samples
// a consistency record (frame counter, start flag, the match's game-state
// checksum and its clock value) into a ring; outgoing in-game packets carry
// the records not yet acknowledged behind their chunks, so a lost packet's
// records travel again. The receiving machine keeps one ring per player id
// (0..13) and compares the rings in lock-step: one common read index walks
// them, and the first difference is reported once; checking then starts again
// from the next start records.
//
// Consistency record (12 bytes, little-endian):
//   0     frame counter at sampling time
//   1     start flag in bit 0 (the first record after a reset)
//   2-3   not set
//   4-7   game-state checksum
//   8-11  clock value

#include <cstdint>
#include <mutex>

#include "net/nil/nil_alloc.h"

constexpr int NETINPUT_RECORD_BYTES = 12;
constexpr int NETINPUT_RING = 128;
constexpr int NETINPUT_PLAYERS = 14;
// Records are attached while the packet offset is at most this.
constexpr int NETINPUT_LAST_OFFSET = 196;
// Bit of a packet's second byte: consistency records follow the chunks.
constexpr uint8_t NETINPUT_RECORDS_BIT = 0x20;

struct NetInputRecord {
  uint8_t counter = 0;
  uint8_t start = 0;
  int32_t checksum = 0;
  int32_t clock = 0;
};
void NETINPUT_Write(const NetInputRecord& record, uint8_t* out);
NetInputRecord NETINPUT_Read(const uint8_t* in);

class CNetInputSync : public NILCounted<CNetInputSync> {
 public:
  static constexpr const char* kTag = "CNetInputSync";
  // The match's game-state checksum (-1 while none is available) and clock value.
  using Source = int32_t (*)();

  // False when one exists already.
  static bool Create();
  static void Destroy();
  static CNetInputSync* Instance();
  // Where Tick samples; null sources give a checksum of -1 (no records).
  static void SetSources(Source checksum, Source clock);

  void Reset();
  // Once a frame: on every tenth, with a checksum and no in-game menu request
  // pending, the record is pushed; false when the ring is full (the counter
  // stays, so the same frame is tried again).
  bool Tick();
  bool Push(const NetInputRecord& record);
  // Copies up to two records from the acknowledged one on to packet + offset
  // while the offset is at most 196 and the record fits capacity; marks the
  // packet's second byte. The new offset.
  int AttachPending(uint8_t* packet, int offset, int capacity);
  // The acknowledged index takes the last one sent; whether it moved.
  bool Acknowledge();
  uint8_t Counter() const { return counter; }
  int Queued() const;

 private:
  CNetInputSync() { Reset(); }
  mutable std::mutex lock;
  NetInputRecord ring[NETINPUT_RING];
  int write = 0;
  int acknowledged = 0;
  int send = 0;
  uint8_t counter = 1;
  uint8_t start = 1;
};

// Answers of CNetInputRings::Check.
enum NetInputCheck : int {
  NETCHECK_AGREE = 1,
  NETCHECK_COUNTER = 2,
  NETCHECK_CHECKSUM = 3,
  NETCHECK_CLOCK = 4,
};

class CNetInputRings : public NILCounted<CNetInputRings> {
 public:
  static constexpr const char* kTag = "CNetInputRings";

  static bool Create();
  static void Destroy();
  static CNetInputRings* Instance();

  void Reset();
  // The records behind the packet's chunk chain, each stored for player
  // (after bit 0x20 of the second byte is cleared). A chain that is malformed
  // or runs past length, or a player outside 0..13, drops the packet
  // (reported). The records stored.
  int TakeRecords(int player, uint8_t* packet, int length, int count, const int* players);
  // players lists count ids (-1 empty; ids outside 0..13 are passed over).
  bool Store(int player, const uint8_t* record, int count, const int* players);
  int Check(int count, const int* players);
  bool AllStarted() const { return allStarted; }

 private:
  CNetInputRings() { Reset(); }
  void ResetHeld();
  std::mutex lock;
  uint8_t rings[NETINPUT_PLAYERS][NETINPUT_RING][NETINPUT_RECORD_BYTES];
  bool started[NETINPUT_PLAYERS];
  int write[NETINPUT_PLAYERS];
  int read = 0;
  bool allStarted = false;
};
