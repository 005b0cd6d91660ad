// The ADPCM decoder: the block decoders and reading any number of samples.
#include "sound/codecs/adpcm.h"

#include <cstring>

namespace {

// Nibbles 8 to 15 stand for -8 to -1. With shift 10, nibble 9 becomes -7 and gives -7 x 4 = -28.
// Shifts 13 to 15 give 0, as 12 - shift would be a negative shift count.
constexpr float residualRow(int shift, int nibble) {
  const int r = nibble >= 8 ? nibble - 16 : nibble;
  return shift > 12 ? 0.0f : static_cast<float>(r * (1 << (12 - shift)));
}

}  // namespace

// Each row is {weight of newest, weight of older}. The values are whole 64ths (0.9375 is 60/64),
// so floats hold them exactly.
const float SND_adpcmtaps[4][2] = {{0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

const float SND_adpcmresiduals[16][16] = {
#define ROW(s)                                                                                                   \
  {residualRow(s, 0),  residualRow(s, 1),  residualRow(s, 2),  residualRow(s, 3),  residualRow(s, 4),           \
   residualRow(s, 5),  residualRow(s, 6),  residualRow(s, 7),  residualRow(s, 8),  residualRow(s, 9),           \
   residualRow(s, 10), residualRow(s, 11), residualRow(s, 12), residualRow(s, 13), residualRow(s, 14),          \
   residualRow(s, 15)}
    ROW(0), ROW(1), ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),
    ROW(8), ROW(9), ROW(10), ROW(11), ROW(12), ROW(13), ROW(14), ROW(15),
#undef ROW
};

namespace {

// The bytes join as an int and the cast restores the sign: FF FE is 65534, which becomes -2.
int16_t big16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

// The taps of a block's first byte; a predictor above 3 decodes as predictor 0.
const float* tapsOf(uint8_t head) {
  const int p = head >> 4;
  return SND_adpcmtaps[p < 4 ? p : 0];
}

// A raw block when the whole of it lies before end: sets the history from its
// header and copies its samples. False when it does not fit.
bool rawBlock(const uint8_t* in, const uint8_t* end, float* newest, float* older, float* out) {
  // Compares the bytes left instead of forming in + 61, which could point beyond the data.
  if (end - in < SND_ADPCMRAWBYTES) return false;
  *newest = big16(in + 1);
  *older = big16(in + 3);
  // The samples begin after the mark and two history values, and 5 + 2 x 28 is the full 61 bytes.
  // The history for the next block is the header's, not the last two samples copied here.
  for (int i = 0; i < SND_ADPCMBLOCKSAMPLES; ++i) out[i] = big16(in + 5 + 2 * i);
  return true;
}

// Zeros for the blocks left once the data has ended.
void endOfData(SndAdpcmContext* c) {
  // Rounds up to whole blocks as the decoders do: 30 samples left means 2 blocks, so 56 zeros are
  // written and the output needs room for them.
  const int32_t blocks = (c->toDecode + SND_ADPCMBLOCKSAMPLES - 1) / SND_ADPCMBLOCKSAMPLES;
  std::memset(c->output, 0, sizeof(float) * static_cast<size_t>(blocks) * SND_ADPCMBLOCKSAMPLES);
  c->output += blocks * SND_ADPCMBLOCKSAMPLES;
  c->toDecode = 0;
}

}  // namespace

void SND_adpcmblocks_registers(SndAdpcmContext* c) {
  float newest = c->newest, older = c->older;
  const uint8_t* in = c->input;
  float* out = c->output;
  while (c->toDecode >= 1) {
    if (in >= c->end) break;
    // Must come before the normal path, which would take 0xEE as predictor 14 with shift 14.
    if (in[0] == SND_ADPCMRAWMARK) {
      if (!rawBlock(in, c->end, &newest, &older, out)) break;
      in += SND_ADPCMRAWBYTES;
    } else {
      if (c->end - in < SND_ADPCMBLOCKBYTES) break;
      const float* taps = tapsOf(in[0]);
      const float* row = SND_adpcmresiduals[in[0] & 15];
      for (int i = 0; i < SND_ADPCMBLOCKSAMPLES; ++i) {
        const uint8_t pair = in[1 + i / 2];
        // With head byte 0x1A, newest 100 and nibble 9, this is 0.9375 x 100 - 28 + 0 = 65.75. The
        // order of the terms affects float rounding, so keep it the same in both variants.
        const float sample = taps[0] * newest + row[i % 2 ? pair & 15 : pair >> 4] + taps[1] * older;
        older = newest;
        newest = sample;
        out[i] = sample;
      }
      in += SND_ADPCMBLOCKBYTES;
    }
    out += SND_ADPCMBLOCKSAMPLES;
    // May go below zero: 30 becomes 2, then -26. That is why the loop tests for at least 1 and not
    // for nonzero.
    c->toDecode -= SND_ADPCMBLOCKSAMPLES;
  }
  // The locals go back on every way out of the loop, and before endOfData, which writes from
  // c->output.
  c->newest = newest;
  c->older = older;
  c->input = in;
  c->output = out;
  if (c->toDecode >= 1) endOfData(c);
}

void SND_adpcmblocks_memory(SndAdpcmContext* c) {
  while (c->toDecode >= 1) {
    const uint8_t* in = c->input;
    if (in >= c->end) break;
    if (in[0] == SND_ADPCMRAWMARK) {
      if (!rawBlock(in, c->end, &c->newest, &c->older, c->output)) break;
      c->input += SND_ADPCMRAWBYTES;
    } else {
      if (c->end - in < SND_ADPCMBLOCKBYTES) break;
      const float* taps = tapsOf(in[0]);
      const float* row = SND_adpcmresiduals[in[0] & 15];
      for (int i = 0; i < SND_ADPCMBLOCKSAMPLES; ++i) {
        const uint8_t pair = in[1 + i / 2];
        c->output[i] = taps[0] * c->newest + row[i % 2 ? pair & 15 : pair >> 4] + taps[1] * c->older;
        c->older = c->newest;
        // The history takes the stored output, so output must not overlap the context or the
        // input.
        c->newest = c->output[i];
      }
      c->input += SND_ADPCMBLOCKBYTES;
    }
    c->output += SND_ADPCMBLOCKSAMPLES;
    c->toDecode -= SND_ADPCMBLOCKSAMPLES;
  }
  if (c->toDecode >= 1) endOfData(c);
}

void SND_adpcminit(SndAdpcmDecoder* decoder, uint32_t features) {
  std::memset(decoder, 0, sizeof(*decoder));
  // Set after the memset, which would otherwise wipe the pointer.
  decoder->decodeBlocks = (features & SNDCPU_SSE) ? SND_adpcmblocks_registers : SND_adpcmblocks_memory;
}

int SND_adpcmstart(SndAdpcmDecoder* decoder, const void* data, uint32_t bytes, int32_t samples) {
  if (!data || decoder->remaining > 0) return -1;
  decoder->remaining = samples > 0 ? samples : 0;
  decoder->dataSize = bytes;
  // Drops leftovers of the earlier data. The context's two history values are left alone, so a
  // caller wanting other ones sets them with SND_adpcmsethistory.
  decoder->buffered = 0;
  decoder->context.input = static_cast<const uint8_t*>(data);
  decoder->context.end = decoder->context.input + bytes;
  return 0;
}

int SND_adpcmread(SndAdpcmDecoder* decoder, float* output, int n) {
  if (n > decoder->remaining) n = decoder->remaining;
  if (n <= 0) return 0;
  // Leftovers of the last partly used block go out first, since the decoder's input already lies
  // past them.
  int done = decoder->buffered < n ? decoder->buffered : n;
  if (done > 0) {
    std::memcpy(output, decoder->next, sizeof(float) * static_cast<size_t>(done));
    decoder->next += done;
    decoder->buffered -= done;
  }
  SndAdpcmContext& c = decoder->context;
  // Only whole blocks decode straight into output, so nothing is written beyond n. For n = 100
  // with 10 buffered, 90 remain: 84 go straight out, 6 come through the buffer and 22 stay
  // buffered.
  const int whole = (n - done) / SND_ADPCMBLOCKSAMPLES * SND_ADPCMBLOCKSAMPLES;
  if (whole > 0) {
    c.toDecode = whole;
    c.output = output + done;
    decoder->decodeBlocks(&c);
    done += whole;
  }
  if (done < n) {
    const int rest = n - done;
    // rest is 1 to 27, so exactly one block is decoded, and it fills the 28 floats from buffer +
    // 2.
    c.toDecode = rest;
    c.output = decoder->buffer + 2;
    decoder->decodeBlocks(&c);
    std::memcpy(output + done, decoder->buffer + 2, sizeof(float) * static_cast<size_t>(rest));
    decoder->next = decoder->buffer + 2 + rest;
    decoder->buffered = SND_ADPCMBLOCKSAMPLES - rest;
    done = n;
  }
  decoder->remaining -= n;
  // The last block may hold more samples than the data was said to have; the surplus is dropped.
  if (decoder->remaining == 0) decoder->buffered = 0;
  return n;
}

void SND_adpcmgethistory(const SndAdpcmDecoder* decoder, float* newest, float* older) {
  *newest = decoder->context.newest;
  *older = decoder->context.older;
}

// Affects blocks decoded from now on; samples already buffered keep their values.
void SND_adpcmsethistory(SndAdpcmDecoder* decoder, float newest, float older) {
  decoder->context.newest = newest;
  decoder->context.older = older;
}
