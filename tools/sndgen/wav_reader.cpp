// Layout read here (little-endian):
//   "RIFF" size "WAVE", then chunks {4-byte id, 32-bit size, data, a pad byte
//   when the size is odd}. "fmt ": format tag (1 PCM, 0xFFFE extensible),
//   channels, rate, byte rate, block align, bits; the extensible record adds
//   a 16-bit extra size, valid bits, channel mask and a 16-byte sub-format
//   whose first two bytes are the format tag. "data": the interleaved frames.
// Every other chunk is passed over. Chunk sizes are bounded by the file.
#include "sndgen/wav_reader.h"

#include "platform/runtime/byte_cursor.h"

namespace sndgen {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMostChannels = 6;
constexpr uint32_t kLowestRate = 1000;
constexpr uint32_t kHighestRate = 65535;
// Applied by ReadWav, which copies the samples; ReadWavLayout accepts longer files.
constexpr uint32_t kMostFrames = 1u << 24;

// Replaces whatever message was there, unlike Tokens::Fail, and needs a non-null error.
bool fail(std::string* error, const std::string& what, size_t at) {
  *error = "WAV file: " + what + " (at byte " + std::to_string(at) + ")";
  return false;
}

// A null id counts as no match.
bool idIs(const uint8_t* id, const char* text) {
  return id && id[0] == text[0] && id[1] == text[1] && id[2] == text[2] && id[3] == text[3];
}

struct Format {
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

// Takes the cursor by value, limited to the chunk, so the caller's position does not move. The
// offset passed in is used only in messages.
bool readFormat(ByteCursor chunk, size_t at, Format* format, std::string* error) {
  uint16_t tag = chunk.le16();
  format->channels = chunk.le16();
  format->rate = chunk.le32();
  // The byte rate is read past and not compared with the other fields.
  chunk.le32();
  format->blockAlign = chunk.le16();
  format->bits = chunk.le16();
  if (!chunk.ok()) return fail(error, "the format record is shorter than 16 bytes", at);
  if (tag == kFormatExtensible) {
    // The extra part must hold at least 22 bytes: 2 of valid bits, 4 of channel mask and 16 of
    // sub-format. The sub-format's tag then replaces the extensible one and passes the same PCM
    // test.
    const uint16_t extra = chunk.le16();
    chunk.skip(6);
    const uint8_t* subFormat = chunk.take(16);
    if (!chunk.ok() || extra < 22) return fail(error, "the extensible format record is short", at);
    tag = static_cast<uint16_t>(subFormat[0] | subFormat[1] << 8);
  }
  if (tag != kFormatPcm) return fail(error, "format tag " + std::to_string(tag) + " is not PCM", at);
  if (format->bits != 8 && format->bits != 16)
    return fail(error, std::to_string(format->bits) + "-bit samples (8 or 16 are read)", at);
  if (format->channels < 1 || format->channels > kMostChannels)
    return fail(error, std::to_string(format->channels) + " channels (1 to 6 are read)", at);
  if (format->rate < kLowestRate || format->rate > kHighestRate)
    return fail(error, "sample rate " + std::to_string(format->rate) + " outside 1000..65535", at);
  // Stereo at 16 bits must give 2 * 16 / 8 = 4. With the channel and bit checks above, this also
  // keeps the block align from being zero when the data size is divided by it.
  if (format->blockAlign != format->channels * format->bits / 8)
    return fail(error, "block align " + std::to_string(format->blockAlign) + " does not match the channels", at);
  return true;
}

}  // namespace

// Walks the chunks up to the first data chunk and stops there. The layout points into the caller's
// bytes, so they must outlive it.
bool ReadWavLayout(const uint8_t* bytes, size_t size, WavLayout* out, std::string* error) {
  ByteCursor file(bytes, size);
  const uint8_t* riff = file.take(4);
  // The RIFF size is ignored; the real length of the buffer sets the limit.
  file.le32();
  const uint8_t* wave = file.take(4);
  if (!file.ok() || !idIs(riff, "RIFF") || !idIs(wave, "WAVE")) return fail(error, "no RIFF WAVE header", 0);
  Format format;
  bool haveFormat = false;
  // Fewer than 8 bytes cannot hold a chunk header, so a short tail ends the walk without an error
  // of its own.
  while (file.remaining() >= 8) {
    const size_t at = file.position();
    const uint8_t* id = file.take(4);
    const uint32_t chunkSize = file.le32();
    if (chunkSize > file.remaining())
      return fail(error, "a chunk of " + std::to_string(chunkSize) + " bytes runs past the file", at);
    const uint8_t* data = file.take(chunkSize);
    ByteCursor chunk(data, chunkSize);
    // An odd last chunk is accepted without its pad byte.
    if (chunkSize % 2 && file.remaining() > 0) file.skip(1);
    if (idIs(id, "fmt ")) {
      if (!readFormat(chunk, at, &format, error)) return false;
      haveFormat = true;
    } else if (idIs(id, "data")) {
      // The frame count needs the block align, so the format has to be known first.
      if (!haveFormat) return fail(error, "the data chunk comes before the format", at);
      out->channels = format.channels;
      out->rate = static_cast<int>(format.rate);
      out->bits = format.bits;
      out->data = data;
      // A partial last frame is dropped: 10 bytes at a block align of 4 give 2 frames.
      out->frames = chunkSize / format.blockAlign;
      if (out->frames == 0) return fail(error, "no frames", at);
      return true;
    }
  }
  return fail(error, haveFormat ? "no data chunk" : "no format chunk", file.position());
}

// Does no range check: frame must be below layout.frames and channel below layout.channels. In
// 16-bit stereo, frame 3 of channel 1 lies at byte (3 * 2 + 1) * 2 = 14. For 8-bit data, 0 becomes
// -32768, 128 becomes 0 and 255 becomes 32512.
int16_t WavSample(const WavLayout& layout, uint32_t frame, int channel) {
  const uint8_t* at = layout.data + (static_cast<size_t>(frame) * layout.channels + channel) * (layout.bits / 8);
  // 8-bit WAV samples are unsigned around 128; the library's 8-bit samples are signed.
  return layout.bits == 8 ? static_cast<int16_t>((at[0] - 128) * 256) : static_cast<int16_t>(at[0] | at[1] << 8);
}

bool ReadWav(const std::vector<uint8_t>& bytes, SampleSource* out, std::string* error) {
  WavLayout layout;
  if (!ReadWavLayout(bytes.data(), bytes.size(), &layout, error)) return false;
  // Checked before the sample vectors are allocated and before the output is touched, so a failed
  // read leaves it as it was.
  if (layout.frames > kMostFrames)
    return fail(error, std::to_string(layout.frames) + " frames (1 to 2^24 are read)",
                static_cast<size_t>(layout.data - bytes.data()));
  out->format = layout.bits == 8 ? 9 : 8;
  out->rate = layout.rate;
  // The interleaved frames are split into one vector per channel.
  out->channels.assign(layout.channels, std::vector<int16_t>(layout.frames));
  for (uint32_t f = 0; f < layout.frames; ++f)
    for (int c = 0; c < layout.channels; ++c) out->channels[static_cast<size_t>(c)][f] = WavSample(layout, f, c);
  return true;
}

}  // namespace sndgen
