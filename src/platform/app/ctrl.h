#pragma once
// Controller commands. Everything a player decides outside the stick and
// buttons (line changes, strategies, menu requests, option changes, a time
// jump) travels as a command chain inside the input frames, so that every
// machine of a network game applies it at the same simulation step.
//
// Command chain: a run of chunks, each
//   0  length of the chunk, header included (at least 4)
//   1  flags: bit 7 another chunk follows; bits 0-1 non-zero for a command,
//      bit 0 set for team 0, clear for team 1
//   2  command kind
//   3  reserved
//   4  payload (length - 4 bytes)
// The chain ends at the first chunk whose bit 7 is clear. Chains reach us
// from network peers: every walk is bounded by the bytes it may read, and a
// chunk shorter than its header plus its kind's payload ends the walk.

#include <atomic>
#include <cstdint>

#include "platform/input/input_pace.h"

constexpr int CHUNK_HEADER_BYTES = 4;
constexpr uint8_t CHUNK_MORE = 0x80;
constexpr uint8_t CHUNK_COMMAND = 0x03;
constexpr uint8_t CHUNK_TEAM0 = 0x01;

// Command kinds.
enum CtrlCommand : uint8_t {
  CTRL_CMD_LINE1 = 2,  // 2-6: lines 0 to 4 on the ice
  CTRL_CMD_LINE5 = 6,
  CTRL_CMD_LINECHANGE = 7,
  CTRL_CMD_STRATEGY_FIRST = 8,  // 8-11: coach strategy commands 0, 2, 1, 3
  CTRL_CMD_STRATEGY_LAST = 11,
  CTRL_CMD_MENU_REQUEST = 14,
  CTRL_CMD_RESUME = 15,
  CTRL_CMD_PLAYER_READY = 16,
  CTRL_CMD_RESTART = 17,
  CTRL_CMD_NET_RECORD = 18,
  CTRL_CMD_TACTICS = 19,
  CTRL_CMD_RULES = 20,
  CTRL_CMD_TEAM_OPTIONS = 21,
  CTRL_CMD_LINE_BLOCK = 22,
  CTRL_CMD_CONTROLLERS = 23,
  CTRL_CMD_TIME_JUMP = 24,
  // A network game: a machine's side is ready for the faceoff (no payload).
  CTRL_CMD_START_FACEOFF = 25,
  CTRL_CMD_USER_ASSIGN = 26,
  CTRL_CMD_SLIDERS = 27,
  CTRL_CMD_PRACTICE_MODIFIER = 28,  // a practice modifier: kind, on/off value, a player mask per team
  CTRL_CMD_LAST = CTRL_CMD_PRACTICE_MODIFIER,
};

// The payload bytes a command chunk of this kind needs at least (0 for kinds
// without payload and for kinds that do nothing).
int CHUNK_payloadsize(int kind);
// The sum of the chunk lengths up to and including the first chunk whose
// bit 7 is clear; 0 for no chain and for a chain that is malformed or does
// not end within limit bytes (reported).
int CHUNK_totallength(const uint8_t* chain, int limit = INPUT_FRAME_BYTES);
// What a received chain must also meet before any of it is applied: every
// command chunk names side 0 or 1 (flag bits 1 or 2; only the network's own
// records use 3), a known kind, and the kinds 20, 21 and 27 carry exactly
// their payload. The offset of the first chunk that does not; -1 when all
// do, and for a chain the walk itself refuses (its bounds report it).
int CHUNK_receivedfault(const uint8_t* chain, int limit = INPUT_FRAME_BYTES);
// kind when a command chunk of that kind lies in the chain's sound part
// (within limit bytes), else 0.
int CHUNK_find(int kind, const uint8_t* chain, int limit = INPUT_FRAME_BYTES);

// The queue through which the in-game menus (main thread) hand chains to the
// input sampler (input thread). Chains are stored whole; a zero byte at the
// write position marks a wrap to the start. Pushes take the spin lock; the
// single reader moves the read position alone.
struct CtrlQueue {
  std::atomic<uint32_t> lock{0};
  int32_t capacity = 0;
  std::atomic<int32_t> write{0};
  std::atomic<int32_t> read{0};
  uint8_t* buffer = nullptr;

  // A buffer of capacity + 4 bytes from the platform heap ("CTRL Q", heap
  // flags 9); false when there is none.
  static bool Init(CtrlQueue* queue, int capacity);
  // Waits for the lock, frees the buffer; the reader must have stopped reading.
  static void Free(CtrlQueue* queue);
  // 1 when the whole chain was stored, 0 when it does not fit or is malformed.
  static int Push(CtrlQueue* queue, const uint8_t* chain);
  // The next chain inside the queue, or null when the queue is empty or when
  // size is positive and smaller than the chain; copied into buffer when one
  // is given (then size must be positive). Pop removes it, Peek leaves it.
  static const uint8_t* Pop(CtrlQueue* queue, uint8_t* buffer, int size);
  static const uint8_t* Peek(CtrlQueue* queue, uint8_t* buffer, int size);
  // Removes the next chain without copying it; its address, null when empty.
  static const uint8_t* Take(CtrlQueue* queue);
  // The size of the next chain, 0 when the queue is empty.
  static int NextSize(CtrlQueue* queue);
};

// The input frame the current simulation step applies (copied).
void CTRL_setframe(const uint8_t* frame);
const uint8_t* CTRL_currentframe();
// Applies the commands of the current input frame.
void CTRL_processframe();
// Recomputes the human-controller counts from the set-up's controller
// assignment and the teams' line-change bits 8-9.
void CTRL_assignpads();
// The number of human controllers of team 0 or 1.
int CTRL_padside(int team);
// True when team (position - 1) has a human controller (position 1 or 2).
bool CTRL_isassigned(int position);
// True when team 0 or 1 has a user's controller among the set-up's controller
// positions, read from the set-up itself; the story engine ranks stories of
// such a team's skaters, goalies and the team itself higher.
bool ST2_IsUserSubject(int team);
// Records an in-game menu request; the pending request as it was.
int CTRL_request(int request);
// True while a request is pending or counting down.
bool CTRL_requestpending();
void CTRL_clearrequests();
// Once a frame: counts down the request being carried out and hands it to
// the game flow when the count reaches 0.
void CTRL_countdownrequest();
// Forgets the counts, the requests and the current frame (match start, tests).
void CTRL_reset();
