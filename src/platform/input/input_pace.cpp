/*
 * Moves input frames from a sampling thread to the game's steps. The input thread fills ring slots
 * through the installed sampler, at an interval that follows the game speed, and the stepping side
 * takes them out when the tick count says one is due. CInputRing holds the hand-out rules; the
 * INPUTPACE functions wrap one shared ring, its thread and the hooks. Stopping the ring leaves the
 * thread alive and still calling the sampler until INPUTPACE_stopthread ends it. Unpaced, the
 * caller samples for itself and moves the audio clock along with the frames.
 */
#include "platform/input/input_pace.h"

#include <cstring>

#include "host/audio/audio_clock.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/app/game_main.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"

namespace {

constexpr float kIntervalAtNormalSpeed = 33.3333f;

int next(int index) { return (index + 1) % INPUT_RING_FRAMES; }

// A frame whose commands follow the controllers' head is as precious as one
// that begins with a command: dropping it would lose them.
bool carriesCommand(const uint8_t* frame) {
  return (frame[INPUT_FRAME_FLAGS] & (INPUT_FRAME_COMMANDS | INPUT_FRAME_CHAINED)) != 0;
}

CInputRing ring;
PlatformThread inputThread;
std::atomic<bool> threadAlive{false};
bool threadStarted = false;
std::atomic<int> intervalMs{INPUTPACE_DEFAULT_INTERVAL_MS};
std::atomic<InputSampler> sampler{nullptr};

}  // namespace

InputPaceHooks g_InputPaceHooks = {nullptr, nullptr, nullptr, nullptr};

InputPaceTable g_InputPace = {INPUTPACE_start, INPUTPACE_stop, INPUTPACE_nextframe,
                              INPUTPACE_frametime};

CInputRing::CInputRing() {
  CS_init(&lock);
  std::memset(frames, 0, sizeof(frames));
}

CInputRing::~CInputRing() { CS_delete(&lock); }

// Equal indices mean an empty ring, so 0 and 0 leave nothing waiting. Start and Stop call this
// with the lock held.
void CInputRing::clear() {
  std::memset(frames, 0, sizeof(frames));
  written = 0;
  read = 0;
}

void CInputRing::Start() {
  CSHold hold(&lock);
  if (running) return;
  clear();
  running = true;
}

void CInputRing::Stop() {
  CSHold hold(&lock);
  if (!running) return;
  running = false;
  clear();
}

void CInputRing::ResetPacing() {
  handedOut = 0;
  dueTick = 0;
}

void CInputRing::Sample(InputSampler fill, int32_t stamp) {
  // Keeps a sample from overlapping Start, Stop or another sample; unpaced, both the input thread
  // and the caller can sample.
  CSHold hold(&lock);
  int n = next(written);
  // One slot stays unused so that full and empty differ: with read at 0 and written at 7, the next
  // slot is 0 again and the sample is skipped, so at most 7 frames wait.
  if (n == read) return;
  if (running) std::memset(frames[n], 0, INPUT_FRAME_BYTES);
  if (fill) fill(frames[n], 1);
  if (!running) return;
  sampleStamp = stamp;
  // Stored last, because NextFrame takes no lock and treats a slot as ready once written has
  // reached it.
  written.store(n);
}

int CInputRing::NextFrame(uint8_t* out, uint32_t now) {
  int waitingUpTo = written.load();
  int r = read.load();
  if (waitingUpTo == r) return 0;
  int n = next(r);
  if (!unpaced) {
    // The signed difference keeps the comparison right when the 32-bit tick count wraps.
    if (static_cast<int32_t>(now - dueTick) < 0) {
      if (handedOut < INPUTPACE_SETTLING_FRAMES) {
        // Stops at the first frame with a command or at the newest one: with slots 1 to 3 waiting
        // and no commands, 1 and 2 are dropped and 3 stays.
        while (!carriesCommand(frames[n]) && n != waitingUpTo) {
          read.store(n);
          n = next(n);
        }
      }
      return 0;
    }
    bool stalled = static_cast<int32_t>(now - (dueTick + INPUTPACE_STALL_TICKS)) > 0;
    // In the steady state the due tick advances from its old value, so a late call does not shift
    // later steps: due at 100 and taken at 101, the next is due at 103. Taken at 221 it counts as
    // stalled, and the next is due at 223.
    if (stalled || handedOut < INPUTPACE_SETTLING_FRAMES)
      dueTick = now + INPUTPACE_RESTART_TICKS;
    else
      dueTick += INPUTPACE_STEP_TICKS;
  }
  ++handedOut;
  std::memcpy(out, frames[n], INPUT_FRAME_BYTES);
  read.store(n);
  frameTime = sampleStamp.load();
  return 1;
}

