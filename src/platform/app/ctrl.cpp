/*
 * Applies the commands of an input frame to the game setup and the match, and carries chains of
 * such commands through a ring buffer. A frame is stored by CTRL_setframe; CTRL_processframe then
 * looks for a chunk that condemns the whole chain before it hands the commands one by one to
 * applyCommand. Chains are measured by walkChain, on the way into the queue as well as out of it.
 * Pushers share a spin lock while the reading side takes none, so a queue needs a single reader. A
 * menu request waits as pending until a command starts its countdown, and CTRL_countdownrequest
 * delivers it.
 */
#include "platform/app/ctrl.h"

#include <cstring>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lessons/practice_modifiers.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/storyteller2/story_teller.h"
#include "net/play/callback_slot.h"
#include "net/play/comm.h"
#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr const char* kQueueTag = "CTRL Q";
constexpr uint32_t kQueueHeapFlags = 9;
// The write position can come to rest at capacity itself, and Push may then store its zero marker
// there. The extra bytes keep that store, and the reader's look at it, inside the allocation.
constexpr int kQueueSlack = 4;
constexpr int kCountdownSteps = 2;

// Team option word bits.
constexpr uint32_t kCopiedOptions = 0x400 | 0x10000 | 0xFF;  // shot aim, bit 16, the two biases
constexpr uint32_t kLineChangeBits = 0x300;
constexpr uint32_t kLineChangeAuto = 0x200;
constexpr uint32_t kGoaliePull = 0x800;

// Strategy commands of kinds 8 to 11.
constexpr int kStrategyOfKind[4] = {COACH_OFFENCE_UP, COACH_DEFENCE_UP, COACH_OFFENCE_DOWN, COACH_DEFENCE_DOWN};

// A request moves from pending to carrying when a command releases it, and countdown then holds
// the steps left until it is applied. humans is the pad count per side as of the last
// CTRL_assignpads.
struct ControllerState {
  uint8_t humans[2] = {0, 0};
  int32_t pending = 0;
  int32_t carrying = 0;
  int32_t countdown = 0;
  uint8_t frame[INPUT_FRAME_BYTES] = {};
};

ControllerState state;

