// Reading the header and data chunks of stream files.
#include "sound/streams/stream_chunks.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "sound/codecs/adpcm.h"
#include "sound/units/tag_list.h"
#include "sound/units/units.h"

namespace {

constexpr int kPrint = PRINT_SYSTEM;  // the sound library's channel

// Returns false so that a reader can report and leave in one statement.
bool fail(const char* function, const char* why) {
  PRINT_print(kPrint, "%s - %s\n", function, why);
  return false;
}

uint32_t word(const uint8_t* at, bool bigEndian) {
  // The top byte is cast first, because shifting it as an int could reach the sign bit. Bytes 00
  // 00 01 00 give 256 big-endian and 65536 little-endian.
  if (bigEndian) return static_cast<uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
  return static_cast<uint32_t>(at[3]) << 24 | at[2] << 16 | at[1] << 8 | at[0];
}

// The place of a per-channel tag in its group (0x98-0x9B, 0xA4, 0xA5 or
// 0x9C-0x9F, 0xA6, 0xA7), or -1.
int channelOf(int tag, int first, int later) {
  // With first 0x98 and later 0xA4, tag 0x9A gives 2 and tag 0xA5 gives 5.
  if (tag >= first && tag < first + 4) return tag - first;
  if (tag == later || tag == later + 1) return 4 + tag - later;
  return -1;
}

void defaults(SndStreamHeader* out, bool gstr) {
  *out = SndStreamHeader{};
  out->format = SndStreamFormat{static_cast<uint16_t>(gstr ? 48000 : 22050), 1, SND_STREAMADPCM};
  out->description.velocityVolume = 127;
  out->description.kept64 = 64;
  if (gstr) {
    out->description.driverWishes = 4;
    out->description.formatRevision = 2;
    out->bigEndian = true;
  }
}

}  // namespace

// The defaults are laid down first and the tags overwrite them, so a value whose tag is absent
// keeps its default. On false, out may be partly filled. The caller must copy set-up data it needs
// before it releases the chunk, as handleHeader does.
bool SND_streamreadheader(const uint8_t* payload, uint32_t size, SndStreamHeader* out) {
  constexpr const char* kName = "SND_streamreadheader";
  const bool gstr = size >= 8 && std::memcmp(payload, "GSTR", 4) == 0;
  if (!gstr && (size < 4 || payload[0] != 'P' || payload[1] != 'T')) return fail(kName, "not a stream header");
  defaults(out, gstr);
  SndStreamDescription& d = out->description;
  int events = 0;
  int channels = 1;
  SndTagReader reader(payload, size, gstr ? 8 : 4);
  for (;;) {
    SndTag item;
    const char* error = nullptr;
    const SndTagStep step = reader.Next(&item, &error);
    if (step == SndTagStep::kError) return fail(kName, error);
    if (step == SndTagStep::kMarker) {
      if (item.tag == 0xFF) break;
      continue;
    }
    const uint8_t tag = item.tag;
    const uint32_t length = item.length;
    const uint8_t* value = payload + item.at;
    const int32_t v = item.value;
    if (gstr && tag != 0x82 && tag != 0x84 && tag != 0x85 && tag != 0xA0) continue;
    switch (tag) {
      case 0x06: d.kept06 = static_cast<uint8_t>(v); break;
      case 0x0A: d.bendRange = static_cast<uint8_t>(v); break;
      case 0x13: d.sendScale = static_cast<uint8_t>(v); break;
      case 0x14:
        // Events past the fourth are skipped without failing the header.
        if (events < SND_STREAMEVENTS) {
          d.eventData[events] = value;
          d.eventLengths[events++] = length;
        }
        break;
      case 0x80: d.formatRevision = static_cast<uint8_t>(v); break;
      case 0x82: channels = v; break;
      // A two-byte value arrives sign-extended: 0xBB80 comes as -17536, and the cast to 16 bits
      // restores 48000.
      case 0x84: out->format.rate = static_cast<uint16_t>(v); break;
      case 0x85: out->totalFrames = v; break;
      case 0x8C: d.driverWishes = static_cast<uint16_t>(v); break;
      case 0xA0: out->format.formatCode = static_cast<uint8_t>(v); break;
      default: {
        // A tag in neither group gives -1 twice and is skipped, so an unknown tag does not fail
        // the header.
        const int setup = channelOf(tag, 0x98, 0xA4);
        const int direction = channelOf(tag, 0x9C, 0xA6);
        if (setup >= 0) {
          if (length > 0xFFFF) return fail(kName, "a channel's set-up data is too long");
          d.setupData[setup] = value;
          d.setupLengths[setup] = static_cast<uint16_t>(length);
        } else if (direction >= 0) {
          d.directions[direction] = static_cast<int16_t>(v);
        }
      }
    }
  }
  // Checked as an int before it is narrowed to a byte, where 257 would turn into 1.
  if (channels < 1 || channels > SND_MAXCHANNELS) return fail(kName, "the channel count is outside 1..6");
  out->format.channels = static_cast<uint8_t>(channels);
  return true;
}

