// Speech-coded data of any bytes through the decoder in both modes and the
// one-shot, looping and streamed sources; input as coded_sound_input.h lays
// it out (revision 2 is mode 1). The looping source takes its loop from the data's second half; the streamed one
// gets the data in three blocks, the later ones continuing the first. Every
// read must give what was asked, every sample a finite number within twice
// full scale, and nothing past the data may be read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coded_sound_input.h"
#include "sound/codecs/speech.h"

namespace {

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
    ExpectBounded(out.data(), read);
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
    [](int, int, int) {}, nullptr, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  CodedSoundInput in;
  if (!ParseCodedSoundInput(input, size, &in)) return 0;
  const std::vector<uint8_t>& data = in.data;
  const uint8_t* at = in.at;
  const uint32_t bytes = in.bytes;
  decode(at, bytes, 0, in.count, in.step);
  decode(at, bytes, 1, in.count, in.step);

  ResetSoundSources();
  SND_registerlpc();
  SndSourceDescription d{};
  d.data = at;
  d.dataBytes = bytes;
  d.sampleCount = in.count;
  d.codecRevision = in.revision;
  SndPositionFn position = nullptr;
  SndUnit* unit = SND_makesource(true, 4, d, &position);
  if (!unit) std::abort();
  PullSoundBlocks(unit, 24, ExpectBounded);

  d.dataBytes = bytes / 2;
  d.loopData = at + d.dataBytes;
  d.loopBytes = bytes - d.dataBytes;
  d.loopStart = in.loopStart;
  d.loopEnd = in.loopEnd;
  unit = SND_makesource(true, 22, d, &position);
  if (!unit) std::abort();
  // A short loop decodes a whole frame at every repeat: a few blocks only.
  PullSoundBlocks(unit, 4, ExpectBounded);

  Blocks pieces;
  const size_t third = data.size() / 3;
  for (size_t i = 0; i < 3; ++i)
    pieces.pieces.emplace_back(data.begin() + static_cast<long>(i * third),
                               i == 2 ? data.end() : data.begin() + static_cast<long>((i + 1) * third));
  pieces.samples = in.count / 3 + 1;
  blocks = &pieces;
  SND_setstreamfeed(&kFeed);
  unit = SND_makesource(false, 4, d, &position);
  if (!unit) std::abort();
  PullSoundBlocks(unit, 24, ExpectBounded);
  SND_setstreamfeed(nullptr);
  blocks = nullptr;
  return 0;
}
