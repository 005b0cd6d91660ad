// The software mixer: slots by voice, the block mix with gain ramps and click
// removal, the send buffer for the effect graph and the interleaved output.
#include "sound/mixer/mixer.h"

#include <cstring>

#include "sound/codecs/adpcm.h"
#include "sound/codecs/speech.h"
#include "sound/core/state.h"
#include "sound/fx/graph.h"
#include "sound/mixer/mixer_state.h"

// Mixes the playing slots into one float buffer per output plane, converts the planes to 16 bits
// and interleaves them when there is more than one. MIX_open comes first, since it carves the
// records, slots and buffers from one memory block. MIX_mix then works block by block: mixBlock
// clears the planes, adds the pending click fades, runs the chain of each playing slot and calls
// the post-mix. Stopping a playing slot leaves its last output level in the click values, which
// the next block fades out.
uint32_t MIX_effectidle = 0;

namespace {

constexpr int kRampFrames = 16;
constexpr int kMaxPlanes = SND_MAXCHANNELS;

struct Mixer {
  int rate;
  int slotCount;
  int planes;
  bool interleave;
  uint32_t features;  // the kernels' choice
  void* block;  // every buffer below lies in it, 64-byte aligned
  MixDriverRecord* records;
  MixSlot* slots;
  float* work[2];
  float* accumulation[kMaxPlanes];
  float* send;
  float click[kMaxPlanes];
  float sendClick;
  bool sendInUse;
  void (*postMix)(int frames);
  int16_t* planeBuffer;
};

Mixer mixer;

void* dspAlloc(uint32_t size) { return SND_alloc(size); }
void dspFree(void* memory) { SND_free(memory); }

// Adds v × (16 - k) / 17 to frame k for k < 16 (or the frames there are).
void fadeIn(float v, float* buffer, int frames) {
  // With v = 0.5 frame 0 gets 0.47 and frame 15 gets 0.03, so a level that was cut off dies away
  // instead of jumping to zero.
  for (int k = 0; k < kRampFrames && k < frames; ++k) buffer[k] += v * static_cast<float>(kRampFrames - k) / 17.0f;
}

// The gain moves by 1/17 of the difference per frame: from 0 to 1, frame 0 uses 1/17 and frame 15
// uses 16/17. The caller then stores the target, which is the seventeenth step. Frames must
// therefore not exceed 16 when the gains differ.
void addRamped(float current, float target, const float* source, float* destination, int frames) {
  if (current != target) {
    for (int k = 0; k < frames; ++k)
      destination[k] += source[k] * (current + (target - current) * static_cast<float>(k + 1) / 17.0f);
  } else if (current != 0.0f) {
    SND_mixadd(frames, current, source, destination);
  }
}

// Runs the unit at the end of the slot's chain; the callers read the samples from work[0]. They
// take a negative result as the end of the sound and 0 as nothing to mix.
int pullChain(MixSlot& slot, int frames) {
  return slot.chain->process(slot.chain, frames, mixer.work[1], mixer.work[0], 0);
}

void endSlot(int voice) {
  // The slot is stopped before its voice is released, so that the click level is taken and the
  // units are freed while the voice still belongs to this sound.
  MIX_stopslot(voice);
  SND_releasevoice(voice);
}

// The first frames after a gain change, ramped; returns the frames done.
int mixRamp(MixSlot& slot, int frames) {
  const int ramp = frames < kRampFrames ? frames : kRampFrames;
  const int result = pullChain(slot, ramp);
  if (result >= 1) {
    const float* samples = mixer.work[0];
    slot.lastSample = samples[ramp - 1];
    // Either gain being nonzero is enough, so a send that fades to zero is still ramped out.
    if (mixer.sendInUse && (slot.currentSend != 0.0f || slot.targetSend != 0.0f)) {
      addRamped(slot.currentSend, slot.targetSend, samples, mixer.send, ramp);
      MIX_effectidle = 0;
    }
    for (int j = 0; j < mixer.planes; ++j) addRamped(slot.current[j], slot.target[j], samples, mixer.accumulation[j], ramp);
  }
  // This also happens when the chain gave no samples: the change counts as done, and the rest of
  // the block runs at the target gains.
  std::memcpy(slot.current, slot.target, sizeof(slot.current));
  slot.currentSend = slot.targetSend;
  slot.gainsChanged = 0;
  return result < 0 ? result : ramp;
}

void mixSlot(int voice, int frames) {
  MixSlot& slot = mixer.slots[voice];
  if (!slot.chain) {
    endSlot(voice);
    return;
  }
  int done = 0;
  if (slot.gainsChanged) {
    done = mixRamp(slot, frames);
    if (done < 0) {
      endSlot(voice);
      return;
    }
  }
  // A block of 16 frames or fewer is finished by the ramp alone. With 100 frames the ramp does 16
  // and a second pull brings the other 84.
  if (done >= frames) return;
  const int count = frames - done;
  const int result = pullChain(slot, count);
  if (result < 0) {
    endSlot(voice);
    return;
  }
  if (result == 0) return;
  const float* samples = mixer.work[0];
  slot.lastSample = samples[count - 1];
  // The second pull fills work[0] from its start again, so only the destination is offset by the
  // frames already done.
  for (int j = 0; j < mixer.planes; ++j)
    if (slot.current[j] != 0.0f) SND_mixadd(count, slot.current[j], samples, mixer.accumulation[j] + done);
  if (mixer.sendInUse && slot.currentSend != 0.0f) {
    SND_mixadd(count, slot.currentSend, samples, mixer.send + done);
    MIX_effectidle = 0;
  }
}

void mixBlock(int frames, int16_t* planes) {
  if (mixer.sendInUse) {
    std::memset(mixer.send, 0, sizeof(float) * frames);
    if (mixer.sendClick != 0.0f) fadeIn(mixer.sendClick, mixer.send, frames);
  }
  // Cleared even while the send is unused, so that an old click cannot surface when a post-mix is
  // set later.
  mixer.sendClick = 0.0f;
  // The click values are used up before the slots run. A slot that ends during this block adds its
  // level afterwards, and the next block fades it.
  for (int j = 0; j < mixer.planes; ++j) {
    std::memset(mixer.accumulation[j], 0, sizeof(float) * frames);
    if (mixer.click[j] != 0.0f) fadeIn(mixer.click[j], mixer.accumulation[j], frames);
    mixer.click[j] = 0.0f;
  }
  for (int voice = 0; voice < mixer.slotCount; ++voice)
    if (mixer.slots[voice].state == MIXSLOT_PLAYING) mixSlot(voice, frames);
  // Runs after the voices have filled the send and before the conversion, so what it adds to the
  // planes is still heard.
  if (mixer.postMix) mixer.postMix(frames);
  for (int j = 0; j < mixer.planes; ++j) SND_floatto16(frames, mixer.accumulation[j], planes + j * frames);
}

constexpr int kOrder2[2] = {1, 0};
constexpr int kOrder4[4] = {3, 0, 2, 1};
constexpr int kOrder6[6] = {4, 1, 0, 5, 3, 2};
constexpr int kOrderAsIs[6] = {0, 1, 2, 3, 4, 5};  // five planes: no order is given

const int* outputOrder(int planes) {
  switch (planes) {
    case 2: return kOrder2;
    case 4: return kOrder4;
    case 6: return kOrder6;
    default: return kOrderAsIs;
  }
}

// Advances the cursor by the size rounded up to 64, so 100 bytes take 128 and the next buffer
// stays aligned.
uint8_t* carve(uint8_t*& cursor, size_t bytes) {
  uint8_t* at = cursor;
  cursor += (bytes + 63) & ~size_t{63};
  return at;
}

}  // namespace

