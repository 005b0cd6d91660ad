// ADPCM data of any bytes through the decoder and the looping source; input
// as coded_sound_input.h lays it out; revision 2 takes its separately coded
// loop from the data's second half. The two block decoders must agree bit for bit, and
// neither may read past the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coded_sound_input.h"
#include "sound/codecs/adpcm.h"

namespace {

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
  CodedSoundInput in;
  if (!ParseCodedSoundInput(input, size, &in)) return 0;
  const std::vector<float> registers = decode(in.at, in.bytes, in.count, in.step, SNDCPU_SSE);
  const std::vector<float> memory = decode(in.at, in.bytes, in.count, 256, 0);
  if (std::memcmp(registers.data(), memory.data(), registers.size() * sizeof(float)) != 0) std::abort();

  ResetSoundSources();
  SND_registeradpcm();
  SndSourceDescription d{};
  d.data = in.at;
  d.dataBytes = in.revision > 1 ? in.bytes / 2 : in.bytes;
  d.loopData = in.at + d.dataBytes;
  d.loopBytes = in.bytes - d.dataBytes;
  d.sampleCount = in.count;
  d.loopStart = in.loopStart;
  d.loopEnd = in.loopEnd;
  d.codecRevision = in.revision;
  d.features = SNDCPU_SSE;
  SndPositionFn position = nullptr;
  SndUnit* unit = SND_makesource(true, 10, d, &position);
  if (!unit) std::abort();
  PullSoundBlocks(unit, 40);
  return 0;
}
