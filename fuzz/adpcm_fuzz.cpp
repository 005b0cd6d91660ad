// ADPCM data of any bytes through the decoder and the looping source.
// Input: a control byte (bit 0: codec revision 2 instead of 1; bits 1-7: the
// read size less 1), 16-bit little-endian sample count, loop start and loop
// end, then the data; revision 2 takes its separately coded loop from the
// data's second half. The two block decoders must agree bit for bit, and
// neither may read past the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/codecs/adpcm.h"

namespace {

uint16_t little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

std::vector<float> decode(const uint8_t* data, uint32_t bytes, int count, int step, uint32_t features) {
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, features);
  std::vector<float> out(static_cast<size_t>(count) + 1);
  if (SND_adpcmstart(&decoder, data, bytes, count) < 0) std::abort();
  int done = 0;
  while (int read = SND_adpcmread(&decoder, out.data() + done, step)) done += read;
  if (done != count) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 7) return 0;
  const int revision = input[0] & 1 ? 2 : 1;
  const int step = (input[0] >> 1) + 1;
  const int count = little16(input + 1);
  const int loopStart = little16(input + 3);
  const int loopEnd = little16(input + 5);
  // The data in an allocation of its own size, so any read past it is caught.
  const std::vector<uint8_t> data(input + 7, input + size);
  const auto bytes = static_cast<uint32_t>(data.size());
  const uint8_t* at = data.empty() ? input : data.data();
  const std::vector<float> registers = decode(at, bytes, count, step, SNDCPU_SSE);
  const std::vector<float> memory = decode(at, bytes, count, 256, 0);
  if (std::memcmp(registers.data(), memory.data(), registers.size() * sizeof(float)) != 0) std::abort();

  SND_dspsetalloc([](uint32_t n) { return std::malloc(n); });
  SND_dspsetfree([](void* p) { std::free(p); });
  SND_clearsourcetable();
  SND_registeradpcm();
  SndSourceDescription d{};
  d.data = at;
  d.dataBytes = revision > 1 ? bytes / 2 : bytes;
  d.loopData = at + d.dataBytes;
  d.loopBytes = bytes - d.dataBytes;
  d.sampleCount = count;
  d.loopStart = loopStart;
  d.loopEnd = loopEnd;
  d.codecRevision = revision;
  d.features = SNDCPU_SSE;
  SndPositionFn position = nullptr;
  SndUnit* unit = SND_makesource(true, 10, d, &position);
  if (!unit) std::abort();
  std::vector<float> scratch(SND_SCRATCHFLOATS), out(SND_BLOCKFRAMES);
  for (int block = 0; block < 40; ++block)
    if (unit->process(unit, SND_BLOCKFRAMES, scratch.data(), out.data(), 0) < 0) break;
  SND_freeunit(unit);
  return 0;
}
