/*
 * Serialises streams one after another, each as a header chunk, data chunks and an end chunk. The
 * header is a tag list; each data chunk holds a frame count, one offset per channel and the
 * channels' coded data. Coder state lives per channel for a whole stream, so chunks must be coded
 * in order. The "GSTR" flag changes the signature, the byte order inside data chunks and the rules
 * for format 10 and speech, while chunk sizes stay little-endian.
 */
#include "sound/encoders/asf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "sound/encoders/adpcm_encoder.h"
#include "sound/encoders/tag_list.h"
#include "sound/encoders/speech_encoder.h"

namespace sndgen {

namespace {

// Tags for the setup data of channels 0 to 5, by index; the numbers are not consecutive
// throughout.
constexpr uint8_t kSetupTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};

// Overwrites four bytes that must already exist in out.
void putLittle32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

void append32(std::vector<uint8_t>& out, uint32_t value, bool big) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (big ? 24 - 8 * i : 8 * i)));
}

void chunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& payload) {
  out.insert(out.end(), tag, tag + 4);
  out.resize(out.size() + 4);
  // The size counts the tag and itself: a 12-byte payload is stored as 20.
  putLittle32(out, out.size() - 4, static_cast<uint32_t>(payload.size() + 8));
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> header(const StreamSource& s, uint32_t frames) {
  std::vector<uint8_t> out;
  if (s.gstr) {
    out = {'G', 'S', 'T', 'R', 0, 0, 0, 0};
  } else {
    out = {'P', 'T', 0, 0};
    AppendIntTag(out, 0x80, s.revision);
  }
  AppendIntTag(out, 0x82, static_cast<int32_t>(s.channels.size()));
  AppendIntTag(out, 0x84, s.rate);
  AppendIntTag(out, 0x85, static_cast<int32_t>(frames));
  AppendIntTag(out, 0xA0, s.format);
  if (!s.gstr) {
    for (const auto& event : s.events) AppendDataTag(out, 0x14, event);
    // An empty entry is skipped without shifting the others, so each channel keeps its own tag;
    // entries past the sixth are not written.
    for (size_t c = 0; c < s.setup.size() && c < 6; ++c)
      if (!s.setup[c].empty()) AppendDataTag(out, kSetupTags[c], s.setup[c]);
  }
  out.push_back(0xFF);
  return out;
}

bool isSpeech(int format) { return format == 4 || format == 22; }

// One channel's coded frames [from, from + count).
std::vector<uint8_t> code(const StreamSource& s, size_t channel, size_t from, size_t count, AdpcmHistory* history,
                          SpeechEncoder* speech) {
  // Every channel must hold at least from + count samples, though the frame count is taken from
  // channel 0 alone.
  const std::vector<int16_t>& samples = s.channels[channel];
  std::vector<int16_t> part(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(from + count));
  std::vector<uint8_t> out;
  if (isSpeech(s.format)) {
    out.push_back(0);
    // The second argument is true just for the stream's first chunk; later chunks go on with the
    // same encoder.
    const std::vector<uint8_t> coded = speech->Encode(part, from == 0);
    out.insert(out.end(), coded.begin(), coded.end());
  } else if (s.format == 10) {
    // A "GSTR" stream is read as revision 2, whatever the source asks.
    if (!s.gstr && s.revision <= 1) {
      // The chunk's history is written in 16 bits: the encoder goes on from
      // what the decoder will read.
      for (float* h : {&history->newest, &history->older}) {
        // Clamped before rounding so that the value fits 16 bits. A history of 12.6 is written as
        // 13, bytes 0D 00, and the encoder also continues from 13. Newest goes first, then older.
        const auto value = static_cast<int16_t>(std::lround(std::clamp(*h, -32768.0f, 32767.0f)));
        *h = value;
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
      }
    }
    const std::vector<uint8_t> coded = EncodeAdpcm(part, history);
    out.insert(out.end(), coded.begin(), coded.end());
  } else {
    for (const int16_t value : part) {
      if (s.format == 9) {
        // Keeps the high byte only: 0x1234 becomes 0x12 and -1 becomes 0xFF.
        out.push_back(static_cast<uint8_t>(value >> 8));
      } else if (s.gstr) {
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        out.push_back(static_cast<uint8_t>(value));
      } else {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
      }
    }
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

}  // namespace

std::vector<uint8_t> WriteAsf(const std::vector<StreamSource>& streams) {
  std::vector<uint8_t> out;
  for (const StreamSource& s : streams) {
    // A stream without channels or samples gets a header and an end chunk but no data chunk.
    const size_t frames = s.channels.empty() ? 0 : s.channels[0].size();
    chunk(out, "SCHl", header(s, static_cast<uint32_t>(frames)));
    // Created once per stream, outside the chunk loop, because each chunk's coding starts from
    // where the previous one ended.
    std::vector<AdpcmHistory> histories(s.channels.size());
    // A "GSTR" stream is read as revision 2: frames with marker bytes.
    SpeechOptions speech;
    speech.mode = s.gstr || s.revision > 1 ? 1 : 0;
    speech.reducedBandwidth = s.format == 4;
    std::vector<std::unique_ptr<SpeechEncoder>> encoders;
    for (size_t c = 0; c < s.channels.size(); ++c) encoders.push_back(std::make_unique<SpeechEncoder>(speech));
    // Zero or a negative framesPerChunk puts the whole stream in one chunk. For format 10, a step
    // that is not a multiple of 28 pads the last block of each chunk with zeros, which then enter
    // the carried history.
    const size_t step = s.framesPerChunk > 0 ? static_cast<size_t>(s.framesPerChunk) : frames;
    for (size_t from = 0; from < frames; from += step) {
      // The last chunk takes what is left: 100 frames in steps of 40 give 40, 40 and 20.
      const size_t count = from + step < frames ? step : frames - from;
      std::vector<std::vector<uint8_t>> data;
      for (size_t c = 0; c < s.channels.size(); ++c) {
        // A revision up to 1 carries each chunk's starting history; the
        // history the encoder ended with is the decoder's, so it carries on.
        data.push_back(code(s, c, from, count, &histories[c], encoders[c].get()));
      }
      std::vector<uint8_t> payload;
      append32(payload, static_cast<uint32_t>(count), s.gstr);
      uint32_t offset = 0;
      for (const auto& d : data) {
        // Offsets count from the end of the offset table. Two channels of 16 bytes get 0 and 16,
        // in a payload of 4 + 8 + 32 = 44 bytes.
        append32(payload, offset, s.gstr);
        offset += static_cast<uint32_t>(d.size());
      }
      for (const auto& d : data) payload.insert(payload.end(), d.begin(), d.end());
      chunk(out, "SCDl", payload);
    }
    chunk(out, "SCEl", {});
  }
  return out;
}

}  // namespace sndgen
