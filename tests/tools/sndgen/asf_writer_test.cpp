// sndgen's stream files: the chunks through the stream buffer, the headers
// through the tag-list reader, the data decoded back.
#include "sound/encoders/asf_writer.h"

#include "sndgen/asf_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "sound/codecs/adpcm.h"
#include "sound/encoders/speech_encoder.h"
#include "sound/codecs/speech.h"
#include "sound/streambuffer/stream_buffer.h"

namespace {

// Builds tones and synthetic vowels, has sndgen write them as stream files, and reads those files
// back with the library's stream buffer and decoders. readBack fetches chunk after chunk: a header
// chunk goes through readTags and sets up fresh decoders, and the data chunks after it are decoded
// with them, so a header has to come before its data. The tests compare the result with the source
// samples, exactly for PCM and by signal-to-noise ratio for the coded formats. Two more tests
// produce seeds for the stream fuzz target and check the text form that describes streams.
constexpr uint32_t kEnd = 0x6C454353u;  // "SCEl"

// The peak is fixed at 9000, which the text parser test relies on as the default amplitude. Pass
// the stream's own rate for anything but 22050, or the pitch shifts.
std::vector<int16_t> tone(size_t frames, double hz, int rate = 22050) {
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz * double(i) / rate)));
  return out;
}

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters.
uint32_t word(const uint8_t* p, bool big) {
  return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
             : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A header's tag list read as the format defines it (not the bank's region reader).
struct Header {
  // These values stand when a tag is absent: a header without tag 0xA0 counts as format 10, and
  // one without 0x80 as revision 0, which readBack treats like revision 1.
  int channels = 1, rate = 22050, frames = 0, format = 10, revision = 0;
  int events = 0;
  // One slot for each entry of setupTags in readTags, in the same order; slot 0 holds the bytes of
  // tag 0x98.
  std::vector<std::vector<uint8_t>> setup = std::vector<std::vector<uint8_t>>(6);
};
Header readTags(const uint8_t* at, const uint8_t* end) {
  Header h;
  static const uint8_t setupTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
  while (at < end && *at != 0xFF) {
    const uint8_t tag = *at++;
    // These three tags stand alone, with no length byte or value after them; reading a length here
    // would put the rest of the list out of step.
    if (tag == 0xFC || tag == 0xFD || tag == 0xFE) continue;
    uint32_t length = *at++;
    // A length byte of 0xFF announces a four-byte length, big-endian even in little-endian
    // streams.
    if (length == 0xFF) length = word(at, true), at += 4;
    int32_t value = 0;
    // Values are big-endian and gain no sign from a short length: the two bytes 0x56 0x22 give
    // 22050, and 0xBB 0x80 gives 48000. Longer values contribute their first four bytes here,
    // while setup data is copied whole below.
    for (uint32_t i = 0; i < length && i < 4; ++i) value = value << 8 | at[i];
    switch (tag) {
      case 0x82: h.channels = value; break;
      case 0x84: h.rate = value; break;
      case 0x85: h.frames = value; break;
      case 0xA0: h.format = value; break;
      case 0x80: h.revision = value; break;
      case 0x14: ++h.events; break;
      default:
        for (int c = 0; c < 6; ++c)
          if (tag == setupTags[c]) h.setup[static_cast<size_t>(c)].assign(at, at + length);
    }
    // Advancing by the stored length, not by the bytes used above, also steps over tags the switch
    // does not know.
    at += length;
  }
  return h;
}

// headers and streams grow together, one entry per header chunk, so the same index names the same
// stream in both.
struct Decoded {
  std::vector<Header> headers;
  std::vector<std::vector<std::vector<float>>> streams;  // per stream, per channel
};