uint32_t readWord(const uint8_t* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

// Walks the chain within limit bytes, handing each sound chunk to visit;
// the chain's length when it ends soundly, 0 when it is malformed or runs
// past the limit (reported for function; the chunks before the fault were visited).
template <typename Visit>
int walkChain(const uint8_t* chain, int limit, const char* function, Visit visit) {
  if (!chain) return 0;
  int offset = 0;
  for (;;) {
    if (limit - offset < CHUNK_HEADER_BYTES) {
      PRINT_print(PRINT_INPUT, "%s - chain runs past %d bytes\n", function, limit);
      return 0;
    }
    const uint8_t* chunk = chain + offset;
    int length = chunk[0];
    // The length byte counts the header too. A shorter value, zero above all, would leave the walk
    // stuck or misaligned, and a longer one would lead it past the limit.
    if (length < CHUNK_HEADER_BYTES || length > limit - offset) {
      PRINT_print(PRINT_INPUT, "%s - chunk of %d bytes at %d refused (limit %d)\n", function, length, offset,
                  limit);
      return 0;
    }
    // This check lets applyCommand read the fixed payload of each kind without testing the length
    // again. Extra bytes are allowed here.
    if ((chunk[1] & CHUNK_COMMAND) && length < CHUNK_HEADER_BYTES + CHUNK_payloadsize(chunk[2])) {
      PRINT_print(PRINT_INPUT, "%s - command %d of %d bytes at %d is short of its payload\n", function, chunk[2],
                  length, offset);
      return 0;
    }
    visit(chunk, length);
    offset += length;
    if (!(chunk[1] & CHUNK_MORE)) return offset;
  }
}

void setBit(uint32_t* word, uint32_t bit, bool on) { *word = on ? (*word | bit) : (*word & ~bit); }

void lineChangeRequest(int team) {
  if (GAMEFLOW_GetPeriodEndOutcome(0) == GAMEFLOW_MATCH_OVER) return;
  LINECHG_ChangeLines(team, 1);
  // The goalie-pull request stays on while the team's goalie is out of his
  // net or on his way out.
  setBit(&g_GameSetup.data.teamSettings[team], kGoaliePull,
         !LINECHG_GoalieInNet(team) || LINECHG_PullPending(team));
}

void applyTeamOptions(int team, uint32_t options) {
  uint32_t& word = g_GameSetup.data.teamSettings[team];
  word = (word & ~kCopiedOptions) | (options & kCopiedOptions);
  SLIDERS_ApplyTeamTuning();
  if ((word ^ options) & kLineChangeBits) word = (word & ~kLineChangeBits) | (options & kLineChangeBits);
  // The pull bit works as a trigger: a difference asks for a line change, and lineChangeRequest
  // then sets the bit from where the goalie really is, not from the received options.
  if ((word ^ options) & kGoaliePull) lineChangeRequest(team);
  if ((word ^ options) & TEAM_RESTART_FLAG) {
    setBit(&word, TEAM_RESTART_FLAG, (options & TEAM_RESTART_FLAG) != 0);
    TEAM_RestBreak(team);
  }
}

void callHook(InputHook hook, int value) {
  if (hook) hook(value);
}

// Kinds 15 and 17: the frame step carries the pending request out two frames later.
void beginCarryingOut(InputHook hook) {
  // Clearing pending frees the slot for another request while this one waits in carrying. Without
  // a pending request the command does nothing, and the hook is not called.
  if (!state.pending) return;
  state.carrying = state.pending;
  state.pending = 0;
  callHook(hook, state.carrying);
  state.countdown = kCountdownSteps;
}

void applyCommand(const uint8_t* chunk, int length) {
  const int team = (chunk[1] & CHUNK_TEAM0) ? 0 : 1;
  const int kind = chunk[2];
  const uint8_t* payload = chunk + CHUNK_HEADER_BYTES;
  const int payloadBytes = length - CHUNK_HEADER_BYTES;
  GameData& setup = g_GameSetup.data;
  PRINT_print(PRINT_INPUT, "CTRL_processframe - command %d of team %d (%d bytes)\n", kind, team, length);
  switch (kind) {
    case 2: case 3: case 4: case 5: case 6:
      if (team == 0)
        GMCloseSideMenu0(1);
      else
        GMCloseSideMenu1(1);
      // The side menu closes in any case, but the line is set only while the clock runs and
      // outside a shootout.
      if (!CLOCK_IsStopped() && !GAME_IsShootout()) LINECHG_SetLine(team, kind - CTRL_CMD_LINE1, 1);
      break;
    case CTRL_CMD_LINECHANGE: lineChangeRequest(team); break;
    case 8: case 9: case 10: case 11: {
      Coach& coach = MATCH_GetCoach(team);
      coach.AdjustTacticLevel(kStrategyOfKind[kind - CTRL_CMD_STRATEGY_FIRST]);
      PRINT_print(PRINT_GENERAL, "CTRL_processframe - team %d plays offence %d, defence %d\n", team,
                  coach.Tactics().offenceLevel, coach.Tactics().defenceLevel);
      break;
    }
    case CTRL_CMD_MENU_REQUEST: {
      int32_t request = static_cast<int32_t>(readWord(payload));
      // In a network game a request that arrives in live play is deferred
      // through the game flow's deferred request:
      // the game flow marks it due and the director hands it to CTRL_request
      // at the end of the step, on every peer alike.
      if (setup.networkSessionKind != 0 && GAMEFLOW_IsPlayLive()) {
        GAMEFLOW_SetMenuRequest(request);
      } else if (GAMEFLOW_IsAutoReplayShowing()) {
        GAMEFLOW_SetReplayRequest(request);
      } else {
        // A request left earlier for the replay is cleared first, so that it cannot follow the one
        // made directly here.
        GAMEFLOW_SetReplayRequest(0);
        CTRL_request(request);
      }
      break;
    }
    case CTRL_CMD_RESUME: beginCarryingOut(g_InputPaceHooks.request1); break;
    // The first machine's readiness starts the faceoff; a later one finds it started.
    case CTRL_CMD_START_FACEOFF:
      if (GAMEFLOW_GetState() == GAMEFLOW_WAIT_PLAYERS) GAMEFLOW_BeginFaceoffSetup();
      break;
    case CTRL_CMD_PLAYER_READY:
      // The payload word goes to the pace hook only while a request is pending; otherwise the
      // command is dropped.
      if (state.pending) callHook(g_InputPaceHooks.pace, static_cast<int32_t>(readWord(payload)));
      break;
    case CTRL_CMD_RESTART: beginCarryingOut(g_InputPaceHooks.pace1); break;
    case CTRL_CMD_NET_RECORD: CNetCallbackSlot::Dispatch(payload, payloadBytes); break;
    case CTRL_CMD_TACTICS:
      MATCH_GetCoach(team).CopyTacticBytes(readWord(payload));
      std::memcpy(&setup.teams[team].lineWordA, payload, sizeof(uint32_t));
      break;
    case CTRL_CMD_RULES: std::memcpy(&setup.rulesWord, payload, sizeof(uint32_t)); break;
    case CTRL_CMD_TEAM_OPTIONS:
      applyTeamOptions(team, readWord(payload));
      PRINT_print(PRINT_GENERAL, "CTRL_processframe - team %d option word %08X\n", team, setup.teamSettings[team]);
      break;
    case CTRL_CMD_LINE_BLOCK:
      std::memcpy(setup.teams[team].lines, payload, GAMESETUP_LINE_BLOCK_BYTES);
      LINECHG_RebuildLines(team);
      break;
    case CTRL_CMD_CONTROLLERS:
      std::memcpy(setup.slotPads, payload, GAMESETUP_SLOTS);
      std::memcpy(setup.slotOwners, payload + GAMESETUP_SLOTS, GAMESETUP_SLOTS);
      // The payload holds one pad byte per slot, then one owner byte per slot, then the state
      // word, which therefore starts at twice the slot count.
      std::memcpy(&setup.slotState, payload + 2 * GAMESETUP_SLOTS, sizeof(uint32_t));
      GMApplyControllerSetup(1);
      CTRL_assignpads();
      break;
    case CTRL_CMD_TIME_JUMP:
      g_ZYVTimer.SetTime(static_cast<int32_t>(readWord(payload)));
      if (CZYVComm* comm = CZYVComm::Instance()) comm->OnTimeJump(0);
      CStoryTeller::ResetPlay();
      CStoryReplay::Clear();
      break;
    case CTRL_CMD_USER_ASSIGN: USERASS_HandleCommand(payload, payloadBytes); break;
    case CTRL_CMD_SLIDERS:
      std::memcpy(setup.sliders, payload, GAMESETUP_SLIDER_BYTES);
      SLIDERS_ClampWords(setup.sliders);
      break;
    case CTRL_CMD_PRACTICE_MODIFIER: {
      PracticeModifierCommand command;
      std::memcpy(&command, payload, sizeof command);
      PRACTICE_ApplyModifier(command);
      break;
    }
    default: break;  // 12, 13, 25 and unknown kinds do nothing
  }
}

// Bits 8-9 of the team without players follow the team with players: no
// fatigue stays no fatigue, anything else becomes automatic changes.
void followTeam(uint32_t leader, uint32_t* follower) {
  *follower &= ~kLineChangeBits;
  // Leader bits of 0x100 or 0x300 both give the follower 0x200; leader bits of 0 leave it at 0.
  if (leader & kLineChangeBits) *follower |= kLineChangeAuto;
}

// The chain stored at the read position, measured within what was written.
int storedLength(const CtrlQueue* queue, int32_t read, int32_t write, const char* function) {
  // Once the writer has wrapped, the unread bytes at the read position can run up to the end of
  // the buffer: with capacity 100, read 80 and write 20 the limit is 20.
  int limit = write > read ? write - read : queue->capacity - read;
  return walkChain(queue->buffer + read, limit, function, [](const uint8_t*, int) {});
}

// The next chain of the queue: its read position (after a wrap) and length;
// false when the queue is empty or holds something unreadable.
bool nextChain(CtrlQueue* queue, int32_t* read, int* length, const char* function) {
  if (!queue->buffer) return false;
  // The acquire pairs with the release in Push, so the bytes of a chain are visible once its write
  // position is. The read position can be loaded relaxed because the reading side is the one that
  // moves it.
  int32_t write = queue->write.load(std::memory_order_acquire);
  int32_t position = queue->read.load(std::memory_order_relaxed);
  if (position == write) return false;
  // No sound chunk has length 0, so a zero here can only be the marker Push leaves when it
  // continues at the start of the buffer.
  if (queue->buffer[position] == 0) {
    position = 0;
    queue->read.store(0, std::memory_order_release);
    if (position == write) return false;
  }
  *length = storedLength(queue, position, write, function);
  if (!*length) {
    // Only a fault of ours can get here; drop what is queued rather than read it again.
    queue->read.store(write, std::memory_order_release);
    return false;
  }
  *read = position;
  return true;
}

// Returns a pointer into the queue's own buffer even when it also copies. After a removal a later
// Push may overwrite those bytes, so a caller that keeps the chain needs the copy. When size is
// too small the result is null and the chain stays queued.
const uint8_t* readChain(CtrlQueue* queue, uint8_t* buffer, int size, bool remove, const char* function) {
  int32_t read;
  int length;
  if (!nextChain(queue, &read, &length, function)) return nullptr;
  if (size > 0 && size < length) return nullptr;
  if (buffer && size <= 0) {
    PRINT_print(PRINT_INPUT, "%s - a copy needs the buffer's size\n", function);
    return nullptr;
  }
  const uint8_t* chain = queue->buffer + read;
  if (buffer) std::memcpy(buffer, chain, static_cast<size_t>(length));
  // Moving the read position hands the space back to the pushers, so the copy has to be finished
  // by then.
  if (remove) queue->read.store(read + length, std::memory_order_release);
  return chain;
}

}  // namespace

