#pragma once
// Input pacing: an input thread samples the controllers into a ring of 8
// input frames; the frame step asks for the next frame whenever a step is
// due, three timer ticks apart (40 steps a second at 120 ticks). After a
// stall of more than a second the pacing restarts instead of catching up, and
// during the first 10 frames after a reset it drops command-free frames that
// arrive early. A network game installs its own functions in the table.

#include <atomic>
#include <cstdint>

#include "platform/runtime/critical_section.h"

constexpr int INPUT_FRAME_BYTES = 208;
constexpr int INPUT_RING_FRAMES = 8;
constexpr int INPUTPACE_STEP_TICKS = 3;
constexpr int INPUTPACE_RESTART_TICKS = 2;
constexpr int INPUTPACE_STALL_TICKS = 120;
constexpr int INPUTPACE_SETTLING_FRAMES = 10;
constexpr int INPUTPACE_DEFAULT_INTERVAL_MS = 33;
// Byte 1 of a frame: flag bits 0-1 set when the frame's first chunk is a
// command; bit 7 set when command chunks follow the controllers' head chunk.
constexpr int INPUT_FRAME_FLAGS = 1;
constexpr uint8_t INPUT_FRAME_COMMANDS = 0x03;
constexpr uint8_t INPUT_FRAME_CHAINED = 0x80;

// Fills a frame from the controllers; called with (frame, 1).
using InputSampler = void (*)(uint8_t* frame, int live);
using InputHook = void (*)(int value);

struct InputPaceTable {
  void (*start)();
  void (*stop)();
  int (*nextFrame)(uint8_t* frame);
  int32_t (*frameTime)();
};
// The pacing functions the frame step calls.
extern InputPaceTable g_InputPace;

// The in-game menus' hooks, called by the controller commands of a frame.
struct InputPaceHooks {
  InputHook pace;
  InputHook pace1;
  InputHook request;
  InputHook request1;
};
extern InputPaceHooks g_InputPaceHooks;

// The ring and its hand-out rules, without the thread: the input thread
// calls Sample, the main thread NextFrame with the tick count.
class CInputRing {
 public:
  CInputRing();
  ~CInputRing();
  CInputRing(const CInputRing&) = delete;
  CInputRing& operator=(const CInputRing&) = delete;

  // Clears the ring and sets the running flag.
  void Start();
  // Clears the running flag and the ring.
  void Stop();
  bool IsRunning() const { return running.load(); }
  // Zeroes the count of handed-out frames and the due tick.
  void ResetPacing();
  // One sample: skipped when the ring is full; the sampler runs even while
  // not running, but only a running ring keeps the frame, stamped with stamp.
  void Sample(InputSampler sampler, int32_t stamp);
  // 1 with the frame copied to out when a step is due at tick now and a frame
  // waits (unpaced: whenever a frame waits); else 0.
  int NextFrame(uint8_t* out, uint32_t now);
  // Unpaced, the ring hands out every waiting frame at once, whatever the tick.
  void SetUnpaced(bool on) { unpaced = on; }
  bool IsUnpaced() const { return unpaced.load(); }
  int32_t FrameTime() const { return frameTime; }
  // Frames waiting to be handed out.
  int Waiting() const;
  uint32_t DueTick() const { return dueTick; }

 private:
  void clear();

  PlatformCS lock;
  uint8_t frames[INPUT_RING_FRAMES][INPUT_FRAME_BYTES];
  std::atomic<int> written{0};  // W: the last frame written
  std::atomic<int> read{0};     // R: the last frame handed out
  std::atomic<int32_t> sampleStamp{0};
  std::atomic<bool> running{false};
  std::atomic<bool> unpaced{false};
  uint32_t dueTick = 0;
  uint32_t handedOut = 0;
  int32_t frameTime = 0;
};

// Puts the local functions into the table, or a network game's own.
void INPUTPACE_install();
void INPUTPACE_install(void (*start)(), void (*stop)(), int (*nextFrame)(uint8_t* frame),
                       int32_t (*frameTime)());
void INPUTPACE_start();
void INPUTPACE_stop();
bool INPUTPACE_isstopped();
// The next input frame when a step is due. Unpaced (a run that steps as fast
// as it computes), a frame is sampled on the caller's thread when none waits,
// so every call hands one out while the pacing runs.
int INPUTPACE_nextframe(uint8_t* frame);
void INPUTPACE_setunpaced(bool on);
bool INPUTPACE_isunpaced();
int32_t INPUTPACE_frametime();
// Stops the input thread, zeroes the hand-out count and the due tick and paces again.
void INPUTPACE_reset();
// Sampling interval := 33.3333 / speed milliseconds (at least 1); speeds of
// 0 or less are ignored.
void INPUTPACE_setinterval(float speed);
int INPUTPACE_getinterval();
bool INPUTPACE_startthread();
void INPUTPACE_stopthread();
void INPUTPACE_thread();
void INPUTPACE_sample();

void INPUTPACE_setsampler(InputSampler sampler);
void INPUTPACE_setpacehook(InputHook hook);
void INPUTPACE_setpacehook1(InputHook hook);
void INPUTPACE_setrequesthook(InputHook hook);
void INPUTPACE_setrequesthook1(InputHook hook);
