// Any bytes as the music converter's decoded output (interleaved 16-bit
// stereo PCM) through the stream encoding of the music import: whole frames
// become a stream file that the sound library's readers take back with as
// many frames; fewer than one frame gives nothing.
#include <cstdint>
#include <cstdlib>

#include "automation/music_import.h"
#include "pcm_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  // An hour of sound is the most the import takes; the fuzzer's inputs stay far below.
  const std::vector<uint8_t> file = MUSIC_encodepcm(input, size);
  const size_t frames = size / (2 * MUSIC_CHANNELS);
  if (frames == 0) {
    if (!file.empty()) std::abort();
    return 0;
  }
  const automation_test::DecodedStream stream = automation_test::decodeStream(file);
  if (!stream.good || stream.frames.size() != frames * MUSIC_CHANNELS) std::abort();
  return 0;
}
