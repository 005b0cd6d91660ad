// A bank sample record turned into a sound: each channel's data and loop
// body found in the sample block, checked against the block's size, then the
// driver set-up.
#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/mixer/mixer.h"

namespace {

// Bytes a frame of a PCM channel takes (format kinds 0 and 1); 0 for coded formats.
int pcmWidth(int format) {
  switch (SND_formatkind(format)) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
  }
}

bool inside(uint64_t offset, uint64_t bytes, uint32_t blockSize) { return offset + bytes <= blockSize; }

}  // namespace

int SND_samplevoice(int voice, const SndSampleRecord& record, const uint8_t* base, uint32_t blockSize,
                    const SndSampleVoiceArgs& args) {
  const SndVoice* master = SND_voice(voice);
  const int channels = master ? (master->channelCount < 1 ? 1 : master->channelCount) : 0;
  if (!master || !base || record.channels != channels || record.sampleFrames < 0) {
    PRINT_print(SND_PRINT, "SND_samplevoice - a record of %d channels does not fit voice %d\n", record.channels, voice);
    return SNDERR_BADHANDLE;
  }
  MixSoundData data{};
  data.format = record.format;
  data.inMemory = true;
  data.sampleCount = record.sampleFrames;
  data.loopStart = record.loopStart;
  data.loopEnd = record.loopEnd;
  data.sampleRate = record.sampleRate;
  data.formatRevision = record.formatRevision;
  data.lowpass = args.lowpass;
  data.highpass = args.highpass;
  data.stretchTable = args.stretchTable;
  data.stretchTableSize = args.stretchTableSize;
  const uint64_t dataBytes = uint64_t(record.sampleFrames) * pcmWidth(record.format);
  for (int c = 0; c < channels; ++c) {
    const uint64_t loopAt = uint64_t(record.dataOffset[0]) + record.loopOffset[c];
    if (!inside(record.dataOffset[c], dataBytes, blockSize) || record.dataOffset[c] >= blockSize ||
        (record.loopEnd > 0 && !inside(loopAt, 0, blockSize))) {
      PRINT_print(SND_PRINT, "SND_samplevoice - channel %d's data at %u (loop body at %llu) lies outside %u bytes\n",
                  c + 1, record.dataOffset[c], static_cast<unsigned long long>(loopAt), blockSize);
      return SNDERR_BADHANDLE;
    }
    data.data[c] = base + record.dataOffset[c];
    data.loopData[c] = record.loopEnd > 0 ? base + loopAt : nullptr;
    data.setupData[c] = record.setupData[c];
    data.setupLength[c] = record.setupLength[c];
    // A coded channel reads no further than the end of its sample block.
    data.dataBytes[c] = blockSize - record.dataOffset[c];
    data.loopBytes[c] = record.loopEnd > 0 ? static_cast<uint32_t>(blockSize - loopAt) : 0;
  }
  return MIX_setupsound(voice, data);
}