// Reads a stream file through a stream buffer and decodes its data chunks.
Decoded readBack(const std::vector<uint8_t>& file) {
  Decoded out;
  std::vector<uint8_t> memory(STRM_size(4, 1, 1) + 65536 + 64);
  // Rounds the start up to a multiple of 64: an address that is 16 past one moves on by 48, an
  // aligned one stays. The 64 extra bytes in memory cover the largest move, 63.
  uint8_t* at = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) % 64;
  StrmReader* reader = STRM_create(4, 1, 1, at, STRM_size(4, 1, 1) + 65536);
  size_t offset = 0;
  for (int stream = 0; offset < file.size(); ++stream) {
    // Offers everything from this stream's header to the end of the file, with kEnd as the chunk
    // that closes the stream. Streams that follow are added by later rounds of the outer loop.
    const uint32_t id = STRM_addmemory(reader, file.data() + offset, 0, kEnd, static_cast<uint32_t>(file.size() - offset));
    EXPECT_NE(id, 0u);
    std::vector<SndAdpcmDecoder> decoders;
    std::vector<SndLpcDecoder> speech;
    bool big = false, opened = false;
    int format = 0, revision = 0;
    // The buffer may have no chunk ready yet, so a null result just means asking again; the limit
    // turns a stream that never delivers its end chunk into a test failure instead of a hang.
    for (int guard = 0; guard < 100000; ++guard) {
      uint8_t* chunk = STRM_nextchunk(reader);
      if (!chunk) continue;
      // The chunk size is little-endian in both kinds of stream and counts the 8 bytes of tag and
      // size, so chunk + size is the end of the chunk.
      const uint32_t size = word(chunk + 4, false);
      const std::string tag(reinterpret_cast<char*>(chunk), 4);
      if (tag == "SCHl") {
        big = std::memcmp(chunk + 8, "GSTR", 4) == 0;
        // The tags start 16 bytes into a "GSTR" header chunk and 12 bytes into the other kind.
        const Header header = readTags(chunk + 8 + (big ? 8 : 4), chunk + size);
        out.headers.push_back(header);
        format = header.format;
        revision = header.revision;
        decoders.resize(static_cast<size_t>(header.channels));
        // Decoders are reset per header and not per data chunk, because the ADPCM history of
        // revision 2 has to carry over from one chunk to the next.
        for (auto& d : decoders) SND_adpcminit(&d, 0);
        speech.resize(static_cast<size_t>(header.channels));
        for (auto& d : speech) {
          SND_lpcinit(&d);
          // Mode 1 is for "GSTR" streams of whatever revision and for revisions above 1; other
          // speech streams get mode 0.
          SND_lpcsetmode(&d, big || revision > 1 ? 1 : 0);
        }
        opened = false;
        out.streams.emplace_back(static_cast<size_t>(header.channels));
      } else if (tag == "SCDl") {
        // Unlike the chunk size, the frame count and the channel offsets follow the stream's byte
        // order.
        const uint32_t frames = word(chunk + 8, big);
        const size_t channels = decoders.size();
        const uint8_t* table = chunk + 12;
        // Channel offsets count from the end of the offset table. With two channels the table
        // fills bytes 12 to 19, so an offset of 0 means byte 20 of the chunk.
        const uint8_t* dataAt = table + 4 * channels;
        for (size_t c = 0; c < channels; ++c) {
          const uint8_t* data = dataAt + word(table + 4 * c, big);
          auto& samples = out.streams.back()[c];
          if (format == 4 || format == 22) {
            // One spare byte, then the coded data; the first chunk opens the coded stream.
            SND_lpcsetstate(&speech[c], SndLpcState{0, 0, opened ? 0 : 1});
            EXPECT_EQ(SND_lpcstart(&speech[c], data + 1, static_cast<uint32_t>(chunk + size - data - 1), static_cast<int32_t>(frames)), 0);
            std::vector<float> part(frames);
            EXPECT_EQ(SND_lpcread(&speech[c], part.data(), static_cast<int>(frames)), static_cast<int>(frames));
            samples.insert(samples.end(), part.begin(), part.end());
          } else if (format == 10) {
            // Up to revision 1 each channel's data opens with its two history samples,
            // little-endian, ahead of the coded bytes. Later revisions have no such four bytes and
            // go on from the decoder's own history.
            if (revision <= 1) {
              SND_adpcmsethistory(&decoders[c], static_cast<int16_t>(data[0] | data[1] << 8),
                                  static_cast<int16_t>(data[2] | data[3] << 8));
              data += 4;
            }
            EXPECT_EQ(SND_adpcmstart(&decoders[c], data, static_cast<uint32_t>(chunk + size - data), static_cast<int32_t>(frames)), 0);
            std::vector<float> part(frames);
            EXPECT_EQ(SND_adpcmread(&decoders[c], part.data(), static_cast<int>(frames)), static_cast<int>(frames));
            samples.insert(samples.end(), part.begin(), part.end());
          } else {
            for (uint32_t f = 0; f < frames; ++f) {
              const uint8_t* p = data + 2 * f;
              // 8-bit samples are signed and scaled to the 16-bit range, so a byte of -3 becomes
              // -768.
              samples.push_back(format == 9 ? static_cast<int8_t>(data[f]) * 256.0f
                                            : static_cast<int16_t>(big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]));
            }
          }
        }
        opened = true;
      }
      // Tested on the copied tag, so that the end chunk too is released before the loop is left;
      // the chunk's memory is not read after the release.
      const bool end = tag == "SCEl";
      STRM_release(reader, chunk);
      if (end) break;
    }
    // Walks the file's own chunk sizes, independently of the stream buffer, to find where the next
    // stream's header begins.
    while (offset < file.size()) {  // past this stream's end chunk
      const std::string tag(reinterpret_cast<const char*>(&file[offset]), 4);
      offset += word(&file[offset + 4], false);
      if (tag == "SCEl") break;
    }
  }
  return out;
}