// Null for an index out of range, and for every voice while the mixer is closed, because slotCount
// is then 0.
MixDriverRecord* MIX_record(int voice) {
  return voice >= 0 && voice < mixer.slotCount ? &mixer.records[voice] : nullptr;
}

MixSlot* MIX_slotof(int voice) { return voice >= 0 && voice < mixer.slotCount ? &mixer.slots[voice] : nullptr; }
const MixSlot* MIX_slot(int voice) { return MIX_slotof(voice); }

int MIX_channelvoice(int voice, int channel) {
  if (channel == 0) return voice;
  const SndVoice* master = SND_voice(voice);
  return master && channel < master->channelCount ? master->channelVoices[channel] : -1;
}

int MIX_open(int rate, int planes) {
  SndLockHold hold;
  if (planes < 1 || planes > kMaxPlanes) return SNDERR_NOTAVAILABLE;
  std::memset(&mixer, 0, sizeof(mixer));
  mixer.rate = rate;
  mixer.planes = planes;
  mixer.interleave = planes > 1;
  mixer.slotCount = snd.voiceCount;
  SND_dspsetalloc(dspAlloc);
  SND_dspsetfree(dspFree);
  const auto round = [](size_t bytes) { return (bytes + 63) & ~size_t{63}; };
  // The sum must match the carve calls below, rounding included; planes + 1 counts the send buffer
  // too. The extra 64 bytes leave room to align the start.
  const size_t bytes = 64 + round(sizeof(MixDriverRecord) * mixer.slotCount) + round(sizeof(MixSlot) * mixer.slotCount) +
                       2 * round(sizeof(float) * SND_SCRATCHFLOATS) +
                       (planes + 1) * round(sizeof(float) * SND_BLOCKFRAMES) +
                       round(sizeof(int16_t) * SND_BLOCKFRAMES * planes);
  mixer.block = SND_alloc(static_cast<uint32_t>(bytes));
  if (!mixer.block) {
    PRINT_print(SND_PRINT, "MIX_open - no memory for %d slots\n", mixer.slotCount);
    // With no slots the lookups return null, while planes stays set so that MIX_mix can still size
    // its silence.
    mixer.slotCount = 0;
    return SNDERR_NOFREE;
  }
  std::memset(mixer.block, 0, bytes);
  uint8_t* cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mixer.block) + 63) & ~uintptr_t{63});
  mixer.records = reinterpret_cast<MixDriverRecord*>(carve(cursor, sizeof(MixDriverRecord) * mixer.slotCount));
  mixer.slots = reinterpret_cast<MixSlot*>(carve(cursor, sizeof(MixSlot) * mixer.slotCount));
  for (float*& work : mixer.work) work = reinterpret_cast<float*>(carve(cursor, sizeof(float) * SND_SCRATCHFLOATS));
  for (int j = 0; j < planes; ++j)
    mixer.accumulation[j] = reinterpret_cast<float*>(carve(cursor, sizeof(float) * SND_BLOCKFRAMES));
  mixer.send = reinterpret_cast<float*>(carve(cursor, sizeof(float) * SND_BLOCKFRAMES));
  mixer.planeBuffer = reinterpret_cast<int16_t*>(carve(cursor, sizeof(int16_t) * SND_BLOCKFRAMES * planes));
  SND_clearsourcetable();
  SND_registerpcm8();
  SND_registerpcm16();
  SND_registeradpcm();
  SND_registerlpc();
  uint32_t features = SND_cpufeatures();
  // The setting can only take SSE away, never add it to a processor that lacks it.
  if (!snd.config.settings.useSse) features &= ~SNDCPU_SSE;
  SND_selectkernels(features);
  mixer.features = features;
  SND_layoutdefaults();
  return 0;
}

