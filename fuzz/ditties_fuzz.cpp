// "DITTIES.DAT" and "DITTIES.NFO" images through the table load, then 100 cue
// choices and follow-ups over a stream channel that never plays. Input: a
// 32-bit little-endian archive size, a 16-bit length and the list image, and
// the texts image in the rest. Every started position must lie inside the archive.
#include <cstdint>
#include <cstdlib>

#include "audio/music_cues.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/byte_cursor.h"

namespace {

uint32_t archiveBytes = 0;
bool channelPlays = false;
int play(int, const char*, uint32_t offset) {
  if (offset >= archiveBytes) std::abort();
  channelPlays = true;
  return 0;
}
int volume(int, int, int) { return 0; }
int stop(int) { return 0; }
bool playing(int channel) { return channel == 2 && channelPlays; }
bool stopped(int channel) { return !playing(channel); }
const MusicStreamCalls kCalls{play, volume, stop, playing, stopped};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor input(data, size);
  archiveBytes = input.le32();
  const uint32_t listBytes = input.le16();
  const uint8_t* list = input.take(listBytes);
  if (!list) return 0;
  const uint8_t* texts = input.peek(input.remaining());
  AUDIO_SetMusicStreamCalls(&kCalls);
  RuntimeRandom random;
  RUNTIME_setrandgenerator(&random);
  if (AUDIO_LoadMusicTables(list, listBytes, texts, static_cast<uint32_t>(input.remaining()), archiveBytes)) {
    for (int i = 0; i < 100; ++i) {
      channelPlays = false;
      AUDIO_StartStreamCue(i % MUSIC_CATEGORIES);
      AUDIO_UpdateStreamCue();
      AUDIO_ShowSongInfo(static_cast<uint32_t>(i));
    }
  }
  AUDIO_FreeMusicTables();
  RUNTIME_setrandgenerator(nullptr);
  AUDIO_SetMusicStreamCalls(nullptr);
  return 0;
}
