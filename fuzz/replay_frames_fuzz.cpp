// A replay frame ring of any bytes (tests/support/replay_ring_image.h), walked
// as playback walks it: the ring's look-ups, every frame of its chain played
// towards the next, and a view played over the ring's whole time on a stepped
// clock, stepped, sought and shown. Flags bit 0 pins a range and counts and
// unpins it; bit 1 records more steps into the ring and cuts it back.
// Every record handed to a provider lies inside one of the ring's buffers,
// a missing partner is null with no size, the fraction is 0-99, every index
// the ring answers is one of its slots, and every walk ends.
#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstdint>

#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/data_manager.h"
#include "replay/data_provider.h"
#include "replay/replay_manager.h"
#include "replay_ring_image.h"

namespace {

DataManager* ring = nullptr;
DataProvider* recorders[3] = {};
int32_t recordedStep = 0;

bool InsideABuffer(const void* payload, int32_t size) {
  if (size < 0) return false;
  const auto* p = static_cast<const uint8_t*>(payload);
  for (int b = 0; b < ring->bufferManager->count; ++b) {
    const DataBuffer* buffer = ring->bufferManager->At(b);
    if (p >= buffer->data && p + size <= buffer->data + buffer->Capacity()) return true;
  }
  return false;
}

void Played(const ReplayPlaybackInfo* info) {
  if (!info->payload || !InsideABuffer(info->payload, info->size)) __builtin_trap();
  if (info->nextPayload ? !InsideABuffer(info->nextPayload, info->nextSize)
                        : info->nextSize != 0 || info->nextInstance != 0)
    __builtin_trap();
  if (info->fraction < 0 || info->fraction > 99) __builtin_trap();
}

template <int P>
void Record() {
  const int32_t payload[3] = {recordedStep, recordedStep * P, -recordedStep};
  recorders[P]->Submit(payload, 4 * (P + 1), P);
}

int32_t Midpoint(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

void CheckIndex(int index) {
  if (index < 0 || index >= ring->frameCount) __builtin_trap();
}

void LookUps(int32_t first, int32_t last) {
  const int32_t count = ring->CountFrames();
  if (count < 1 || count > ring->frameCount) __builtin_trap();
  for (int32_t t : {first - 1, first, Midpoint(first, last), last, last + (last < INT32_MAX ? 1 : 0)}) {
    CheckIndex(ring->Find(t, true));
    CheckIndex(ring->Find(t, false));
    ring->Contains(t);
  }
}

void PlayChain(DataProviderManager& providers) {
  int i = ring->oldestFrame;
  for (int steps = 0; steps < ring->frameCount; ++steps) {
    const int next = ring->Next(i);
    CheckIndex(next);
    CheckIndex(ring->Previous(i));
    providers.Play(i, next, next == i ? 1 : 0, 1, steps * 37, 0);
    if (next == i || next == ring->currentFrame) break;
    i = next;
  }
}

void PlayView(ReplayManager& owner, int32_t first, int32_t last, float speed) {
  CValueClock clock;
  MainReplayInterface view(&owner, &clock);
  view.SetRange(first, last, speed);
  for (int tick = 0; tick < 40 && owner.mode != 2; ++tick) {
    clock.Advance(100);
    view.Tick();
  }
  view.StepBack(120);
  view.ShowCurrent();
  view.StepForward(3);
  view.Seek(Midpoint(first, last));
  view.GoTo(ring->frameCount / 2);
  view.ShowCurrent();
  if (view.PositionFromOldest() > ring->frameCount) __builtin_trap();
  for (int index : {view.startFrame, view.endFrame, view.currentFrame, view.nextFrame}) CheckIndex(index);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_setchannel(PRINT_GENERAL, false);
  static const bool timer = (g_ZYVTimer.Init(), true);
  (void)timer;
  DataManager image;
  uint8_t flags = 0;
  if (!replay_ring_image::Load(data, size, image, &flags)) return 0;
  ring = &image;
  DataProviderManager providers;
  if (!providers.Init(0, REPLAY_PROVIDER_CAPACITY, ring, (flags & 2) == 0)) return 0;
  recorders[0] = providers.Add(Record<0>, Played, nullptr, "Pos");
  recorders[1] = providers.Add(Record<1>, Played, nullptr, "Count");
  recorders[2] = providers.Add(Record<2>, Played, nullptr, "Event");
  providers.Add(nullptr, nullptr, nullptr, "Silent");
  for (int p = 4; p < REPLAY_PROVIDER_CAPACITY - 1; ++p) providers.Add(nullptr, Played, nullptr, "Other");

  const int32_t first = ring->TimeOf(ring->oldestFrame);
  const int32_t last = ring->TimeOf(ring->lastClosed);
  LookUps(first, last);
  PlayChain(providers);
  ReplayManager owner;
  owner.ring = ring;
  owner.providers = &providers;
  owner.mode = 5;
  PlayView(owner, first, last, static_cast<float>(25 + (flags >> 2) * 5));
  if (flags & 1) {
    ring->PinRange(1, first, Midpoint(first, last));
    if (ring->BytesInRange(first, last) < 0) __builtin_trap();
    ring->Unpin(1);
  }
  if (flags & 2) {
    // Recording goes on after the ring's last time (kept far from the clock's end).
    for (recordedStep = std::min(last, 1 << 28) / REPLAY_STEP_UNITS + 1; recordedStep % 64 != 0; ++recordedStep)
      providers.EndStep(recordedStep * REPLAY_STEP_UNITS);
    ring->DiscardAfter(Midpoint(first, last));
    providers.Restart();
    for (int k = 0; k < 8; ++k, ++recordedStep) providers.EndStep(recordedStep * REPLAY_STEP_UNITS);
    LookUps(ring->TimeOf(ring->oldestFrame), ring->TimeOf(ring->lastClosed));
    PlayChain(providers);
  }
  ring = nullptr;
  return 0;
}
