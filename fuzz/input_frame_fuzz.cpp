// Input frames and command chains as a network peer could send them: the
// chain walks, the received menu chains' check and the command queue refuse
// what is malformed and never read outside the frame or the bytes given. The same frame's controller words
// then reach the user controls of a match world in the game-flow state the
// first byte picks: every controller steers a player the input names (a
// controller byte outside the slots included), with the faceoff state and
// the fighting flag from the input, and every player takes his step.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/ai/actions/user_controls.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "cmn/ai/usercontrols/user_input.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "host/system/memory_map.h"
#include "match_world.h"
#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kQueueHeap = 9;
constexpr int kQueueCapacity = 256;
constexpr int kFlowStates = 12;
constexpr int kPlayers = 40;

CtrlQueue* fuzzQueue() {
  static CtrlQueue queue;
  static bool made = [] {
    void* memory = host::mapLowMemory(1 << 20);
    return memory && MEM_createheap(kQueueHeap, "FUZZ", memory, 1 << 20, 16, 128, 0, false, false, true) > 0 &&
           CtrlQueue::Init(&queue, kQueueCapacity);
  }();
  return made ? &queue : nullptr;
}

void ignore(const char*, ...) {}

bool matchWorld() {
  static const bool made = [] {
    if (!MatchWorld_Create()) return false;
    LOCO_CreatePool();
    LOCO_InitSpeedLimits();
    SHOOT_CreateSetup();
    USERCTL_InitButtons();
    return true;
  }();
  return made;
}

// The controllers steer the players the frame's spare bytes name; the
// byte after them is the controller byte a player carries.
void steer(const uint8_t* frame) {
  for (int handle = 0; handle < kPlayers; ++handle)
    if (auto* player = dynamic_cast<tCanSkate*>(AI_GetObject(handle))) player->canSkate.controller = -1;
  for (int slot = 0; slot < USERASS_CONTROLLERS; ++slot) {
    UserController* record = USERASS_Controller(slot);
    const uint8_t pick = frame[INPUTFRAME_WORDS_OFFSET + slot * 8 + 7];
    record->number = uint8_t(slot);
    record->team = int8_t(slot / USERASS_TEAM_CONTROLLERS);
    record->object = int8_t(pick % kPlayers);
    record->SwitchMode() = (pick & 0x40) ? int8_t(-1) : int8_t(0);
    auto* player = dynamic_cast<tCanSkate*>(AI_GetObject(record->object));
    if (player) player->canSkate.controller = int8_t(pick & 0x80 ? pick : slot);
  }
}

void playControls(const uint8_t* frame) {
  if (!matchWorld()) return;
  GAMEFLOW_SetState(frame[2] % kFlowStates);
  FACEOFF_SetState(frame[3] & 3);
  steer(frame);
  for (int handle = 0; handle < kPlayers; ++handle) {
    auto* player = dynamic_cast<tPlayer*>(AI_GetObject(handle));
    if (!player) continue;
    player->player.fighting = uint8_t(frame[INPUTFRAME_MASK_OFFSET + 2] >> (handle % 8) & 1);
    USERCTL_Update(player);
  }
  USER_CheckSkipRequest();
  USERASS_UpdateSlots();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  // The exact bytes given, so that a read past them is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const int limit = static_cast<int>(size);
  if (size > 0) {
    CHUNK_totallength(bytes.data(), limit);
    CHUNK_find(CTRL_CMD_TEAM_OPTIONS, bytes.data(), limit);
    CHUNK_receivedfault(bytes.data(), limit);
  }
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  std::memcpy(frame, data, size < sizeof(frame) ? size : sizeof(frame));
  CTRL_setframe(frame);
  CTRL_processframe();
  playControls(frame);
  if (CtrlQueue* queue = fuzzQueue()) {
    if (size >= static_cast<size_t>(kQueueCapacity) && CtrlQueue::Push(queue, bytes.data())) {
      uint8_t out[kQueueCapacity];
      CtrlQueue::Pop(queue, out, sizeof(out));
    }
  }
  return 0;
}