void MIX_close() {
  SndLockHold hold;
  SND_graphstop();
  // The slots lie in the block, so their units are freed before the block is.
  for (int voice = 0; voice < mixer.slotCount; ++voice) MIX_stopslot(voice);
  SND_free(mixer.block);
  std::memset(&mixer, 0, sizeof(mixer));
}

void MIX_stopslot(int voice) {
  MixSlot* slot = MIX_slotof(voice);
  if (!slot || slot->state == MIXSLOT_FREE) return;
  // Only a playing slot has been heard, so a built one leaves no click. A last sample of 0.5 at
  // gain 0.8 adds 0.4 to the plane, and several slots stopped before the next block add up.
  if (slot->state == MIXSLOT_PLAYING) {
    for (int j = 0; j < mixer.planes; ++j) mixer.click[j] += slot->lastSample * slot->current[j];
    mixer.sendClick += slot->lastSample * slot->currentSend;
  }
  // Walks from the end of the chain towards its source; inputA is read before the unit that holds
  // it is freed.
  while (SndUnit* unit = slot->chain) {
    slot->chain = unit->inputA;
    SND_freeunit(unit);
  }
  std::memset(slot, 0, sizeof(*slot));
}

void MIX_mix(int16_t* out, int frames) {
  if (!mixer.block) {
    std::memset(out, 0, sizeof(int16_t) * frames * (mixer.planes ? mixer.planes : 1));
    return;
  }
  while (frames > 0) {
    const int n = frames < SND_BLOCKFRAMES ? frames : SND_BLOCKFRAMES;
    if (mixer.interleave) {
      mixBlock(n, mixer.planeBuffer);
      SND_interleave(n, mixer.planes, outputOrder(mixer.planes), mixer.planeBuffer, out);
    } else {
      // A single plane needs no reordering and is written straight to the output.
      mixBlock(n, out);
    }
    out += n * mixer.planes;
    frames -= n;
  }
}

float* MIX_sendbuffer() { return mixer.send; }
float* MIX_planebuffer(int plane) { return plane >= 0 && plane < mixer.planes ? mixer.accumulation[plane] : nullptr; }

void MIX_setpostmix(void (*postMix)(int frames)) {
  mixer.postMix = postMix;
  // This flag gates both the clearing and the feeding of the send buffer, so it must change
  // together with the callback.
  mixer.sendInUse = postMix != nullptr;
}

int MIX_outputrate() { return mixer.rate; }
uint32_t MIX_kernelfeatures() { return mixer.features; }
int MIX_planecount() { return mixer.planes; }
