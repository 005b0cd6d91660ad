// The in-game menus' start and input side: the command queue, the sampler
// and the hooks of the menu actions 14 to 17, which the pause menu answers.
#include "cmn/feng_support/ingame_menus.h"

#include <atomic>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/pads.h"
#include "cmn/feng_support/scripted_commands.h"
#include "cmn/feng_support/scripted_keys.h"
#include "audio/audio_mix.h"
#include "cmn/feng_support/scripted_pads.h"
#include "gamemenu/controller_slots.h"
#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/pause_layout.h"
#include "gamemenu/pause_menu.h"
#include "gamemenu/screenshot_request.h"
#include "gamemenu/side_menus.h"
#include "platform/input/input_frame.h"
#include "platform/runtime/critical_section.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/input/input.h"
#include "platform/math/rand.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"
#include "sound/core/sound.h"

namespace {

constexpr int kKeyboardState = 6;
constexpr int kKeyEscape = 1;
constexpr int kKeyEnter = 28;
constexpr int kKeyPadEnter = 156;
constexpr int kKeyPrintScreen = 183;
constexpr int kGameTypeWithoutKeys = 9;
constexpr uint32_t kFlagMaskBits = 0xFFF;

// The sampler's critical section, shared with the controller assignment.
PlatformCS* inputLock() {
  // A function-local static is made at the first call, so the lock exists however early other code
  // asks for it.
  static MadeCS made;
  return &made.cs;
}

CtrlQueue commandQueue;
uint8_t sideCounts[2] = {0, 0};
int menuMode = 0;
int readyPlayer = -1;
int restarts = 0;
// Atomic because GMSetCameraHeading stores it without taking the sampler's lock.
std::atomic<int> cameraHeading{0};

// Keys the sampler acts on when they are released after being held.
struct HeldKeys {
  bool escape = false;
  bool enter = false;
  bool printScreen = false;
};
// Read and written only under inputLock, by the sampler and by GMForgetHeldKeys.
HeldKeys held;

// True when the key went up since the last sample.
bool released(bool down, bool* wasDown) {
  // Needs a call at each sample to stay current: down, down, up gives false, false, true, and a
  // key never seen down gives false.
  const bool result = *wasDown && !down;
  *wasDown = down;
  return result;
}

// The camera-relative bytes, the controller flag and the direction's
// negation of a slot outside menu mode.
void toCamera(GMInputWords* words, int entry, int heading) {
  const uint32_t direction = (words->a >> GM_WORD_A_DIRECTION_SHIFT) & 0xFF;
  // Angles are bytes, 256 to a turn, and the mask wraps them: direction 10 with heading 200 gives
  // 10 - 200 + 128 = -62, stored as 194.
  words->a = (words->a & ~0xFFu) | ((direction - heading + 128) & 0xFF);
  if ((words->b >> GM_WORD_B_MAGNITUDE_SHIFT) & 3) {
    const uint32_t second = (words->b >> GM_WORD_B_DIRECTION_SHIFT) & 0xFF;
    words->b = (words->b & ~(0xFFu << GM_WORD_B_RELATIVE_SHIFT)) |
               ((second - heading + 128) & 0xFF) << GM_WORD_B_RELATIVE_SHIFT;
  }
  if (g_GameSetup.data.slotState & kFlagMaskBits & (1u << entry)) words->b |= GM_WORD_B_FLAGGED;
  const bool pushed = ((words->a >> GM_WORD_A_MAGNITUDE_SHIFT) & 3) != 0;
  // The range tested below covers headings 192 to 255 and 0 to 63: heading 0 gives 128, heading
  // 128 gives 0. Direction 64 is then stored as 192, while the relative byte above keeps the value
  // worked out from 64.
  const int quadrant = (heading - 128) & 0xFF;
  if (pushed && quadrant >= 64 && quadrant <= 191)
    words->a = (words->a & ~(0xFFu << GM_WORD_A_DIRECTION_SHIFT)) | ((-direction) & 0xFF) << GM_WORD_A_DIRECTION_SHIFT;
}

void samplePositions(uint8_t* frame, const uint8_t* keys) {
  // Read once so that all positions of a frame turn by the same heading.
  const int heading = cameraHeading.load();
  const bool pads = GMPadCount() > 0;
  uint16_t mask = 0;
  for (int index = 0; index < GM_POSITIONS; ++index) {
    const GMPosition& position = *GMGetPosition(index);
    if (position.side != 0 && position.side != 1) continue;
    if (index != GM_KEYBOARD_POSITION && !pads) continue;
    const int entry = position.side * GAMESETUP_SLOTS_PER_SIDE + position.slot;
    GMInputWords words{INPUTFRAME_Word(frame, entry, 0), INPUTFRAME_Word(frame, entry, 1)};
    if (index == GM_KEYBOARD_POSITION)
      GMKeyboardInput(keys, &words);
    else
      GMPadInput(index, &words);
    // A position in menu mode keeps its words unturned and adds no bit to the mask.
    if (!position.menuMode) {
      mask = static_cast<uint16_t>(mask | 1u << entry);
      toCamera(&words, entry, heading);
    }
    INPUTFRAME_SetWords(frame, entry, words.a, words.b);
  }
  INPUTFRAME_SetMask(frame, mask);
}

void sampleKeys(const uint8_t* keys) {
  // Checked before the game type so that screenshots work in type 9 too, where Escape and Enter
  // are ignored.
  if (released(keys[kKeyPrintScreen] != 0, &held.printScreen)) GMRequestScreenshot();
  if (g_GameSetup.data.gameType == kGameTypeWithoutKeys) return;
  if (released(keys[kKeyEscape] != 0, &held.escape)) {
    PRINT_print(PRINT_INPUT, "GMSampleInputFrame - Escape released: pause key\n");
    GMPushPadEvent(0, GM_FUNCTION_KEY_POSITION, GM_PAD_PAUSE);
  }
  // Updated before the menu test; behind it, a press seen in one menu could count as a release
  // once the next menu opens.
  const bool enterReleased = released(keys[kKeyEnter] || keys[kKeyPadEnter], &held.enter);
  if (enterReleased && GMIsMenuActive()) {
    if (GMGetMenuOwner() == 1) GMPushCommand(GM_CMD_CONFIRM_RELEASE0);
    if (GMGetMenuOwner() == 2) GMPushCommand(GM_CMD_CONFIRM_RELEASE1);
  }
}

// The offset of the last chunk of a chain already measured.
int lastChunk(const uint8_t* chain) {
  // Byte 0 of a chunk is its length and byte 1 its flags. Chunks of 8, 12 and 6 bytes start at
  // offsets 0, 8 and 20, and 20 is returned. The chain must be well formed, as nothing here bounds
  // the walk.
  int offset = 0;
  while (chain[offset + 1] & CHUNK_MORE) offset += chain[offset];
  return offset;
}

// Copies queued chains into the frame's message area, linked into one chain
// after the head; with remove clear only the first is copied and all stay queued.
void attachChains(uint8_t* frame, bool remove) {
  uint8_t* previousLast = frame;  // the head chunk
  int offset = GM_FRAME_HEAD_BYTES;
  while (INPUT_FRAME_BYTES - offset >= CHUNK_HEADER_BYTES) {
    uint8_t* area = frame + offset;
    if (!CtrlQueue::Peek(&commandQueue, area, INPUT_FRAME_BYTES - offset)) {
      // A chain longer than the whole message area could never travel.
      if (offset == GM_FRAME_HEAD_BYTES && CtrlQueue::Peek(&commandQueue, nullptr, 0)) {
        PRINT_print(PRINT_INPUT, "GMSampleInputFrame - a chain longer than %d bytes is dropped\n",
                    GM_MESSAGE_BYTES);
        // Dropped even with remove clear, since it would otherwise block the chains behind it; the
        // loop then tries the next one at the same offset.
        CtrlQueue::Take(&commandQueue);
        continue;
      }
      // Either the queue is empty or the next chain must wait for a later frame: two chains of 40
      // bytes go in at 104 and 144, and a third does not fit the 24 bytes left at 184.
      return;
    }
    // Flagged only once a chain has been copied in, so that the last chunk of the frame does not
    // announce a follower that is not there.
    previousLast[1] |= CHUNK_MORE;
    const int length = CHUNK_totallength(area, INPUT_FRAME_BYTES - offset);
    previousLast = area + lastChunk(area);
    offset += length;
    if (!remove) return;
    CtrlQueue::Take(&commandQueue);
  }
}

void onMenuRequest(int mode) {
  menuMode = mode;
  PRINT_print(PRINT_INPUT, "GMInitMENU - menu request %d\n", mode);
  GMPauseRequest(mode);
}

// The crowd's volume variables from the sound settings, as every other mix
// update sets them (a pause must not leave them louder or quieter).
void updateVolumeVariables() {
  SND_lock();
  AUDIO_UpdateVolumeVariables();
  SND_unlock();
}
void (*volumeUpdate)() = updateVolumeVariables;

void onResume(int request) {
  GMResumeHook(request);
  volumeUpdate();
  menuMode = 0;
  PRINT_print(PRINT_INPUT, "GMInitMENU - resume after request %d\n", request);
}

void onPlayerReady(int player) {
  readyPlayer = player;
  GMPeerRequestHook(player);
}

void onRestart(int request) {
  GMRestartHook(request);
  volumeUpdate();
  menuMode = 0;
  // GMInitMENU does not reset this count, so it spans several starts of the menus.
  ++restarts;
  PRINT_print(PRINT_INPUT, "GMInitMENU - restart after request %d\n", request);
}

}  // namespace

