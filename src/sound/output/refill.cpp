// The refill of the output buffer: the write-ahead target follows the play
// cursor by the latency estimate plus 30 ms (in whole 16-frame blocks), the
// estimate adapts to the worst pass interval of about the last 30 seconds,
// and inside the written frames the control ticks and control frames are
// scheduled by frames written, never by the wall clock.
#include <cmath>
#include <cstdint>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound/output/output.h"
#include "sound/output/output_state.h"
#include "sound/voices/voices.h"

namespace {

// Each pass of SND_refill turns the play cursor into a target frame and writes from the write
// cursor up to it, as one region or as two when the buffer wraps. mixRegion cuts a region at the
// control ticks, so ticks, mixing and queued notifications follow each other in frame order. The
// latency estimate then takes in the pass's interval, and the write cursor moves last. The
// notification queue and the listener list are plain file state with no lock of their own.
constexpr float kExtraAheadMs = 30;
// With the 30 ms extra the lead is at most 230 ms. It must stay below half of the 500 ms buffer,
// because SND_refill tells ahead from behind by that half.
constexpr float kLatencyCeilingMs = 200;
constexpr uint32_t kLatencyFloorMs = 10;
constexpr uint32_t kOutlierMs = 300;
constexpr int16_t kWindowPasses = 3000;
constexpr uint32_t kTicksBeforeRestart = 30000;
constexpr float kControlWrap = 30;
constexpr uint32_t kBlockFrames = 16;

struct Notification {
  uint16_t kind;
  uint16_t channel;
  int32_t value;
};

Notification queue[SND_MAXNOTIFICATIONS];
int queued = 0;
SndConsumedCallback consumedCallbacks[SND_MAXSTREAMCHANNELS];
SndPacketCallback packetCallbacks[SND_MAXSTREAMCHANNELS];

SndControlNode* controlHead = nullptr;
SndControlNode* controlTail = nullptr;
int controlCount = 0;

uint32_t roundDown16(uint32_t frames) { return frames & ~(kBlockFrames - 1); }

// The count is read anew at each turn and cleared after the last, so an entry that a callback
// queues is delivered in the same run.
void deliverNotifications() {
  for (int i = 0; i < queued; ++i) {
    const Notification& entry = queue[i];
    if (entry.kind == 0) {
      if (consumedCallbacks[entry.channel]) consumedCallbacks[entry.channel](entry.channel, entry.value);
    } else if (packetCallbacks[entry.channel]) {
      packetCallbacks[entry.channel](entry.value);
    }
  }
  queued = 0;
}

// A listener must not remove the node after its own: that node is already saved, would still be
// called, and its cleared link would end the walk.
void callControlListeners() {
  // A listener may remove itself: the next node is read after the call.
  for (SndControlNode* node = controlHead; node;) {
    SndControlNode* next = node->next;
    node->function(node->argument);
    node = next;
  }
}

// One control tick: the voices' tick, a control frame when the rounded
// accumulator moves, and the frames until the next tick.
void runTick() {
  output.ticks += 1;
  SND_controltick();
  output.controlAccumulator += snd.controlStep;
  output.controlFrame = static_cast<int>(std::lround(output.controlAccumulator));
  if (output.controlAccumulator > kControlWrap) output.controlAccumulator -= kControlWrap;
  if (output.controlFrame != output.lastControlFrame) {
    output.lastControlFrame = output.controlFrame;
    callControlListeners();
  }
  // Computing from the whole tick count brings back what rounding cuts off: at 44100 Hz tick 1 is
  // due at 441 and gets 432 frames, tick 2 is due at 882 and gets 450 rounded to 448. High rates
  // need the 64-bit product.
  const uint32_t due = static_cast<uint32_t>(static_cast<uint64_t>(output.rate) * output.ticks / 100);
  output.framesUntilTick = roundDown16(due - output.framesWritten);
  output.framesWritten += output.framesUntilTick;
  // The frames just scheduled stay in framesUntilTick and are still mixed; the counts begin again
  // at the next tick.
  if (output.ticks >= kTicksBeforeRestart) {
    output.framesBeforeRestart += output.framesWritten;
    output.ticks = 0;
    output.framesWritten = 0;
  }
}

void mixRegion(int16_t* out, uint32_t frames) {
  const uint32_t samplesPerFrame = output.blockBytes / 2;
  while (frames > 0) {
    // A tick runs when its first frame is needed. With 100 frames left and a region of 500, the
    // pieces are 100 and, after a tick of 432, 400; the other 32 wait for the next region.
    if (output.framesUntilTick == 0) runTick();
    const uint32_t piece = output.framesUntilTick < frames ? output.framesUntilTick : frames;
    MIX_mix(out, static_cast<int>(piece));
    deliverNotifications();
    out += piece * samplesPerFrame;
    frames -= piece;
    output.framesUntilTick -= piece;
  }
}

bool writeFrames(uint32_t first, uint32_t frames) {
  // An empty region counts as written: a wrap whose target is 0 has no second part.
  if (frames == 0) return true;
  uint8_t* bytes = output.buffer->lock(first * output.blockBytes, frames * output.blockBytes);
  if (!bytes) {
    PRINT_print(SND_PRINT, "SND_refill - frames %u to %u could not be locked\n", first, first + frames);
    return false;
  }
  mixRegion(reinterpret_cast<int16_t*>(bytes), frames);
  output.buffer->unlock();
  return true;
}

// A pass interval beyond the window's largest becomes the window's largest
// and the estimate (an outlier above 300 ms never does).
void raiseToInterval(uint32_t intervalMs) {
  if (intervalMs > kOutlierMs || intervalMs <= output.windowMaxMs) return;
  output.windowMaxMs = static_cast<uint16_t>(intervalMs);
  output.latencyMs = static_cast<float>(intervalMs);
}

// A worst interval holds until the end of the window after its own: 40 ms seen in one window keeps
// windowMaxMs at 40, and if the next window sees at most 18, its end lowers the estimate to 18. An
// outlier is replaced by the largest seen, so it raises nothing.
void updateLatency(uint32_t intervalMs) {
  if (intervalMs > kOutlierMs) {
    intervalMs = output.largestSeenMs;
  } else if (intervalMs > output.largestSeenMs) {
    output.largestSeenMs = intervalMs;
  }
  raiseToInterval(intervalMs);
  output.windowCountdown -= 1;
  if (output.windowCountdown <= 0) {
    if (output.largestSeenMs < output.windowMaxMs) output.windowMaxMs = static_cast<uint16_t>(output.largestSeenMs);
    output.windowCountdown = kWindowPasses;
    output.largestSeenMs = kLatencyFloorMs;
    output.latencyMs = static_cast<float>(output.windowMaxMs < kLatencyFloorMs ? kLatencyFloorMs : output.windowMaxMs);
  }
  if (output.latencyMs > kLatencyCeilingMs) output.latencyMs = kLatencyCeilingMs;
}

}  // namespace