// The least payload a command must carry. Kinds with a variable payload ask for 1 byte, and kinds
// not listed ask for none.
int CHUNK_payloadsize(int kind) {
  switch (kind) {
    case CTRL_CMD_MENU_REQUEST:
    case CTRL_CMD_PLAYER_READY:
    case CTRL_CMD_TACTICS:
    case CTRL_CMD_RULES:
    case CTRL_CMD_TEAM_OPTIONS:
    case CTRL_CMD_TIME_JUMP: return 4;
    case CTRL_CMD_NET_RECORD:
    case CTRL_CMD_USER_ASSIGN: return 1;
    case CTRL_CMD_LINE_BLOCK: return GAMESETUP_LINE_BLOCK_BYTES;
    case CTRL_CMD_CONTROLLERS: return GAMESETUP_CONTROLLER_BYTES;
    case CTRL_CMD_SLIDERS: return GAMESETUP_SLIDER_BYTES;
    case CTRL_CMD_PRACTICE_MODIFIER: return sizeof(PracticeModifierCommand);
    default: return 0;
  }
}

int CHUNK_totallength(const uint8_t* chain, int limit) {
  return walkChain(chain, limit, "CHUNK_totallength", [](const uint8_t*, int) {});
}

// The answer is the kind itself, so kind 0 cannot be told from a miss.
int CHUNK_find(int kind, const uint8_t* chain, int limit) {
  bool found = false;
  walkChain(chain, limit, "CHUNK_find", [&](const uint8_t* chunk, int) {
    if ((chunk[1] & CHUNK_COMMAND) && chunk[2] == kind) found = true;
  });
  return found ? kind : 0;
}