PlatformCS* GMInputLock() { return inputLock(); }

void GMForgetHeldKeys() {
  CSHold hold(inputLock());
  // A key still down is noted again by the next sample, so its release counts; one that went up in
  // between is ignored.
  held = HeldKeys{};
}

// The mask wraps values outside a turn: 256 becomes 0 and -1 becomes 255.
void GMSetCameraHeading(int heading) { cameraHeading = heading & 0xFF; }

void GMSetVolumeUpdate(void (*update)()) { volumeUpdate = update ? update : updateVolumeVariables; }

void GMInitMENU() {
  // A queue left from an earlier call is kept, and a failed Init is only reported: the rest still
  // starts.
  if (!commandQueue.buffer && !CtrlQueue::Init(&commandQueue, GM_COMMAND_QUEUE_BYTES))
    PRINT_print(PRINT_INPUT, "GMInitMENU - no command queue: commands will not be posted\n");
  GMResetPauseState();
  GMResetSideMenus();
  menuMode = 0;
  readyPlayer = -1;
  GMStartToolkit();
  // The menu state above is reset first, so the sampler and hooks installed from here on do not
  // meet values from an earlier start.
  INPUTPACE_setsampler(GMSampleInputFrame);
  INPUTPACE_setrequesthook(onMenuRequest);
  INPUTPACE_setrequesthook1(onResume);
  INPUTPACE_setpacehook(onPlayerReady);
  INPUTPACE_setpacehook1(onRestart);
  GMStartScriptedCommands();
  GMStartScriptedPads();
  GMInitInput();
  GMStartScriptedKeys();
  GMUTILInit();
  GMReadPauseLayout();
  GMSetLayoutReader(GMReadPauseLayout);
  GMUTILSetPauseMenuOpener(GMOpenPauseMenuDeferred);
}