void SND_refill(uint32_t previousPassStartMs) {
  host::AudioBuffer& buffer = *output.buffer;
  if (buffer.lost()) {
    buffer.restore();
    return;
  }
  if (!buffer.playing()) {
    buffer.play();
    return;
  }
  // A late pass raises the write-ahead before it writes: the lead it lost is
  // made up in this pass, not only from the next one on.
  raiseToInterval(SND_outputclock() - previousPassStartMs);
  if (output.latencyMs > kLatencyCeilingMs) output.latencyMs = kLatencyCeilingMs;
  const uint32_t playFrame = buffer.playCursor() / output.blockBytes;
  const uint32_t ahead = static_cast<uint32_t>((output.latencyMs + kExtraAheadMs) * 0.001f * output.rate);
  uint32_t target = roundDown16(playFrame + ahead);
  if (target >= output.bufferFrames) target -= output.bufferFrames;
  const int64_t diff = static_cast<int64_t>(target) - output.writeCursor;
  const int64_t half = output.halfWindow;
  // Distances are judged around the ring. With 22048 frames, cursor 320 and target 21920 differ by
  // more than the half, 11024, so the target lies behind and nothing is due. Cursor 21600 and
  // target 480 differ by -21120, so the write wraps: 448 frames to the end, then 480 from the
  // start.
  if ((diff < 0 && diff > -half) || diff > half) return;
  bool written;
  if (diff < 0) {
    written = writeFrames(output.writeCursor, output.bufferFrames - output.writeCursor) && writeFrames(0, target);
  } else {
    written = writeFrames(output.writeCursor, target - output.writeCursor);
  }
  // After a failed lock the cursor stays, so the next pass starts at the same frame.
  if (!written) return;
  updateLatency(SND_outputclock() - previousPassStartMs);
  output.writeCursor = target;
}

SndOutputState SND_outputstate() {
  SndLockHold hold;
  // The values follow the field order of SndOutputState. framesWritten already includes the frames
  // scheduled up to the next tick.
  return {output.bufferFrames,  output.halfWindow, output.blockBytes,      output.writeCursor, output.latencyMs,
          output.ticks,         output.framesWritten, output.framesUntilTick, output.controlFrame,
          output.framesBeforeRestart + output.framesWritten};
}

void SND_setnotifycallbacks(int channel, SndConsumedCallback consumed, SndPacketCallback packetDone) {
  if (channel < 0 || channel >= SND_MAXSTREAMCHANNELS) return;
  consumedCallbacks[channel] = consumed;
  packetCallbacks[channel] = packetDone;
}

int SND_notify(int kind, int channel, int32_t value) {
  if (channel < 0 || channel >= SND_MAXSTREAMCHANNELS) return SNDERR_BADHANDLE;
  if (queued >= SND_MAXNOTIFICATIONS) {
    PRINT_print(SND_PRINT, "SND_notify - the queue holds %d entries already\n", SND_MAXNOTIFICATIONS);
    return SNDERR_NOFREE;
  }
  queue[queued++] = {static_cast<uint16_t>(kind), static_cast<uint16_t>(channel), value};
  return 0;
}

void SND_addcontrolfirst(SndControlNode* node) {
  node->previous = nullptr;
  node->next = controlHead;
  if (controlHead) controlHead->previous = node; else controlTail = node;
  controlHead = node;
  ++controlCount;
}

void SND_addcontrollast(SndControlNode* node) {
  node->next = nullptr;
  node->previous = controlTail;
  if (controlTail) controlTail->next = node; else controlHead = node;
  controlTail = node;
  ++controlCount;
}

// The node must be in the list: one with both links null is taken for the sole member, and both
// ends of the list become null.
void SND_removecontrol(SndControlNode* node) {
  if (node->previous) node->previous->next = node->next; else controlHead = node->next;
  if (node->next) node->next->previous = node->previous; else controlTail = node->previous;
  node->next = node->previous = nullptr;
  --controlCount;
}

SndControlNode* SND_takecontrolfirst() {
  SndControlNode* node = controlHead;
  if (node) SND_removecontrol(node);
  return node;
}

int SND_controlcount() { return controlCount; }