// Decibels of signal power over error power: 30 means the error has a thousandth of the signal's
// power. got must be at least as long as want, which the caller asserts first; an exact match
// gives infinity.
double snr(const std::vector<int16_t>& want, const std::vector<float>& got) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    signal += double(want[i]) * want[i];
    noise += (got[i] - double(want[i])) * (got[i] - double(want[i]));
  }
  return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

TEST(SndgenAsf, StreamsOfEveryKindReadBack) {
  std::vector<sndgen::StreamSource> streams(7);
  streams[0].channels = {tone(5000, 440)};  // ADPCM, revision 2
  streams[0].events = {{'c', 'u', 'e'}};
  streams[0].setup = {{1, 2, 3}};
  streams[1].channels = {tone(3000, 300), tone(3000, 500)};  // ADPCM stereo, revision 1
  streams[1].revision = 1;
  streams[2].format = 8;  // 16-bit PCM
  streams[2].channels = {tone(1000, 200)};
  // 1000 is not a multiple of 333, so equal chunks cannot hold the stream and a short one is
  // needed.
  streams[2].framesPerChunk = 333;
  streams[3].format = 9;  // 8-bit PCM
  streams[3].channels = {tone(700, 100)};
  streams[4].gstr = true;  // big-endian 16-bit
  streams[4].format = 8;
  streams[4].rate = 48000;
  streams[4].channels = {tone(900, 1000, 48000)};
  streams[5].format = 22;  // speech in frames with markers
  streams[5].channels = {sndgen::SyntheticVowel(3000, 140, 22050, 9000), sndgen::SyntheticVowel(3000, 100, 22050, 7000)};
  // Chunk lengths for speech here are multiples of 432; the parser test below expects 400 to be
  // refused.
  streams[5].framesPerChunk = 864;
  streams[6].format = 4;  // speech every second sample, one bit stream
  streams[6].revision = 1;
  streams[6].channels = {sndgen::SyntheticVowel(2000, 120, 22050, 9000)};
  streams[6].framesPerChunk = 432;
  const Decoded back = readBack(sndgen::WriteAsf(streams));
  // Has to stop the test on a mismatch, since the loop indexes the headers and decoded streams by
  // source stream.
  ASSERT_EQ(back.headers.size(), streams.size());
  for (size_t s = 0; s < streams.size(); ++s) {
    SCOPED_TRACE(s);
    const Header& h = back.headers[s];
    EXPECT_EQ(h.format, streams[s].format);
    EXPECT_EQ(h.channels, static_cast<int>(streams[s].channels.size()));
    EXPECT_EQ(h.rate, streams[s].rate);
    EXPECT_EQ(h.frames, static_cast<int>(streams[s].channels[0].size()));
    for (size_t c = 0; c < streams[s].channels.size(); ++c) {
      const auto& want = streams[s].channels[c];
      const auto& got = back.streams[s][c];
      ASSERT_EQ(got.size(), want.size()) << c;
      if (streams[s].format == 10) {
        EXPECT_GE(snr(want, got), 30.0) << c;
      } else if (streams[s].format == 4 || streams[s].format == 22) {
        // The bounds are loose because speech coding is lossy: 10 dB allows error power of a tenth
        // of the signal's, 15 dB about a thirty-second.
        EXPECT_GE(snr(want, got), streams[s].format == 4 ? 10.0 : 15.0) << c;
      } else {
        // PCM must match exactly. For 8 bits the source loses its low byte first: 1000 becomes 3 *
        // 256 = 768, and -1 becomes -256.
        for (size_t i = 0; i < want.size(); ++i)
          ASSERT_EQ(got[i], streams[s].format == 9 ? float((want[i] >> 8) * 256) : float(want[i])) << i;
      }
    }
  }
  EXPECT_EQ(back.headers[0].events, 1);
  EXPECT_EQ(back.headers[0].setup[0], (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(back.headers[1].revision, 1);
}

// The stream fuzz target's seeds: a control byte, then a file of an ADPCM
// mono and a stereo stream, and one of a "GSTR" stream.
TEST(SndgenAsf, StreamFuzzSeedsComeFromTheWriter) {
  std::vector<sndgen::StreamSource> two(2);
  two[0].channels = {tone(1200, 440)};
  // Both chunk lengths in this file are multiples of 28 (280 and 308), and neither divides its
  // stream's length evenly: 1200 leaves 80 and 900 leaves 284.
  two[0].framesPerChunk = 280;
  two[1].channels = {tone(900, 300), tone(900, 600)};
  two[1].revision = 1;
  two[1].framesPerChunk = 308;
  std::vector<uint8_t> seed{0x15};
  const std::vector<uint8_t> file = sndgen::WriteAsf(two);
  seed.insert(seed.end(), file.begin(), file.end());
  ExpectFuzzSeed("stream", "sndgen-mono-then-stereo.asf", seed);
  std::vector<sndgen::StreamSource> gstr(1);
  gstr[0].gstr = true;
  gstr[0].format = 8;
  gstr[0].channels = {tone(600, 1000, 48000)};
  gstr[0].framesPerChunk = 200;
  std::vector<uint8_t> second{0x02};
  const std::vector<uint8_t> gstrFile = sndgen::WriteAsf(gstr);
  second.insert(second.end(), gstrFile.begin(), gstrFile.end());
  ExpectFuzzSeed("stream", "sndgen-gstr.asf", second);
}

TEST(SndgenAsf, TheStreamTextNamesEachStreamsTones) {
  std::vector<sndgen::StreamSource> streams;
  std::string error;
  ASSERT_TRUE(sndgen::ParseAsf("stream frames 56 tone 100 tone 200 amplitude 5\n"
                               "stream format 8 rate 48000 gstr chunk 100 frames 10 tone 50",
                               &streams, &error))
      << error;
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].format, 10);
  EXPECT_EQ(streams[0].channels.size(), 2u);
  EXPECT_EQ(streams[0].channels[0], tone(56, 100)) << "amplitude 9000 unless given";
  // An amplitude belongs to the tone before it. At the default 9000 this sample would be about
  // 8177, so the bound shows that the 5 took effect.
  EXPECT_LE(std::abs(streams[0].channels[1][20]), 5);
  EXPECT_TRUE(streams[1].gstr);
  EXPECT_EQ(streams[1].rate, 48000);
  EXPECT_EQ(streams[1].framesPerChunk, 100);
  // Parses into the list that already holds two streams; the checks on streams[0] hold only if the
  // earlier content is replaced.
  ASSERT_TRUE(sndgen::ParseAsf("stream format 22 chunk 864 frames 900 vowel 120 formants 500 1500 2500 amplitude 8000 vowel 90",
                               &streams, &error))
      << error;
  EXPECT_EQ(streams[0].channels[0], sndgen::SyntheticVowel(900, 120, 22050, 8000, {500, 1500, 2500}));
  // Neither the formants nor the amplitude of the first vowel carry over to the second.
  EXPECT_EQ(streams[0].channels[1], sndgen::SyntheticVowel(900, 90, 22050, 9000));
  // Among the refused texts are seven tones, which would make seven channels, a frame count
  // without a tone, a tone without a frame count, and chunk lengths that do not suit the format.
  for (const char* bad : {"", "stream tone 100", "stream format 4 frames 10 vowel 100 chunk 400",
                          "stream frames 10 vowel 0", "stream format 5 frames 10 tone 1", "stream frames 10", "stream frames 10 tone 1 chunk 30",
                          "stream frames 10 tone 1 tone 1 tone 1 tone 1 tone 1 tone 1 tone 1", "tone 5",
                          "stream frames 10 tone 1 format 11"})
    EXPECT_FALSE(sndgen::ParseAsf(bad, &streams, &error)) << bad;
}

}  // namespace