bool CtrlQueue::Init(CtrlQueue* queue, int capacity) {
  if (capacity <= 0) {
    PRINT_print(PRINT_INPUT, "CtrlQueue::Init - capacity %d refused\n", capacity);
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(MEM_alloc(kQueueTag, capacity + kQueueSlack, kQueueHeapFlags));
  if (!buffer) {
    PRINT_print(PRINT_INPUT, "CtrlQueue::Init - no room for %d bytes\n", capacity + kQueueSlack);
    return false;
  }
  queue->lock.store(0);
  queue->capacity = capacity;
  queue->write.store(0);
  queue->read.store(0);
  queue->buffer = buffer;
  return true;
}

// The lock holds off only pushers. Readers do not take it, so none may be at work during this call
// or still use a pointer it returned.
void CtrlQueue::Free(CtrlQueue* queue) {
  while (queue->lock.exchange(1, std::memory_order_acquire)) {
  }
  MEM_free(queue->buffer);
  queue->buffer = nullptr;
  queue->capacity = 0;
  queue->write.store(0);
  queue->read.store(0);
  queue->lock.store(0, std::memory_order_release);
}

int CtrlQueue::Push(CtrlQueue* queue, const uint8_t* chain) {
  if (!queue->buffer) {
    PRINT_print(PRINT_INPUT, "CtrlQueue::Push - the queue has no buffer\n");
    return 0;
  }
  const int total = walkChain(chain, queue->capacity, "CtrlQueue::Push", [](const uint8_t*, int) {});
  if (!total) return 0;
  while (queue->lock.exchange(1, std::memory_order_acquire)) {
  }
  const int32_t read = queue->read.load(std::memory_order_acquire);
  int32_t write = queue->write.load(std::memory_order_relaxed);
  bool fits;
  // One byte stays unused, because equal positions mean an empty queue: with read 50 and write 30
  // a chain of at most 19 bytes fits.
  if (write < read) {
    fits = read - write - 1 >= total;
  } else if (queue->capacity - write >= total) {
    fits = true;
  } else if (read - 1 < total) {
    fits = false;
  } else {
    // A chain is never split. With capacity 100, write 90 and read 40, a chain of 30 bytes does
    // not fit the last 10, so a marker goes to 90, the chain to 0, and write becomes 30.
    queue->buffer[write] = 0;
    write = 0;
    fits = true;
  }
  if (fits) {
    std::memcpy(queue->buffer + write, chain, static_cast<size_t>(total));
    // Published after both the marker and the bytes are in place; a reader that saw the new
    // position earlier could read a half-written chain.
    queue->write.store(write + total, std::memory_order_release);
  }
  queue->lock.store(0, std::memory_order_release);
  return fits ? 1 : 0;
}

const uint8_t* CtrlQueue::Pop(CtrlQueue* queue, uint8_t* buffer, int size) {
  return readChain(queue, buffer, size, true, "CtrlQueue::Pop");
}

const uint8_t* CtrlQueue::Peek(CtrlQueue* queue, uint8_t* buffer, int size) {
  return readChain(queue, buffer, size, false, "CtrlQueue::Peek");
}

const uint8_t* CtrlQueue::Take(CtrlQueue* queue) { return readChain(queue, nullptr, 0, true, "CtrlQueue::Take"); }

int CtrlQueue::NextSize(CtrlQueue* queue) {
  int32_t read = 0;
  int length = 0;
  // Measuring may step the read position over a wrap marker or drop an unreadable queue, so this
  // too belongs to the reading side.
  return nextChain(queue, &read, &length, "CtrlQueue::NextSize") ? length : 0;
}

void CTRL_setframe(const uint8_t* frame) { std::memcpy(state.frame, frame, INPUT_FRAME_BYTES); }

const uint8_t* CTRL_currentframe() { return state.frame; }

// Gives the offset of the first refused chunk, or -1. A command is refused when it sets all side
// bits without being a net record, when its kind lies past the last one, or when a kind of fixed
// size has another length. A chain that walkChain finds malformed gives -1 as well.
int CHUNK_receivedfault(const uint8_t* chain, int limit) {
  int fault = -1;
  int offset = 0;
  const int length = walkChain(chain, limit, "CHUNK_receivedfault", [&](const uint8_t* chunk, int size) {
    const int kind = chunk[2];
    const int side = chunk[1] & CHUNK_COMMAND;
    const bool exact = kind == CTRL_CMD_RULES || kind == CTRL_CMD_TEAM_OPTIONS || kind == CTRL_CMD_SLIDERS;
    if (fault < 0 && side &&
        ((side == CHUNK_COMMAND && kind != CTRL_CMD_NET_RECORD) || kind > CTRL_CMD_LAST ||
         (exact && size != CHUNK_HEADER_BYTES + CHUNK_payloadsize(kind))))
      fault = offset;
    offset += size;
  });
  return length ? fault : -1;
}

void CTRL_processframe() {
  // Looked up before the first command is applied, so that a refused chunk late in the chain also
  // keeps the earlier ones from taking effect.
  const int fault = CHUNK_receivedfault(state.frame, INPUT_FRAME_BYTES);
  if (fault >= 0) {
    PRINT_print(PRINT_INPUT, "CTRL_processframe - chunk at %d refused (side %d, kind %d, %d bytes): chain dropped\n",
                fault, state.frame[fault + 1] & CHUNK_COMMAND, state.frame[fault + 2], state.frame[fault]);
    return;
  }
  walkChain(state.frame, INPUT_FRAME_BYTES, "CTRL_processframe", [](const uint8_t* chunk, int length) {
    if (chunk[1] & CHUNK_COMMAND) applyCommand(chunk, length);
  });
}

void CTRL_assignpads() {
  for (int team = 0; team < 2; ++team) state.humans[team] = static_cast<uint8_t>(GAMESETUP_SidePadCount(team));
  uint32_t* words = g_GameSetup.data.teamSettings;
  // With players on both sides each keeps its own line-change bits. With none at all both become
  // automatic: a word of 0x900 turns into 0xA00.
  if (state.humans[0] && !state.humans[1]) {
    followTeam(words[0], &words[1]);
  } else if (state.humans[1] && !state.humans[0]) {
    followTeam(words[1], &words[0]);
  } else if (!state.humans[0] && !state.humans[1]) {
    for (int team = 0; team < 2; ++team) words[team] = (words[team] & ~kLineChangeBits) | kLineChangeAuto;
  }
}

int CTRL_padside(int team) { return team == 0 || team == 1 ? state.humans[team] : 0; }

// Counts the pads afresh, while CTRL_padside and CTRL_isassigned answer from the counts of the
// last CTRL_assignpads.
bool ST2_IsUserSubject(int team) { return (team == 0 || team == 1) && GAMESETUP_SidePadCount(team) > 0; }

bool CTRL_isassigned(int position) { return (position == 1 || position == 2) && state.humans[position - 1] > 0; }

int CTRL_request(int request) {
  const int32_t was = state.pending;
  // Any call stops a running countdown, even when its request is too low to be stored, so the
  // request being carried is then not applied.
  state.countdown = 0;
  // Only a higher number replaces the pending one. With 3 pending, a request of 2 changes nothing
  // and one of 5 takes its place; both calls return 3.
  if (state.pending < request) {
    CNetPair::Clear();
    CNetCallbackSlot::Init();
    state.pending = request;
    callHook(g_InputPaceHooks.request, request);
  }
  return was;
}

bool CTRL_requestpending() { return state.pending != 0 || state.countdown > 0; }

void CTRL_clearrequests() {
  state.pending = 0;
  state.countdown = 0;
}

void CTRL_countdownrequest() {
  if (state.countdown <= 0) return;
  // With a countdown of 2 the first call only counts and the second applies the request; later
  // calls return at once.
  if (--state.countdown == 0) GAMEFLOW_ApplyMenuRequest(state.carrying);
}

void CTRL_reset() { state = ControllerState{}; }