void GMShutdownMENU() {
  // Menus still up give their 2D slots back before the pages are forgotten.
  GMCloseSideMenus();
  if (GMIsPauseMenuOpen() || GMIsPlayPaused()) GMCloseAllMenus();
  GMResetToolkit();
  GMResetPauseState();
  GMResetSideMenus();
  GMStopScriptedKeys();
  GMShutdownInput();
  GMStopScriptedCommands();
  GMStopScriptedPads();
  INPUTPACE_setsampler(nullptr);
  INPUTPACE_setrequesthook(nullptr);
  INPUTPACE_setrequesthook1(nullptr);
  INPUTPACE_setpacehook(nullptr);
  INPUTPACE_setpacehook1(nullptr);
  // A sample under way holds this lock to its end, so waiting here keeps the buffer from being
  // freed while attachChains copies from it.
  CSHold hold(inputLock());
  if (commandQueue.buffer) CtrlQueue::Free(&commandQueue);
}

CtrlQueue* GMCommandQueue() { return &commandQueue; }

int GMPostMenuAction(int side, int code, const void* payload, int length) {
  // At most 100 payload bytes, so a chain fits an empty message area and its length, up to 104,
  // fits the one length byte. A null payload is accepted when length is 0.
  if (length < 0 || length > GM_MESSAGE_BYTES - CHUNK_HEADER_BYTES || (length && !payload)) {
    PRINT_print(PRINT_INPUT, "GMPostMenuAction - payload of %d bytes refused\n", length);
    return 0;
  }
  uint8_t chain[GM_MESSAGE_BYTES];
  chain[0] = static_cast<uint8_t>(length + CHUNK_HEADER_BYTES);
  chain[1] = side == 1 ? 2 : 1;
  chain[2] = static_cast<uint8_t>(code);
  chain[3] = 0;
  if (length) std::memcpy(chain + CHUNK_HEADER_BYTES, payload, static_cast<size_t>(length));
  if (CtrlQueue::Push(&commandQueue, chain)) return 1;
  PRINT_print(PRINT_INPUT, "GMPostMenuAction - command %d of side %d not queued\n", code, side);
  return 0;
}

