// Unit chains, the allocator hooks, the float to 16-bit converter, the
// processor features, the multichannel layouts and small helpers.
#include "sound/units/units.h"

#include <cmath>
#include <cstring>

#include "host/system/processor.h"
#include "sound/core/state.h"
#include "sound/voices/voices.h"

namespace {

SndDspAllocFn dspAlloc = nullptr;
SndDspFreeFn dspFree = nullptr;

// The unit must stay the first member: converterProcess casts the SndUnit pointer it is given back
// to a Converter.
struct Converter {
  SndUnit unit;
  int16_t* destination;
};

int converterProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  // The two buffers swap roles: the input writes its floats to scratch and borrows output as its
  // work room, since the result goes to the destination.
  const int result = SND_pull(unit, count, output, scratch);
  if (result <= 0) return result;
  SND_floatto16(count, scratch, reinterpret_cast<Converter*>(unit)->destination);
  return count;
}

constexpr SndLayoutChannel kFull = {0, 32767};
constexpr SndLayoutChannel kLayoutDefaults[SND_LAYOUTCOUNT][6] = {
    {kFull, kFull, kFull, kFull, kFull, kFull},
    {kFull, kFull, kFull, kFull, kFull, {0, 0}},
    {kFull, kFull, kFull, kFull, kFull, {0, 0}},
    {{0xE000, 32767}, kFull, {0x2000, 32767}, {0x2000, 32767}, {0xE000, 32767}, {0, 0}},
    {{0x2000, 32767}, kFull, {0xE000, 32767}, {0x6000, 32767}, {0xA000, 32767}, {0, 0}},
    {{0xE000, 32767}, {0x2000, 32767}, {0x2000, 32767}, {0xE000, 32767}, {0, 0}, {0, 0}},
    {{0x2000, 32767}, {0xE000, 32767}, {0x6000, 32767}, {0xA000, 32767}, {0, 0}, {0, 0}},
};

}  // namespace

SndLayoutChannel SND_layouts[SND_LAYOUTCOUNT][6];

void SND_layoutdefaults() { std::memcpy(SND_layouts, kLayoutDefaults, sizeof(SND_layouts)); }

void SND_dspsetalloc(SndDspAllocFn alloc) { dspAlloc = alloc; }
void SND_dspsetfree(SndDspFreeFn release) { dspFree = release; }
void* SND_dspalloc(uint32_t size) { return dspAlloc ? dspAlloc(size) : nullptr; }
void SND_dspfree(void* memory) {
  if (memory && dspFree) dspFree(memory);
}

void SND_freeunit(SndUnit* unit) {
  if (!unit) return;
  if (unit->release) unit->release(unit);
  SND_dspfree(unit);
}

SndUnit* SND_makeconverter(int16_t* destination) {
  auto* self = static_cast<Converter*>(SND_dspalloc(sizeof(Converter)));
  if (!self) return nullptr;
  // Zeroing leaves both inputs null, which SND_connectunits needs to accept a connection, and
  // release null, so SND_freeunit only returns the memory.
  std::memset(self, 0, sizeof(*self));
  self->unit.process = converterProcess;
  // Below all the SNDPRI values, so in a sorted chain the converter comes ahead of those units and
  // pulls from them.
  self->unit.priority = 1;
  self->destination = destination;
  return &self->unit;
}

uint32_t SND_cpufeatures() {
  host::Processor& cpu = host::processor();
  if (!cpu.hasCpuid()) return SNDCPU_BASE;
  uint32_t features = SNDCPU_BASE;
  if (cpu.cpuid(1).edx & (1u << 25)) features |= SNDCPU_SSE;
  // Leaf 0x80000000 reports the highest extended leaf, so 0x80000001 is read only where the
  // processor has it.
  if (cpu.cpuid(0x80000000).eax >= 0x80000001 && (cpu.cpuid(0x80000001).edx & (1u << 31))) features |= SNDCPU_3DNOW;
  return features;
}

// Walks the links rather than the units, so an insertion at the front updates *head itself.
// Priority 160 put into 40, 240 gives 40, 160, 240.
void SND_insertunit(SndUnit** head, SndUnit* unit) {
  SndUnit** link = head;
  while (*link && (*link)->priority < unit->priority) link = &(*link)->inputA;
  unit->inputA = *link;
  *link = unit;
}

void SND_removeunit(SndUnit** head, SndUnit* unit) {
  for (SndUnit** link = head; *link; link = &(*link)->inputA) {
    if (*link == unit) {
      *link = unit->inputA;
      unit->inputA = nullptr;
      return;
    }
  }
}

int SND_connectunits(SndUnit* from, int output, SndUnit* to, int input) {
  SndUnit** in = input == 2 ? &to->inputB : &to->inputA;
  if (*in) return -1;
  *in = from;
  (output == 2 ? from->outputB : from->outputA) = to;
  // Kept on the receiving unit because SND_pull passes it from there to the input's process as
  // flags.
  to->outputSelector = static_cast<uint8_t>(output);
  return 0;
}

int SND_randomspread(int spread) {
  if (spread <= 0) return 0;
  if (spread > 65536) spread = 65536;
  // r lies in -16384..16383, so the shift by 14 scales it to the spread: with 100 the ends come
  // out as -100 and 99.
  const int32_t r = static_cast<int32_t>(SND_random() & 0x7FFF) - 0x4000;
  return static_cast<int>((static_cast<int64_t>(r) * spread) >> 14);
}

int SND_voicestale(int32_t handle) {
  if (!snd.running) return -10;
  for (int i = 0; i < snd.voiceCount; ++i) {
    const SndVoice* voice = SND_voice(i);
    if (voice && voice->handle == handle && voice->state == SNDVOICE_PLAYING) return 0;
  }
  return 1;
}

int32_t SND_readbigendian(const uint8_t* bytes, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  if (size > 0 && size < 4) {
    // Moves the value's sign bit up to bit 31 and shifts it back down: the bytes FF FE give
    // 0xFFFE, then 0xFFFE0000, then -2.
    const int shift = 32 - 8 * size;
    return static_cast<int32_t>(value << shift) >> shift;
  }
  return static_cast<int32_t>(value);
}
