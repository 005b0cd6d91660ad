// The ADPCM sources of format code 10: one-shot, looping (a loop coded inside
// the sample data for codec revisions up to 1, separately coded after it for
// later revisions) and streamed. Each owns a decoder from the DSP allocator;
// without one a source ends at once.
#include "platform/runtime/byte_cursor.h"
#include "sound/codecs/adpcm.h"
#include "sound/codecs/coded_source.h"

namespace {

SndAdpcmDecoder* newDecoder(uint32_t features) {
  auto* decoder = static_cast<SndAdpcmDecoder*>(SND_dspalloc(sizeof(SndAdpcmDecoder)));
  if (decoder) SND_adpcminit(decoder, features);
  return decoder;
}

// Every source starts with its unit and its decoder.
using AdpcmSource = SndCodedSource<SndAdpcmDecoder>;
constexpr SndReleaseFn releaseDecoder = SND_releasecoded<SndAdpcmDecoder>;

using AdpcmOneShot = SndCodedOneShot<SndAdpcmDecoder>;

int oneShotProcess(SndUnit* unit, int count, float*, float* output, int) {
  return SND_codedoneshotpull(unit, count, output, SND_adpcmread) < 0 ? -1 : count;
}

constexpr SndPositionFn oneShotPosition = SND_codedoneshotposition<SndAdpcmDecoder>;

SndPositionFn oneShotInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<AdpcmOneShot*>(unit);
  unit->process = oneShotProcess;
  unit->release = releaseDecoder;
  self->base.decoder = newDecoder(d.features);
  self->sampleCount = d.sampleCount > 0 ? d.sampleCount : 0;
  self->position = 0;
  if (self->base.decoder && SND_adpcmstart(self->base.decoder, d.data, d.dataBytes, self->sampleCount) < 0)
    self->sampleCount = 0;
  return oneShotPosition;
}

struct AdpcmLooping {
  AdpcmSource base;
  int32_t position;
  int32_t loopStart;
  int32_t loopEnd;
  const uint8_t* loopData;
  uint32_t loopBytes;
  int32_t revision;
  const uint8_t* data;
  uint32_t dataBytes;
  int32_t sampleCount;
  bool started;
  bool historySaved;
  float savedNewest;
  float savedOlder;
};

// Starts the decoder on the part before the loop (the whole blocks before the
// loop start's block when the loop lies inside the data).
void startLooping(AdpcmLooping* self) {
  self->started = true;
  const int32_t before =
      self->revision > 1 ? self->loopStart : self->loopStart / SND_ADPCMBLOCKSAMPLES * SND_ADPCMBLOCKSAMPLES;
  SND_adpcmstart(self->base.decoder, self->data, self->dataBytes, before);
}

// Restarts the decoder on the loop; false when there is no loop data to read.
bool restartLoop(AdpcmLooping* self) {
  SndAdpcmDecoder* decoder = self->base.decoder;
  const int32_t length = self->loopEnd - self->loopStart + 1;
  if (self->revision > 1) {
    self->position = self->loopStart;
    return SND_adpcmstart(decoder, self->loopData, self->loopBytes, length) == 0;
  }
  const int32_t skip = self->loopStart % SND_ADPCMBLOCKSAMPLES;
  const uint64_t at = uint64_t(self->loopStart / SND_ADPCMBLOCKSAMPLES) * SND_ADPCMBLOCKBYTES;
  const uint32_t bytes = at < self->dataBytes ? static_cast<uint32_t>(self->dataBytes - at) : 0;
  self->position = self->loopStart - skip;
  if (SND_adpcmstart(decoder, self->data + (at < self->dataBytes ? at : 0), bytes, length + skip) < 0) return false;
  if (!self->historySaved) {
    // The first time through, the samples before the loop start play once.
    SND_adpcmgethistory(decoder, &self->savedNewest, &self->savedOlder);
    self->historySaved = true;
    return true;
  }
  SND_adpcmsethistory(decoder, self->savedNewest, self->savedOlder);
  float discarded[SND_ADPCMBLOCKSAMPLES];
  self->position += SND_adpcmread(decoder, discarded, skip);
  return true;
}

int loopingProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<AdpcmLooping*>(unit);
  if (!self->base.decoder) return -1;
  if (!self->started) startLooping(self);
  int done = 0;
  while (done < count) {
    const int read = SND_adpcmread(self->base.decoder, output + done, count - done);
    self->position += read;
    done += read;
    if (read == 0 && !restartLoop(self)) {
      SND_zerotail(output, done, count);
      return count;
    }
  }
  return done;
}

int loopingPosition(const SndUnit* unit) { return reinterpret_cast<const AdpcmLooping*>(unit)->position; }

SndPositionFn loopingInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<AdpcmLooping*>(unit);
  unit->process = loopingProcess;
  unit->release = releaseDecoder;
  self->base.decoder = newDecoder(d.features);
  self->data = static_cast<const uint8_t*>(d.data);
  self->dataBytes = d.data ? d.dataBytes : 0;
  self->loopData = static_cast<const uint8_t*>(d.loopData);
  self->loopBytes = d.loopData ? d.loopBytes : 0;
  self->revision = d.codecRevision;
  self->sampleCount = d.sampleCount > 0 ? d.sampleCount : 0;
  // The loop is kept inside the sample and at least one sample long.
  const int32_t last = self->sampleCount > 0 ? self->sampleCount - 1 : 0;
  self->loopEnd = d.loopEnd < last ? d.loopEnd : last;
  self->loopStart = d.loopStart < 0 ? 0 : (d.loopStart > self->loopEnd ? self->loopEnd : d.loopStart);
  self->position = 0;
  self->started = false;
  self->historySaved = false;
  return loopingPosition;
}

struct AdpcmStreamed {
  AdpcmSource base;
  int32_t revision;
  SndCodedStream stream;
};

// Starts the decoder on the stream's next block; false when none is queued.
bool nextBlock(AdpcmStreamed* self) {
  const SndStreamFeed* feed = SND_streamfeed();
  const void* data = nullptr;
  int samples = 0;
  uint32_t bytes = 0;
  bool continues = false;
  if (!feed || !feed->nextBlock(self->stream.master, self->stream.channel, &data, &samples, &bytes, &continues) ||
      !data || samples <= 0)
    return false;
  const auto* at = static_cast<const uint8_t*>(data);
  if (self->revision <= 1) {
    // Each block of these revisions begins with its history: newest, older.
    if (bytes >= 4)
      SND_adpcmsethistory(self->base.decoder, static_cast<int16_t>(GetLE16(at)), static_cast<int16_t>(GetLE16(at + 2)));
    const uint32_t prefix = bytes < 4 ? bytes : 4;
    at += prefix;
    bytes -= prefix;
  }
  return SND_adpcmstart(self->base.decoder, at, bytes, samples) == 0;
}

int streamedProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<AdpcmStreamed*>(unit);
  if (!self->base.decoder) return -1;
  return SND_codedstreampull(self, &self->stream, self->base.decoder, count, output, SND_adpcmread, nextBlock);
}

int streamedPosition(const SndUnit* unit) { return reinterpret_cast<const AdpcmStreamed*>(unit)->stream.played; }

SndPositionFn streamedInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<AdpcmStreamed*>(unit);
  unit->process = streamedProcess;
  unit->release = releaseDecoder;
  self->base.decoder = newDecoder(d.features);
  self->revision = d.codecRevision;
  SND_codedstreaminit(&self->stream, d.voice);
  return streamedPosition;
}

constexpr SndSourceEntry kAdpcmRow[3] = {{oneShotInit, sizeof(AdpcmOneShot)},
                                         {loopingInit, sizeof(AdpcmLooping)},
                                         {streamedInit, sizeof(AdpcmStreamed)}};

}  // namespace

void SND_registeradpcm() { SND_setsourcerow(SND_formatkind(10), kAdpcmRow); }