void GMPostMenuMode(int mode) {
  // Split by shifts so that the byte order does not depend on the machine: mode 258 becomes 2, 1,
  // 0, 0.
  const uint8_t value[4] = {static_cast<uint8_t>(mode), static_cast<uint8_t>(mode >> 8),
                            static_cast<uint8_t>(mode >> 16), static_cast<uint8_t>(mode >> 24)};
  GMPostMenuAction(0, CTRL_CMD_MENU_REQUEST, value, sizeof(value));
}

bool GMHasPendingMessage() { return CtrlQueue::Peek(&commandQueue, nullptr, 0) != nullptr; }

void GMSampleInputFrame(uint8_t* frame, int take) {
  CSHold hold(inputLock());
  std::memset(frame, 0, INPUT_FRAME_BYTES);
  frame[0] = GM_FRAME_HEAD_BYTES;
  if (GMPadCount() > 0) GMReadPads();
  const auto* keys = static_cast<const uint8_t*>(KEYBOARD_getstate(kKeyboardState));
  samplePositions(frame, keys);
  sampleKeys(keys);
  // A frame the pacing does not keep must not swallow a command nor a pad step.
  GMFillScriptedPads(frame, take && !INPUTPACE_isstopped());
  attachChains(frame, take && !INPUTPACE_isstopped());
}

void GMApplyControllerSetup(int) {
  CSHold hold(inputLock());
  // A copy is kept, so GMGetSideCounts reports the last applied assignment rather than later
  // changes to the set-up.
  for (int side = 0; side < 2; ++side) sideCounts[side] = static_cast<uint8_t>(GAMESETUP_SidePadCount(side));
}

void GMGetSideCounts(int* side0, int* side1) {
  CSHold hold(inputLock());
  *side0 = sideCounts[0];
  *side1 = sideCounts[1];
}

bool GMIsMenuActive() {
  if (GMIsPauseMenuOpen() || GMIsPlayPaused()) return true;
  // An open side menu is passed over, so in sampleKeys the Enter key confirms nothing while only
  // line-change menus are up.
  for (int page = 0; page < GM_PAGES; ++page)
    if (GMPageHasScreen(page) && !GMIsSideMenuOpen(page)) return true;
  return false;
}

void GMPushRenderState(int state, int value) { CRender::PushGameRenderState(state, value); }

void GMPopRenderState(int state) { CRender::PopGameRenderState(state); }

float GMRandomUnit() { return static_cast<float>(RAND_next() * 0x1p-32); }

int GMGetMenuMode() { return menuMode; }

int GMGetReadyPlayer() { return readyPlayer; }

int GMGetRestartCount() { return restarts; }
