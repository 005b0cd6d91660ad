// Speech-coded data of any bytes through the decoder in both modes and the
// one-shot, looping and streamed sources. Input: a control byte (bit 0: codec
// revision 2 (mode 1) instead of 1; bits 1-7: the read size less 1), 16-bit
// little-endian sample count, loop start and loop end, then the data. The
// looping source takes its loop from the data's second half; the streamed one
// gets the data in three blocks, the later ones continuing the first. Every
// read must give what was asked, and nothing past the data may be read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/codecs/speech.h"

namespace {

uint16_t little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void decode(const uint8_t* data, uint32_t bytes, int mode, int count, int step) {
  SndLpcDecoder decoder;
  SND_lpcinit(&decoder);
  SND_lpcsetmode(&decoder, mode);
  SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
  if (SND_lpcstart(&decoder, data, bytes, count) < 0) std::abort();
  std::vector<float> out(static_cast<size_t>(step));
  int done = 0;
  while (int read = SND_lpcread(&decoder, out.data(), step)) {
    if (read < 0 || read > step) std::abort();
    done += read;
  }
  if (done != count) std::abort();
}

struct Blocks {
  std::vector<std::vector<uint8_t>> pieces;
  size_t next = 0;
  int samples = 0;
};
Blocks* blocks = nullptr;

const SndStreamFeed kFeed = {
    [](int, int, const void** data, int* samples, uint32_t* bytes, bool* continues) {
      if (blocks->next >= blocks->pieces.size()) return false;
      const std::vector<uint8_t>& piece = blocks->pieces[blocks->next];
      *continues = blocks->next > 0;
      ++blocks->next;
      *data = piece.data();
      *bytes = static_cast<uint32_t>(piece.size());
      *samples = blocks->samples;
      return true;
    },
    [](int, int, int) {}, nullptr};

void pull(SndUnit* unit, int blocks) {
  std::vector<float> scratch(SND_SCRATCHFLOATS), out(SND_BLOCKFRAMES);
  for (int block = 0; block < blocks; ++block)
    if (unit->process(unit, SND_BLOCKFRAMES, scratch.data(), out.data(), 0) < 0) break;
  SND_freeunit(unit);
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
  decode(at, bytes, 0, count, step);
  decode(at, bytes, 1, count, step);

  SND_dspsetalloc([](uint32_t n) { return std::malloc(n); });
  SND_dspsetfree([](void* p) { std::free(p); });
  SND_clearsourcetable();
  SND_registerlpc();
  SndSourceDescription d{};
  d.data = at;
  d.dataBytes = bytes;
  d.sampleCount = count;
  d.codecRevision = revision;
  SndPositionFn position = nullptr;
  SndUnit* unit = SND_makesource(true, 4, d, &position);
  if (!unit) std::abort();
  pull(unit, 24);

  d.dataBytes = bytes / 2;
  d.loopData = at + d.dataBytes;
  d.loopBytes = bytes - d.dataBytes;
  d.loopStart = loopStart;
  d.loopEnd = loopEnd;
  unit = SND_makesource(true, 22, d, &position);
  if (!unit) std::abort();
  // A short loop decodes a whole frame at every repeat: a few blocks only.
  pull(unit, 4);

  Blocks pieces;
  const size_t third = data.size() / 3;
  for (size_t i = 0; i < 3; ++i)
    pieces.pieces.emplace_back(data.begin() + static_cast<long>(i * third),
                               i == 2 ? data.end() : data.begin() + static_cast<long>((i + 1) * third));
  pieces.samples = count / 3 + 1;
  blocks = &pieces;
  SND_setstreamfeed(&kFeed);
  unit = SND_makesource(false, 4, d, &position);
  if (!unit) std::abort();
  pull(unit, 24);
  SND_setstreamfeed(nullptr);
  blocks = nullptr;
  return 0;
}
