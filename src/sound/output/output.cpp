// Opening and closing the output device and the service thread that refills
// its buffer every 10 ms under the library lock.
#include "sound/output/output.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <new>

#include "host/audio/audio_output.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print.h"
#include "platform/runtime/thread.h"
#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound/output/output_state.h"

namespace {

// Opens the mixer, the device and its buffer in that order, then starts a thread that calls
// SND_refill on a 10 ms schedule. Two flags tie the thread to its owner: runFlag asks it to go on,
// and aliveFlag tells that it has not yet left its loop. Closing waits for the thread to end
// before it releases the buffer, the device and the mixer.
constexpr uint32_t kPassMs = 10;
constexpr int32_t kLongestSleepMs = 200;

// The output's objects are never destroyed (placed in static storage): a
// process that ends without stopping the library leaves the service thread
// running through the static destructors.
alignas(std::unique_ptr<host::AudioDevice>) unsigned char deviceStorage[sizeof(std::unique_ptr<host::AudioDevice>)];
std::unique_ptr<host::AudioDevice>& device = *new (deviceStorage) std::unique_ptr<host::AudioDevice>;
alignas(SndOutput) unsigned char outputStorage[sizeof(SndOutput)];
PlatformThread serviceThread;
std::atomic<bool> runFlag{false};
std::atomic<bool> aliveFlag{false};
bool exitHandlerAdded = false;
std::atomic<SndClock> installedClock{nullptr};

// The 32-bit count wraps after about 49.7 days, so times must be compared by their difference, as
// serviceLoop does.
uint32_t monotonicMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void shutDownAtExit() { SND_shutdown(); }

// Wakes every 10 ms on a fixed schedule and refills under the lock.
void serviceLoop(void*) {
  uint32_t next = SND_outputclock();
  uint32_t passStart = next;
  while (runFlag.load(std::memory_order_acquire)) {
    // The refill is given the start of the pass before this one; on the first pass that is the
    // time the loop was entered.
    const uint32_t previousStart = passStart;
    passStart = SND_outputclock();
    SND_lock();
    SND_refill(previousStart);
    SND_unlock();
    // The deadline moves by a fixed step, so the time a refill takes does not add up: a pass of 3
    // ms sleeps 7.
    next += kPassMs;
    const int32_t wait = static_cast<int32_t>(next - SND_outputclock());
    // A late pass gives a negative wait and sleeps 1 ms until the schedule is caught up. A wait
    // above 200 ms, as after a clock that jumped back, is cut to 1 ms too.
    SLEEP_ms(wait < 0 || wait > kLongestSleepMs ? 1 : wait);
  }
  aliveFlag.store(false, std::memory_order_release);
}

}  // namespace

SndOutput& output = *new (outputStorage) SndOutput;

int SND_devicecode(host::AudioOpenResult result) {
  switch (result) {
    case host::AudioOpenResult::ok: return 0;
    case host::AudioOpenResult::allocated: return SNDERR_ALLOCATED;
    case host::AudioOpenResult::noDriver: return SNDERR_NOTRUNNING;
    case host::AudioOpenResult::failed: break;
  }
  return SNDERR_DEVICE;
}

void SND_setoutputclock(SndClock clock) { installedClock = clock; }

uint32_t SND_outputclock() {
  const SndClock clock = installedClock.load();
  return clock ? clock() : monotonicMs();
}

// About half a second, rounded down to a multiple of 16 frames: 44100 Hz gives 1378 × 16 = 22048.
uint32_t SND_bufferframes(int rate) { return static_cast<uint32_t>(rate) * 500 / 16000 * 16; }

int SND_openoutput() {
  const SndSettings& settings = snd.config.settings;
  const int rate = settings.outputRate;
  const int channels = settings.speakers + settings.lowFrequency;
  if (!exitHandlerAdded) {
    addexithandler(shutDownAtExit);
    exitHandlerAdded = true;
  }
  if (int result = MIX_open(rate, channels); result < 0) return result;
  if (int result = SND_devicecode(host::audioSystem().openDevice(&device)); result < 0) {
    PRINT_print(SND_PRINT, "SND_openoutput - no output device (%d)\n", result);
    return result;
  }
  const uint32_t frames = SND_bufferframes(rate);
  output.buffer = device->acceptsFormat(rate, channels) ? device->createBuffer(rate, channels, frames) : nullptr;
  if (!output.buffer) {
    PRINT_print(SND_PRINT, "SND_openoutput - no buffer of %u frames of %d channels at %d Hz\n", frames, channels, rate);
    return SNDERR_DEVICE;
  }
  output.rate = rate;
  output.bufferFrames = frames;
  output.halfWindow = frames / 2;
  output.blockBytes = static_cast<uint32_t>(channels) * 2;
  if (!output.buffer->play()) return SNDERR_DEVICE;
  output.writeCursor = 0;
  output.windowCountdown = 0;
  // Both flags are set before the thread starts, because its loop tests runFlag at once and would
  // otherwise end immediately.
  runFlag = true;
  aliveFlag = true;
  serviceThread = {};
  if (!THREAD_startdevice(&serviceThread, serviceLoop, nullptr, 0, 0, THREAD_TIME_CRITICAL)) {
    PRINT_print(SND_PRINT, "SND_openoutput - no service thread\n");
    runFlag = false;
    aliveFlag = false;
    return SNDERR_DEVICE;
  }
  return 0;
}

void SND_closeoutput() {
  runFlag.store(false, std::memory_order_release);
  // Without a started thread there is nothing to wait for. The caller must not hold the library
  // lock here, since the thread needs it to finish its pass and clear aliveFlag.
  if (serviceThread.handle) {
    while (aliveFlag.load(std::memory_order_acquire)) SLEEP_ms(0);
    THREAD_wait(&serviceThread, 0);
    THREAD_close(&serviceThread);
  }
  // The buffer goes before the device that created it.
  output.buffer.reset();
  device.reset();
  MIX_close();
}
