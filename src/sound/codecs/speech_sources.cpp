// The speech sources of format codes 4 and 22: one-shot, looping (the loop
// coded apart, restarting the synthesis on each repeat) and streamed. Each
// owns a decoder from the DSP allocator; without one a source ends at once.
#include "sound/codecs/coded_source.h"
#include "sound/codecs/speech.h"

namespace {

SndLpcDecoder* newDecoder() {
  auto* decoder = static_cast<SndLpcDecoder*>(SND_dspalloc(sizeof(SndLpcDecoder)));
  if (decoder) SND_lpcinit(decoder);
  return decoder;
}

// The state a start needs: no bits, nothing buffered, and the header flag.
void prepareStart(SndLpcDecoder* decoder, bool header) {
  SND_lpcsetstate(decoder, SndLpcState{0, 0, header ? 1 : 0});
}

int modeOf(int32_t revision) { return revision > 1 ? 1 : 0; }

using SpeechSource = SndCodedSource<SndLpcDecoder>;
constexpr SndReleaseFn releaseDecoder = SND_releasecoded<SndLpcDecoder>;

using SpeechOneShot = SndCodedOneShot<SndLpcDecoder>;

int oneShotProcess(SndUnit* unit, int count, float*, float* output, int) {
  return SND_codedoneshotpull(unit, count, output, SND_lpcread) < 0 ? -1 : 1;
}

constexpr SndPositionFn oneShotPosition = SND_codedoneshotposition<SndLpcDecoder>;

SndPositionFn oneShotInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<SpeechOneShot*>(unit);
  unit->process = oneShotProcess;
  unit->release = releaseDecoder;
  self->base.decoder = newDecoder();
  self->sampleCount = d.sampleCount > 0 ? d.sampleCount : 0;
  self->position = 0;
  if (self->base.decoder) {
    prepareStart(self->base.decoder, true);
    SND_lpcsetmode(self->base.decoder, modeOf(d.codecRevision));
    if (SND_lpcstart(self->base.decoder, d.data, d.dataBytes, self->sampleCount) < 0) self->sampleCount = 0;
  }
  return oneShotPosition;
}

struct SpeechLooping {
  SpeechSource base;
  int32_t position;
  int32_t loopStart;
  int32_t loopEnd;
  const uint8_t* loopData;
  uint32_t loopBytes;
};

// Restarts the decoder on the loop with a fresh header; false when the loop
// has no data.
bool restartLoop(SpeechLooping* self) {
  self->position = self->loopStart;
  prepareStart(self->base.decoder, true);
  return SND_lpcstart(self->base.decoder, self->loopData, self->loopBytes, self->loopEnd - self->loopStart + 1) == 0;
}

int loopingProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<SpeechLooping*>(unit);
  if (!self->base.decoder) return -1;
  int done = 0;
  bool restarted = false;
  while (done < count) {
    const int read = SND_lpcread(self->base.decoder, output + done, count - done);
    self->position += read;
    done += read;
    if (read > 0) {
      restarted = false;
    } else if (restarted || !restartLoop(self)) {
      // A loop that gives nothing would never fill the block.
      SND_zerotail(output, done, count);
      break;
    } else {
      restarted = true;
    }
  }
  return 1;
}

int loopingPosition(const SndUnit* unit) { return reinterpret_cast<const SpeechLooping*>(unit)->position; }

SndPositionFn loopingInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<SpeechLooping*>(unit);
  unit->process = loopingProcess;
  unit->release = releaseDecoder;
  self->base.decoder = newDecoder();
  const int32_t count = d.sampleCount > 0 ? d.sampleCount : 0;
  // The loop is kept inside the sample and at least one sample long.
  const int32_t last = count > 0 ? count - 1 : 0;
  self->loopEnd = d.loopEnd < last ? d.loopEnd : last;
  self->loopStart = d.loopStart < 0 ? 0 : (d.loopStart > self->loopEnd ? self->loopEnd : d.loopStart);
  self->loopData = static_cast<const uint8_t*>(d.loopData);
  self->loopBytes = d.loopData ? d.loopBytes : 0;
  self->position = 0;
  if (self->base.decoder) {
    prepareStart(self->base.decoder, true);
    SND_lpcstart(self->base.decoder, d.data, d.data ? d.dataBytes : 0, self->loopStart);
  }
  return loopingPosition;
}

struct SpeechStreamed {
  SpeechSource base;
  int32_t revision;
  SndCodedStream stream;
};

// Starts the decoder on the stream's next block, whose coded data begin one
// byte in; false when none is queued.
bool nextBlock(SpeechStreamed* self) {
  const SndStreamFeed* feed = SND_streamfeed();
  const void* data = nullptr;
  int samples = 0;
  uint32_t bytes = 0;
  bool continues = false;
  if (!feed || !feed->nextBlock(self->stream.master, self->stream.channel, &data, &samples, &bytes, &continues) ||
      !data || samples <= 0 || bytes < 1)
    return false;
  // A block that continues its stream keeps the synthesis state of the one before.
  prepareStart(self->base.decoder, !continues);
  SND_lpcsetmode(self->base.decoder, modeOf(self->revision));
  return SND_lpcstart(self->base.decoder, static_cast<const uint8_t*>(data) + 1, bytes - 1, samples) == 0;
}

int streamedProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<SpeechStreamed*>(unit);
  if (!self->base.decoder) return -1;
  return SND_codedstreampull(self, &self->stream, self->base.decoder, count, output, SND_lpcread, nextBlock);
}

int streamedPosition(const SndUnit* unit) { return reinterpret_cast<const SpeechStreamed*>(unit)->stream.played; }

SndPositionFn streamedInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<SpeechStreamed*>(unit);
  unit->process = streamedProcess;
  unit->release = releaseDecoder;
  self->base.decoder = newDecoder();
  self->revision = d.codecRevision;
  SND_codedstreaminit(&self->stream, d.voice);
  return streamedPosition;
}

constexpr SndSourceEntry kSpeechRow[3] = {{oneShotInit, sizeof(SpeechOneShot)},
                                          {loopingInit, sizeof(SpeechLooping)},
                                          {streamedInit, sizeof(SpeechStreamed)}};

}  // namespace

void SND_registerlpc() {
  SND_setsourcerow(SND_formatkind(4), kSpeechRow);
  SND_setsourcerow(SND_formatkind(22), kSpeechRow);
}
