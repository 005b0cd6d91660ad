#pragma once
// The output: one looping buffer of interleaved 16-bit frames, kept filled
// ahead of its play cursor by a service thread that wakes every 10 ms. All
// timing of the library follows the frames written: every 10 ms of output
// the voices get a control tick, every control period the control listeners
// (the sound programs) a control frame.

#include <cstdint>

namespace host {
enum class AudioOpenResult;
}

// Opens the device and starts the service thread (core start): 0, -18 when
// another program holds the device, -10 without a driver, -1 otherwise.
int SND_openoutput();
// Stops the thread and closes the device (core stop); never under the lock.
void SND_closeoutput();
// The library's code for the answer of the device's open.
int SND_devicecode(host::AudioOpenResult result);

// The buffer's length in frames for an output rate: 500 ms in whole 16-frame blocks.
uint32_t SND_bufferframes(int rate);

// Control listeners, called in list order at every control frame.
struct SndControlNode {
  SndControlNode* next;
  SndControlNode* previous;
  void (*function)(void* argument);
  void* argument;
};
void SND_addcontrolfirst(SndControlNode* node);
void SND_addcontrollast(SndControlNode* node);
void SND_removecontrol(SndControlNode* node);
SndControlNode* SND_takecontrolfirst();
int SND_controlcount();

// Notifications of the stream channels, queued during the mix and delivered
// after each mixed piece: kind 0 bytes consumed, any other kind a packet done.
constexpr int SND_MAXNOTIFICATIONS = 96;
constexpr int SND_MAXSTREAMCHANNELS = 32;
using SndConsumedCallback = void (*)(int channel, int32_t bytes);
using SndPacketCallback = void (*)(int32_t value);
// A channel's two callbacks (the stream channels install them).
void SND_setnotifycallbacks(int channel, SndConsumedCallback consumed, SndPacketCallback packetDone);
// Queues an entry; -9 when the queue is full.
int SND_notify(int kind, int channel, int32_t value);

// The millisecond clock of the output (a monotonic one unless a test
// installs another; null puts it back).
using SndClock = uint32_t (*)();
void SND_setoutputclock(SndClock clock);
uint32_t SND_outputclock();

// One refill pass (the service thread's, under the lock) after a pass that
// started at previousPassStartMs.
void SND_refill(uint32_t previousPassStartMs);

// What the output holds, for diagnosis and tests.
struct SndOutputState {
  uint32_t bufferFrames;
  uint32_t halfWindow;
  uint32_t blockBytes;
  uint32_t writeCursor;
  float latencyMs;
  uint32_t ticks;
  uint32_t framesWritten;
  uint32_t framesUntilTick;
  int controlFrame;
  // framesWritten counted from the output's first tick: the tick count and
  // framesWritten restart every 30,000 ticks (300 s), this never does.
  uint64_t outputFrame;
};
SndOutputState SND_outputstate();
