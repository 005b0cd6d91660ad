// The source table and the plain PCM sources: one-shot, looping and streamed.
#include <cstring>

#include "sound/units/units.h"
#include "sound/voices/voices.h"

namespace {

// One row per format kind, one column per playing mode. An entry without an init function makes
// SND_makesource return null.
SndSourceEntry sourceTable[SND_FORMATKINDS][3];
const SndStreamFeed* streamFeed = nullptr;

// Indexed by the sample byte taken as unsigned, and scaled by 256 to the 16-bit range: 0x80 gives
// -32768, 0x7F gives 32512. SND_registerpcm8 fills it.
float pcm8Table[256];

// 16-bit data may start at an odd address (a stream chunk's channel offset
// is the file's to choose): the kernels load their words bytewise.
void convert(const void* data, bool is16Bit, int from, int count, float* out) {
  // from and count are in samples, hence the doubled offset for 16-bit data.
  if (is16Bit)
    SND_int16tofloat(count, reinterpret_cast<const int16_t*>(static_cast<const uint8_t*>(data) + 2 * from), out);
  else
    SND_pcm8tofloat(count, static_cast<const int8_t*>(data) + from, out);
}

struct PcmOneShot {
  // The unit has to come first: the functions below cast between SndUnit and the source struct,
  // here and in the other two sources.
  SndUnit unit;
  const void* data;
  int32_t position;
  int32_t sampleCount;
  int32_t is16Bit;
};

int oneShotProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<PcmOneShot*>(unit);
  // The end is reported one call late, after the last samples have gone out. With 1000 samples and
  // blocks of 256, the fourth call starts at 768, writes 232 samples and 24 zeros and returns 1;
  // the fifth returns -1.
  if (self->position >= self->sampleCount) return -1;
  const int from = self->position;
  self->position += count;
  if (self->position < self->sampleCount) {
    convert(self->data, self->is16Bit, from, count, output);
  } else {
    const int left = self->sampleCount - from;
    convert(self->data, self->is16Bit, from, left, output);
    std::memset(output + left, 0, sizeof(float) * (count - left));
  }
  return 1;
}

int oneShotPosition(const SndUnit* unit) {
  const auto* self = reinterpret_cast<const PcmOneShot*>(unit);
  // The position advances by whole blocks and can pass the end, so it is limited here.
  return self->position < self->sampleCount ? self->position : self->sampleCount;
}

SndPositionFn oneShotInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<PcmOneShot*>(unit);
  unit->process = oneShotProcess;
  self->data = d.data;
  self->position = 0;
  // A negative count becomes 0, which ends the source at its first call.
  self->sampleCount = d.sampleCount > 0 ? d.sampleCount : 0;
  self->is16Bit = d.is16Bit;
  return oneShotPosition;
}

struct PcmLooping {
  SndUnit unit;
  const void* data;
  int32_t position;
  int32_t loopStart;
  // Last sample of the loop, included in it.
  int32_t loopEnd;
  int32_t is16Bit;
};

int loopingProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<PcmLooping*>(unit);
  int done = 0;
  while (done < count) {
    // The position stays at or before loopEnd between rounds, so a run has at least one sample and
    // the loop advances. For a loop from 100 to 299, position 250 and count 128: 50 samples up to
    // 299, back to 100, then 78 more, leaving the position at 178.
    int run = self->loopEnd + 1 - self->position;
    if (run > count - done) run = count - done;
    convert(self->data, self->is16Bit, self->position, run, output + done);
    done += run;
    self->position += run;
    if (self->position > self->loopEnd) self->position = self->loopStart;
  }
  return 1;
}

int loopingPosition(const SndUnit* unit) { return reinterpret_cast<const PcmLooping*>(unit)->position; }

SndPositionFn loopingInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<PcmLooping*>(unit);
  unit->process = loopingProcess;
  self->data = d.data;
  // Playing starts at the beginning of the data and not at loopStart, so what lies before the loop
  // is heard once.
  self->position = 0;
  // A loop that lies outside the sample (or is empty) would read past it:
  // the loop is kept within the sample.
  const int32_t last = d.sampleCount > 0 ? d.sampleCount - 1 : 0;
  // The end is limited first because the start is limited by it. In 1000 samples, a loop from 2000
  // to 5000 becomes 999 to 999.
  self->loopEnd = d.loopEnd < last ? d.loopEnd : last;
  self->loopStart = d.loopStart < 0 ? 0 : (d.loopStart > self->loopEnd ? self->loopEnd : d.loopStart);
  self->is16Bit = d.is16Bit;
  return loopingPosition;
}

struct PcmStreamed {
  SndUnit unit;
  const void* block;
  int32_t blockSamples;
  int32_t position;
  int32_t master;  // names the stream channel
  // Samples put out by the last call and not yet reported to the feed.
  int32_t unreported;
  int32_t is16Bit;
  int32_t channel;  // the voice's place among the sound's channels
  int32_t played;
};

int streamedProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<PcmStreamed*>(unit);
  // Reported one call late and before a new block is asked for, so the feed also hears of the last
  // samples when the stream then ends.
  if (self->unreported > 0 && streamFeed) streamFeed->consumed(self->master, self->channel, self->unreported);
  self->unreported = 0;
  int done = 0;
  while (done < count) {
    // A block may end in the middle of a call. With 100 samples left, a count of 256 and a next
    // block of 480, the runs are 100 and 156.
    if (self->position >= self->blockSamples) {
      const void* data = nullptr;
      int samples = 0;
      uint32_t bytes = 0;
      bool continues = false;
      if (!streamFeed || !streamFeed->nextBlock(self->master, self->channel, &data, &samples, &bytes, &continues) ||
          samples <= 0) {
        // A stream that has ended ends the voice once its last samples are out.
        if (done == 0 && SND_streamended(self->master, self->channel)) return -1;
        // A shortage after some samples fills the rest with zeros. With no samples at all the
        // output is not written and the result is 0, which leaves the voice going, unlike -1.
        if (done > 0) std::memset(output + done, 0, sizeof(float) * (count - done));
        break;
      }
      self->block = data;
      self->blockSamples = samples;
      self->position = 0;
    }
    int run = self->blockSamples - self->position;
    if (run > count - done) run = count - done;
    convert(self->block, self->is16Bit, self->position, run, output + done);
    self->position += run;
    done += run;
  }
  self->unreported = done;
  // Counts real samples without the filling, so the reported position stands still while the
  // stream has nothing to give.
  self->played += done;
  return done;
}

int streamedPosition(const SndUnit* unit) { return reinterpret_cast<const PcmStreamed*>(unit)->played; }

SndPositionFn streamedInit(SndUnit* unit, const SndSourceDescription& d) {
  auto* self = reinterpret_cast<PcmStreamed*>(unit);
  unit->process = streamedProcess;
  self->block = nullptr;
  self->blockSamples = 0;
  self->position = 0;
  SND_streamof(d.voice, &self->master, &self->channel);
  self->unreported = 0;
  self->is16Bit = d.is16Bit;
  self->played = 0;
  return streamedPosition;
}

// The order must match the SNDMODE values that index the row. Both PCM widths use it, since
// is16Bit is looked at while converting.
constexpr SndSourceEntry kPcmRow[3] = {{oneShotInit, sizeof(PcmOneShot)},
                                       {loopingInit, sizeof(PcmLooping)},
                                       {streamedInit, sizeof(PcmStreamed)}};

}  // namespace

int SND_formatkind(int formatCode) {
  switch (formatCode) {
    case 9: return 0;
    case 8: return 1;
    case 10: return 2;
    case 4: return 3;
    case 22: return 4;
    case 16: return 5;
    case 23: return 6;
    case 64: return 7;
    // An unknown code falls into the same kind as code 8, the 16-bit PCM row.
    default: return 1;
  }
}

void SND_setsourcerow(int kind, const SndSourceEntry entries[3]) {
  if (kind >= 0 && kind < SND_FORMATKINDS) std::memcpy(sourceTable[kind], entries, sizeof(sourceTable[kind]));
}

void SND_clearsourcetable() { std::memset(sourceTable, 0, sizeof(sourceTable)); }

void SND_registerpcm8() {
  // The cast to int8_t gives the upper 128 bytes their negative values.
  for (int b = 0; b < 256; ++b) pcm8Table[b] = static_cast<float>(static_cast<int8_t>(b) * 256);
  SND_setsourcerow(0, kPcmRow);
}

void SND_registerpcm16() { SND_setsourcerow(1, kPcmRow); }

void SND_pcm8tofloat(int count, const int8_t* source, float* destination) {
  for (int i = 0; i < count; ++i) destination[i] = pcm8Table[static_cast<uint8_t>(source[i])];
}

SndUnit* SND_makesource(bool inMemory, int formatCode, const SndSourceDescription& description,
                        SndPositionFn* position) {
  const int kind = SND_formatkind(formatCode);
  // Looping is recognised by loopEnd alone, and only for data in memory; a streamed source ignores
  // the loop points.
  const int mode = !inMemory ? SNDMODE_STREAMED : (description.loopEnd > 0 ? SNDMODE_LOOPING : SNDMODE_ONESHOT);
  const SndSourceEntry& entry = sourceTable[kind][mode];
  if (!entry.init) return nullptr;
  auto* unit = static_cast<SndUnit*>(SND_dspalloc(entry.size));
  if (!unit) return nullptr;
  // The init functions set only some fields, and the rest count on being zero.
  std::memset(unit, 0, entry.size);
  unit->priority = SNDPRI_SOURCE;
  SndSourceDescription d = description;
  // The width follows from the format code and replaces what the caller put in the description,
  // hence the copy.
  d.is16Bit = formatCode == 9 ? 0 : 1;
  unit->position = entry.init(unit, d);
  if (position) *position = unit->position;
  return unit;
}

int SND_getposition(const SndUnit* unit) { return unit && unit->position ? unit->position(unit) : 0; }

// Keeps the pointer, so the feed must stay valid until another or null is set.
void SND_setstreamfeed(const SndStreamFeed* feed) { streamFeed = feed; }

const SndStreamFeed* SND_streamfeed() { return streamFeed; }

void SND_streamof(int voice, int32_t* master, int32_t* channel) {
  // A voice without a master stands for itself: voice 5 with -1 for both becomes master 5, channel
  // 0.
  const int m = SND_voicemaster(voice);
  const int c = SND_voicechannel(voice);
  *master = m < 0 ? voice : m;
  *channel = c < 0 ? 0 : c;
}

bool SND_streamended(int master, int channel) {
  // Without a feed or its ended function the answer is false, so a streamed voice waits instead of
  // ending.
  return streamFeed && streamFeed->ended && streamFeed->ended(master, channel);
}

int SND_streamheld(int voice) {
  if (!streamFeed || !streamFeed->held) return 0;
  int32_t master;
  int32_t channel;
  SND_streamof(voice, &master, &channel);
  const int held = streamFeed->held(master, channel);
  // A negative answer from the feed counts as nothing held.
  return held > 0 ? held : 0;
}
