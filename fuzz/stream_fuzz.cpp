// Stream images of any bytes through the stream buffer: memory requests of
// the image, parsed and routed into a small ring, taken and released in an
// order the input chooses, with cancels, flushes and a second request. The
// ring must hand out only whole chunks inside itself, and the buffered count
// must match what the readers hold. Header and data chunks taken are read as
// a stream channel reads them; what they point at must lie inside the chunk.
// Then the image plays as a memory request on a stream channel of the running
// library (on the fake audio device): its service step takes the chunks, the
// mix's decoders pull the packets, the notifications release them, and the
// status and position are asked along the way.
//
// Input: a control byte (bits 0-1: ring size 6144 + 2048 x n; bit 2: a second
// request of the same image; bits 3-7: the seed of the take/release order),
// then the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake_audio.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/output/output.h"
#include "sound/streambuffer/stream_buffer.h"
#include "sound/streams/stream_chunks.h"
#include "sound/streams/streams.h"

namespace {

constexpr uint32_t kEnd = 0x6C454353u;  // "SCEl"

void inside(const uint8_t* p, uint64_t length, const uint8_t* chunk, uint32_t size) {
  if (p && (p < chunk + 8 || p + length > chunk + size)) std::abort();
}

// Reads a header or data chunk as a stream channel does, after header.
void readChunk(const uint8_t* chunk, uint32_t size, SndStreamHeader* header, bool* haveHeader) {
  uint32_t tag;
  std::memcpy(&tag, chunk, 4);
  if (tag == SND_STREAMHEADERTAG) {
    *haveHeader = SND_streamreadheader(chunk + 8, size - 8, header);
    if (!*haveHeader) return;
    const SndStreamDescription& d = header->description;
    for (int c = 0; c < SND_MAXCHANNELS; ++c) inside(d.setupData[c], d.setupLengths[c], chunk, size);
    for (int e = 0; e < SND_STREAMEVENTS; ++e) inside(d.eventData[e], d.eventLengths[e], chunk, size);
  } else if (tag == SND_STREAMDATATAG && *haveHeader) {
    SndStreamData data;
    if (!SND_streamreaddata(chunk + 8, size - 8, header->format, header->bigEndian,
                            header->description.formatRevision, &data))
      return;
    for (int c = 0; c < header->format.channels; ++c) inside(data.channelData[c], data.channelBytes[c], chunk, size);
  }
}

void ignore(const char*, ...) {}

uint32_t clockMs = 1000;
uint32_t fakeClock() { return clockMs; }

// The library on the fake device, started once; its buffer plays and the
// input moves the play cursor.
FakeAudioSystem* startLibrary() {
  static FakeAudioSystem* audio = [] {
    NSMEM_ensureinit();
    PRINT_seterroroutput(ignore);
    auto* system = new FakeAudioSystem;
    SND_setoutputclock(fakeClock);
    constexpr int32_t kHeapBytes = 0x5F000;
    SND_setheap(0, MEM_alloc("fuzz sound heap", kHeapBytes, 0), kHeapBytes);
    if (SND_init(0) != 0) std::abort();
    system->buffer->holdStill = false;
    system->buffer->isPlaying = true;
    return system;
  }();
  return audio;
}

void playOnChannel(const uint8_t* image, uint32_t bytes, uint8_t control) {
  FakeAudioSystem* audio = startLibrary();
  static std::vector<uint8_t> memory(SND_streambuffersize(3, 8) + 8192);
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  const int channel = SND_streamopen(parameters, 3, 8, memory.data(), static_cast<uint32_t>(memory.size()));
  if (channel < 0) std::abort();
  const int prebuffer = control & 0x80 ? 50 : 0;
  const int32_t handle = SND_streamplaymemory(channel, prebuffer, image, bytes);
  if (control & 4) SND_streamplaymemory(channel, 0, image, bytes);
  static uint32_t cursor = 0;
  for (int step = 0; step < 60; ++step) {
    SND_runhooks();
    SND_lock();
    cursor += 441;
    audio->buffer->cursor = (cursor % 22048) * 4;
    clockMs += 10;
    SND_refill(clockMs - 10);
    SND_unlock();
    SndStreamStatus status;
    SndStreamPosition position;
    if (SND_streamstatus(channel, &status) != 0 || status.activeRequests < 0 || status.activeRequests > 3) std::abort();
    if (handle > 0 && SND_streamposition(handle, &position) != 0) std::abort();
    if (status.activeRequests == 0) break;
  }
  if (SND_streamclose(channel) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t control = input[0];
  const std::vector<uint8_t> image(input + 1, input + size);
  const uint32_t data = 6144 + 2048u * (control & 3);
  const uint32_t total = STRM_size(4, 2, 2) + data;
  std::vector<uint8_t> memory(total + 64);
  uint8_t* at = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) % 64;
  StrmReader* first = STRM_create(4, 2, 2, at, total);
  if (!first) std::abort();
  StrmReader* second = STRM_reader(first, 2);
  // Chunks whose first tag byte is odd go to the second reader.
  if (!STRM_setroute(first, 1, 0x1, 0x1, 2)) std::abort();
  const uint8_t* source = image.empty() ? input : image.data();
  const auto bytes = static_cast<uint32_t>(image.size());
  const uint32_t a = STRM_addmemory(first, source, bytes, kEnd, 0);
  const uint32_t b = (control & 4) ? STRM_addmemory(first, source, 0, kEnd, bytes) : 0;
  uint32_t order = control >> 3 | 1u;
  std::vector<uint8_t*> held;
  SndStreamHeader header{};
  bool haveHeader = false;
  for (int step = 0; step < 4000 && !(STRM_isidle(first) && STRM_isidle(second) && held.empty()); ++step) {
    order = order * 1103515245u + 12345u;
    const uint32_t choice = order >> 16;
    StrmReader* reader = choice & 1 ? second : first;
    if (choice % 97 == 0) STRM_cancel(first, choice & 2 ? a : b);
    if (choice % 389 == 0) STRM_flush(first);
    if (uint8_t* chunk = STRM_nextchunk(reader)) {
      uint32_t chunkSize;
      std::memcpy(&chunkSize, chunk + 4, 4);
      chunkSize &= 0xFFFFFF;
      if (chunk < at || chunkSize < 8 || chunk + chunkSize > at + total) std::abort();
      readChunk(chunk, chunkSize, &header, &haveHeader);
      held.push_back(chunk);
    }
    if (!held.empty() && (choice & 4 || held.size() > 3)) {
      STRM_release(reader, held.front());
      held.erase(held.begin());
    }
    if (STRM_buffered(first) > STRM_capacity(first)) std::abort();
  }
  STRM_close(first);
  playOnChannel(source, bytes, control);
  return 0;
}
