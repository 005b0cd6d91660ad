#pragma once
// What the sources of the coded formats share: the unit with the decoder it
// owns (from the DSP allocator), its release, and the streamed sources'
// pull with its accounting to the stream channel.

#include <cstdint>
#include <cstring>

#include "sound/units/units.h"

template <class Decoder>
struct SndCodedSource {
  SndUnit unit;
  Decoder* decoder;
};

// Returns the source's decoder to the DSP allocator.
template <class Decoder>
void SND_releasecoded(SndUnit* unit) {
  auto* self = reinterpret_cast<SndCodedSource<Decoder>*>(unit);
  if (self->decoder) SND_dspfree(self->decoder);
  self->decoder = nullptr;
}

inline void SND_zerotail(float* output, int from, int count) {
  if (from < count) std::memset(output + from, 0, sizeof(float) * static_cast<size_t>(count - from));
}

// A one-shot source: the sample's length and the played position.
template <class Decoder>
struct SndCodedOneShot {
  SndCodedSource<Decoder> base;
  int32_t sampleCount;
  int32_t position;
};

// Reads a block, zero-filling what the decoder did not give; the samples
// read, or -1 once the sample has played out (or there is no decoder).
template <class Decoder>
int SND_codedoneshotpull(SndUnit* unit, int count, float* output, int (*read)(Decoder*, float*, int)) {
  auto* self = reinterpret_cast<SndCodedOneShot<Decoder>*>(unit);
  if (!self->base.decoder || self->position >= self->sampleCount) return -1;
  const int got = read(self->base.decoder, output, count);
  self->position += got;
  SND_zerotail(output, got, count);
  return got;
}

template <class Decoder>
int SND_codedoneshotposition(const SndUnit* unit) {
  return reinterpret_cast<const SndCodedOneShot<Decoder>*>(unit)->position;
}

// A streamed source's stream channel and sub-channel, the samples produced
// and not yet reported, and all it produced.
struct SndCodedStream {
  int32_t master;
  int32_t channel;
  int32_t unreported;
  int32_t played;
};

inline void SND_codedstreaminit(SndCodedStream* stream, int voice) {
  SND_streamof(voice, &stream->master, &stream->channel);
  stream->unreported = 0;
  stream->played = 0;
}

// Reports what the last pull produced, then reads from the decoder, starting
// it on the stream's next block (next) whenever it runs dry. Without a block
// the rest is zero-filled when anything was produced; the number produced,
// or -1 when nothing was and the stream has ended (the voice ends).
template <class Source, class Decoder>
int SND_codedstreampull(Source* self, SndCodedStream* stream, Decoder* decoder, int count, float* output,
                        int (*read)(Decoder*, float*, int), bool (*next)(Source*)) {
  const SndStreamFeed* feed = SND_streamfeed();
  if (stream->unreported > 0 && feed) feed->consumed(stream->master, stream->channel, stream->unreported);
  stream->unreported = 0;
  int done = 0;
  while (done < count) {
    done += read(decoder, output + done, count - done);
    if (done < count && !next(self)) {
      if (done == 0 && SND_streamended(stream->master, stream->channel)) return -1;
      if (done > 0) SND_zerotail(output, done, count);
      break;
    }
  }
  stream->unreported = done;
  stream->played += done;
  return done;
}