bool SND_streamreaddata(const uint8_t* payload, uint32_t size, const SndStreamFormat& format, bool bigEndian,
                        uint8_t formatRevision, SndStreamData* out) {
  constexpr const char* kName = "SND_streamreaddata";
  *out = SndStreamData{};
  const int channels = format.channels;
  if (channels < 1 || channels > SND_MAXCHANNELS) return fail(kName, "the stream's channel count is outside 1..6");
  // The frame count and one offset per channel: 12 bytes for stereo.
  const uint32_t table = 4 + 4 * static_cast<uint32_t>(channels);
  if (size < table) return fail(kName, "the offset table lies past the chunk");
  out->frames = word(payload, bigEndian);
  // Counted per channel, in 64 bits so that a huge frame count cannot wrap: 1000 frames of 16-bit
  // PCM need 2000 bytes. Codes without a rule below keep 0, and just their offsets are checked.
  uint64_t least = 0;  // bytes the claimed frames need at the least
  if (format.formatCode == SND_STREAMPCM16) least = uint64_t{out->frames} * 2;
  if (format.formatCode == SND_STREAMPCM8) least = out->frames;
  if (format.formatCode == SND_STREAMADPCM) {
    // Rounds up to whole blocks: one frame past a full block needs another block.
    least = (uint64_t{out->frames} + SND_ADPCMBLOCKSAMPLES - 1) / SND_ADPCMBLOCKSAMPLES * SND_ADPCMBLOCKBYTES;
    if (formatRevision <= 1 && out->frames > 0) least += 4;  // each chunk starts with its history
  }
  for (int c = 0; c < channels; ++c) {
    // Offsets count from the end of the table, so offset 0 in a stereo chunk is byte 12. The
    // 64-bit sum keeps a large offset from wrapping back into the chunk.
    const uint64_t at = uint64_t{table} + word(payload + 4 + 4 * c, bigEndian);
    if (at > size) return fail(kName, "a channel's data lies past the chunk");
    // The test above has made sure that at is not past size, so the unsigned subtraction cannot
    // wrap.
    if (size - at < least) return fail(kName, "the chunk's frames reach past its data");
    out->channelData[c] = payload + at;
    out->channelBytes[c] = static_cast<uint32_t>(size - at);
  }
  return true;
}

uint32_t SND_streambyterate(const SndStreamFormat& format) {
  // k is the bytes per sample times 256, which keeps fractions in whole numbers: mono ADPCM at
  // 22050 gives 22050 * 136 / 256 = 11714 bytes a second.
  uint32_t k;
  switch (format.formatCode) {
    case SND_STREAMPCM16: k = 512; break;
    case SND_STREAMPCM8: k = 256; break;
    case SND_STREAMADPCM: k = 136; break;
    case SND_STREAMSPEECH: k = 51; break;
    case SND_STREAMSPEECHWIDE: k = 102; break;
    case SND_STREAMCODE16:
    case SND_STREAMCODE23: return uint32_t{format.channels} * 8;
    default: return 0;
  }
  return static_cast<uint32_t>(uint64_t{format.rate} * format.channels * k / 256);
}