int CInputRing::Waiting() const {
  return (written.load() - read.load() + INPUT_RING_FRAMES) % INPUT_RING_FRAMES;
}

void INPUTPACE_install() {
  INPUTPACE_install(INPUTPACE_start, INPUTPACE_stop, INPUTPACE_nextframe, INPUTPACE_frametime);
}

void INPUTPACE_install(void (*start)(), void (*stop)(), int (*nextFrame)(uint8_t* frame),
                       int32_t (*frameTime)()) {
  g_InputPace = {start, stop, nextFrame, frameTime};
}

void INPUTPACE_start() {
  if (ring.IsRunning()) return;
  // The thread outlives INPUTPACE_stop, so later starts reuse it; if creating it failed, the next
  // start after a stop tries again.
  if (!threadStarted) {
    g_ZYVTimer.SetSpeedCallback(INPUTPACE_setinterval);
    threadStarted = INPUTPACE_startthread();
  }
  ring.Start();
}

void INPUTPACE_stop() { ring.Stop(); }

bool INPUTPACE_isstopped() { return !ring.IsRunning(); }

int INPUTPACE_nextframe(uint8_t* frame) {
  const bool unpaced = ring.IsUnpaced();
  if (unpaced && ring.Waiting() == 0) INPUTPACE_sample();
  const int handedOut = ring.NextFrame(frame, TIMER_getticks());
  // Unpaced, a frame is a step of the run's own time, and the sound keeps it:
  // the audio clock moves on by the step and the output mixes up to it.
  const int frequency = TIMER_getfrequency();
  // At 120 ticks a second a step is 3 * 1000 / 120 = 25 ms. The frequency test prevents a division
  // by zero.
  if (handedOut && unpaced && frequency > 0) host::stepAudioClock(INPUTPACE_STEP_TICKS * 1000 / frequency);
  return handedOut;
}

void INPUTPACE_setunpaced(bool on) {
  ring.SetUnpaced(on);
  host::setAudioClockStepped(on);
}

bool INPUTPACE_isunpaced() { return ring.IsUnpaced(); }

int32_t INPUTPACE_frametime() { return ring.FrameTime(); }

void INPUTPACE_reset() {
  if (threadStarted) INPUTPACE_stopthread();
  threadStarted = false;
  ring.ResetPacing();
  INPUTPACE_setunpaced(false);
}

void INPUTPACE_setinterval(float speed) {
  // Written as a negation so that a NaN speed is rejected too.
  if (!(speed > 0.0f)) {
    PRINT_print(PRINT_INPUT, "INPUTPACE_setinterval - speed %g ignored\n", static_cast<double>(speed));
    return;
  }
  int interval = FloatToInt(kIntervalAtNormalSpeed / speed);
  // An interval of 0 would let the thread sample without a pause.
  intervalMs = interval > 0 ? interval : 1;
}

int INPUTPACE_getinterval() { return intervalMs; }

bool INPUTPACE_startthread() {
  if (threadAlive) return true;
  // Set before the thread starts, since INPUTPACE_thread leaves its loop as soon as it reads
  // false.
  threadAlive = true;
  inputThread = {};
  if (!THREAD_start(&inputThread, INPUTPACE_thread, 0, 0, THREAD_ABOVE_NORMAL)) {
    threadAlive = false;
    PRINT_error("INPUTPACE_startthread - unable to start the input thread\n");
    return false;
  }
  addexithandler(INPUTPACE_stopthread);
  return true;
}

void INPUTPACE_stopthread() {
  if (!threadAlive) return;
  // Must precede the wait, as this flag is what ends the loop; the wait can last for the rest of
  // the thread's current sleep.
  threadAlive = false;
  THREAD_wait(&inputThread, 0);
  THREAD_close(&inputThread);
  threadStarted = false;
}

void INPUTPACE_thread() {
  while (threadAlive) {
    INPUTPACE_sample();
    SLEEP_ms(intervalMs);
  }
}

void INPUTPACE_sample() { ring.Sample(sampler.load(), g_ZYVTimer.realTimeClock.Now()); }

void INPUTPACE_setsampler(InputSampler function) { sampler = function; }

void INPUTPACE_setpacehook(InputHook hook) { g_InputPaceHooks.pace = hook; }

void INPUTPACE_setpacehook1(InputHook hook) { g_InputPaceHooks.pace1 = hook; }

void INPUTPACE_setrequesthook(InputHook hook) { g_InputPaceHooks.request = hook; }

void INPUTPACE_setrequesthook1(InputHook hook) { g_InputPaceHooks.request1 = hook; }
