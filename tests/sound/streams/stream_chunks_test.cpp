// Header and data chunks of stream files: tag lists, "PT" and "GSTR" headers,
// data chunks and their faults, byte rates.
#include "sound/streams/stream_chunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/encoders/asf_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The four bytes in front put the first tag at payload offset 4, which the pointer checks in later
// tests count on.
Bytes pt(const Bytes& tags) {
  Bytes out{'P', 'T', 0, 0};
  out.insert(out.end(), tags.begin(), tags.end());
  return out;
}

// Pointers in the returned header lead into payload, so a test that follows them must keep the
// payload in a variable of its own.
SndStreamHeader readHeader(const Bytes& payload, bool* ok) {
  SndStreamHeader header;
  *ok = SND_streamreadheader(payload.data(), static_cast<uint32_t>(payload.size()), &header);
  return header;
}

TEST(StreamChunks, PtDefaults) {
  bool ok;
  // 0xFF ends the tag list, so this header sets nothing and every value below is a default.
  const SndStreamHeader h = readHeader(pt({0xFF}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(h.format, (SndStreamFormat{22050, 1, 10}));
  EXPECT_EQ(h.description.velocityVolume, 127);
  EXPECT_EQ(h.description.kept64, 64);
  EXPECT_EQ(h.description.driverWishes, 0);
  EXPECT_EQ(h.description.formatRevision, 0);
  EXPECT_FALSE(h.bigEndian);
}

TEST(StreamChunks, TagListEncoding) {
  bool ok;
  // Padding, the standalone tags, a 2-channel count, a 3-byte rate, frames
  // under a long length, a sign-extended direction, revision and wishes.
  const SndStreamHeader h = readHeader(pt({0xFC, 0xFD, 0xFE, 0x82, 1, 2,   0x84, 3, 0x00, 0xAC, 0x44, 0xFC,
                                           0x85, 0xFF, 0, 0, 0, 2, 0x01, 0x00, 0x9D, 1,    0xF0, 0x80, 1,
                                           3,    0x8C, 2, 0x00, 0x04, 0x0A, 1, 12, 0x13, 1, 90, 0xA0, 1, 8, 0xFF,
                                           0x82, 1, 5}),
                                       &ok);
  ASSERT_TRUE(ok);
  // The rate bytes 00 AC 44 are 44100, highest byte first. The channel count stays 2 because the
  // last 0x82 entry, with 5, comes after the 0xFF that ends the list.
  EXPECT_EQ(h.format, (SndStreamFormat{44100, 2, 8}));
  // A length byte of 0xFF announces a four-byte length, here 2, and the two value bytes 01 00 then
  // make 256.
  EXPECT_EQ(h.totalFrames, 256);
  EXPECT_EQ(h.description.directions[1], -16);
  EXPECT_EQ(h.description.formatRevision, 3);
  EXPECT_EQ(h.description.driverWishes, 4);
  EXPECT_EQ(h.description.bendRange, 12);
  EXPECT_EQ(h.description.sendScale, 90);
}

TEST(StreamChunks, SignExtensionBySize) {
  struct Case {
    Bytes value;
    // The top bit of the first value byte is the sign, whatever the length: FF FE gives -2, and 80
    // 00 00 gives -0x800000.
    int32_t frames;
  } cases[] = {{{0xFF}, -1}, {{0xFF, 0xFE}, -2}, {{0x80, 0, 0}, -0x800000}, {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
               {{0x7F}, 127}, {{0x12, 0x34, 0x56, 0x78}, 0x12345678}};
  for (const Case& c : cases) {
    Bytes tags{0x85, static_cast<uint8_t>(c.value.size())};
    tags.insert(tags.end(), c.value.begin(), c.value.end());
    tags.push_back(0xFF);
    bool ok;
    EXPECT_EQ(readHeader(pt(tags), &ok).totalFrames, c.frames) << c.value.size();
    EXPECT_TRUE(ok);
  }
}

TEST(StreamChunks, SetupAndEventDataPointIntoThePayload) {
  Bytes tags{0x98, 2, 0xAA, 0xBB, 0xA5, 1, 0xCC, 0xA7, 2, 0x01, 0x00};
  // Five blocks, each holding its own number, so the loop at the end can tell that the first four
  // were kept and in which order.
  for (int e = 0; e < 5; ++e) tags.insert(tags.end(), {0x14, 1, static_cast<uint8_t>(e)});
  tags.push_back(0xFF);
  const Bytes payload = pt(tags);
  bool ok;
  const SndStreamHeader h = readHeader(payload, &ok);
  ASSERT_TRUE(ok);
  // Four bytes of prefix, the tag and its length come before the data, hence 6. The second block
  // starts at 10, after the two data bytes and another tag and length.
  EXPECT_EQ(h.description.setupData[0], payload.data() + 6);
  EXPECT_EQ(h.description.setupLengths[0], 2);
  EXPECT_EQ(h.description.setupData[5], payload.data() + 10);
  EXPECT_EQ(h.description.setupLengths[5], 1);
  EXPECT_EQ(h.description.directions[5], 256);
  for (int e = 0; e < SND_STREAMEVENTS; ++e) {  // a fifth block is left out
    ASSERT_NE(h.description.eventData[e], nullptr);
    EXPECT_EQ(*h.description.eventData[e], e);
    EXPECT_EQ(h.description.eventLengths[e], 1u);
  }
}

TEST(StreamChunks, GstrDefaultsAndItsFourTags) {
  // The list starts at offset 8, after the four letters and four more bytes. Tag 0x85 gives 0x1000
  // = 4096 frames, while 0x0A and 0x80 are passed over, so the values checked for them below are
  // defaults.
  const Bytes payload{'G', 'S', 'T', 'R', 1, 2, 3, 4, 0x0A, 1, 7, 0x80, 1, 9, 0x85, 2, 0x10, 0x00, 0xFF};
  bool ok;
  const SndStreamHeader h = readHeader(payload, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(h.format, (SndStreamFormat{48000, 1, 10}));
  EXPECT_EQ(h.totalFrames, 4096);
  EXPECT_EQ(h.description.driverWishes, 4);
  EXPECT_EQ(h.description.formatRevision, 2);  // its own tag 0x80 is not read
  EXPECT_EQ(h.description.bendRange, 0);
  EXPECT_TRUE(h.bigEndian);
}

TEST(StreamChunks, BadHeadersAreRefused) {
  // Each row is refused for one reason. The long length is 0x7FFFFFFF, which would overflow a
  // signed 32-bit position if added to it, so it also tests how the limit is compared.
  const Bytes cases[] = {
      {'X', 'T', 0, 0, 0xFF},                     // neither "PT" nor "GSTR"
      pt({0x82, 1, 2}),                           // no end
      pt({0x82, 1, 7, 0xFF}),                     // seven channels
      pt({0x82, 1, 0, 0xFF}),                     // none
      pt({0x98, 9, 1, 2, 0xFF}),                  // set-up data past the header
      pt({0x14, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF}),  // event data past it by the long length
      pt({0x85}),                                 // a length past it
      {'G', 'S', 'T', 'R', 0xFF},                 // a GSTR header cut before its list
  };
  for (const Bytes& c : cases) {
    bool ok;
    readHeader(c, &ok);
    EXPECT_FALSE(ok) << c.size();
  }
}

Bytes dataPayload(uint32_t frames, const std::vector<uint32_t>& offsets, uint32_t dataBytes, bool bigEndian) {
  Bytes out;
  auto put = [&](uint32_t v) {
    // Writes 20 as 00 00 00 14 in big-endian order and as 14 00 00 00 otherwise, whatever machine
    // runs the test.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
  };
  put(frames);
  for (uint32_t o : offsets) put(o);
  out.resize(out.size() + dataBytes, 0x55);
  return out;
}

TEST(StreamChunks, DataChunkChannelsInBothByteOrders) {
  for (bool bigEndian : {false, true}) {
    const Bytes payload = dataPayload(10, {0, 20}, 40, bigEndian);
    SndStreamData data;
    ASSERT_TRUE(SND_streamreaddata(payload.data(), static_cast<uint32_t>(payload.size()), {22050, 2, 8}, bigEndian, 0,
                                   &data));
    EXPECT_EQ(data.frames, 10u);
    // Offsets count from the end of the offset table: one frame count and two offsets take 12
    // bytes, so offset 20 leads to 32.
    EXPECT_EQ(data.channelData[0], payload.data() + 12);
    EXPECT_EQ(data.channelData[1], payload.data() + 32);
    // A channel's bytes run to the end of the payload, not to the next channel's start, so channel
    // 0 gets all 40.
    EXPECT_EQ(data.channelBytes[0], 40u);
    EXPECT_EQ(data.channelBytes[1], 20u);
  }
}

TEST(StreamChunks, DataChunksReachingPastTheirEndAreRefused) {
  // PCM needs two bytes a frame for code 8 and one for code 9. ADPCM packs 28 frames into 15
  // bytes, so 56 frames take 30 and a 57th needs a whole third block. Revision 1 puts 4 bytes in
  // front, which makes 34.
  struct Case {
    SndStreamFormat format;
    uint8_t revision;
    uint32_t frames;
    std::vector<uint32_t> offsets;
    uint32_t dataBytes;
    bool ok;
  } cases[] = {
      {{22050, 1, 8}, 0, 20, {0}, 40, true},    // 16-bit PCM fills its data
      {{22050, 1, 8}, 0, 21, {0}, 40, false},   // one frame more
      {{22050, 1, 9}, 0, 40, {0}, 40, true},    // 8-bit PCM
      {{22050, 1, 9}, 0, 41, {0}, 40, false},
      {{22050, 1, 10}, 2, 56, {0}, 30, true},   // two ADPCM blocks
      {{22050, 1, 10}, 2, 57, {0}, 30, false},  // a third begun
      {{22050, 1, 10}, 1, 56, {0}, 33, false},  // the history prefix missing a byte
      {{22050, 1, 10}, 1, 56, {0}, 34, true},
      {{22050, 2, 8}, 0, 0, {0, 41}, 40, false},  // an offset past the chunk
      {{22050, 2, 8}, 0, 0, {0, 40}, 40, true},   // one at its very end
      {{22050, 2, 8}, 0, 0, {0}, 0, false},       // the offset table cut short
      {{22050, 1, 8}, 0, 0, {0xFFFFFFF4}, 40, false},
      {{22050, 7, 8}, 0, 0, {0, 0, 0, 0, 0, 0, 0}, 0, false},
  };
  // An offset equal to the data size is accepted with 0 frames because nothing is read there.
  // 0xFFFFFFF4 lies 12 below the 32-bit limit, so a sum with the sizes before it could wrap to a
  // small number and seem to fit.
  for (const Case& c : cases) {
    const Bytes payload = dataPayload(c.frames, c.offsets, c.dataBytes, false);
    SndStreamData data;
    EXPECT_EQ(SND_streamreaddata(payload.data(), static_cast<uint32_t>(payload.size()), c.format, false, c.revision,
                                 &data),
              c.ok)
        << int{c.format.formatCode} << " " << c.frames << " " << c.dataBytes;
  }
}

// Code 8 gives 22050 * 2 channels * 2 bytes = 88200. Code 10 is not the exact block rate: 15 bytes
// for 28 frames would make 23625, but 23428 is expected. Codes 0 and 11 give 0.
TEST(StreamChunks, ByteRatesByFormatCode) {
  struct Case {
    uint8_t code;
    uint32_t rate;  // for 22050 Hz, 2 channels, typed from the table
  } cases[] = {{8, 88200}, {9, 44100}, {10, 23428}, {4, 8785}, {22, 17571}, {16, 16}, {23, 16}, {0, 0}, {11, 0}};
  for (const Case& c : cases) EXPECT_EQ(SND_streambyterate({22050, 2, c.code}), c.rate) << int{c.code};
}

// Walks an image sndgen writes: every header and data chunk reads back.
TEST(StreamChunks, SndgenImagesReadBack) {
  for (bool gstr : {false, true}) {
    sndgen::StreamSource source;
    source.gstr = gstr;
    source.rate = 32000;
    source.revision = 1;
    // With 150 frames a channel the data splits into 56, 56 and 38, so the last chunk is a short
    // one.
    source.framesPerChunk = 56;
    source.channels = {std::vector<int16_t>(150, 100), std::vector<int16_t>(150, -100)};
    const Bytes image = sndgen::WriteAsf({source});
    // Kept outside the loop because a data chunk can be read only with the format, byte order and
    // revision of the header before it.
    SndStreamHeader header{};
    uint32_t frames = 0;
    int headers = 0;
    for (size_t at = 0; at + 8 <= image.size();) {
      uint32_t tag, size;
      std::memcpy(&tag, &image[at], 4);
      std::memcpy(&size, &image[at + 4], 4);
      // Only the low 24 bits count as the size. The chunk's tag and size are read in the same
      // order for both kinds of stream; only the payload follows bigEndian.
      size &= 0xFFFFFF;
      // A smaller size would make size - 8 wrap around below, and a zero would keep the walk on
      // the same chunk for ever.
      ASSERT_GE(size, 8u);
      const uint8_t* payload = &image[at + 8];
      if (tag == SND_STREAMHEADERTAG) {
        ASSERT_TRUE(SND_streamreadheader(payload, size - 8, &header));
        ++headers;
      } else if (tag == SND_STREAMDATATAG) {
        SndStreamData data;
        ASSERT_TRUE(SND_streamreaddata(payload, size - 8, header.format, header.bigEndian,
                                       header.description.formatRevision, &data));
        frames += data.frames;
      }
      at += size;
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(header.format, (SndStreamFormat{32000, 2, 10}));
    EXPECT_EQ(header.bigEndian, gstr);
    EXPECT_EQ(header.totalFrames, 150);
    // Adds up over all data chunks and must match the total the header announced.
    EXPECT_EQ(frames, 150u);
  }
}

}  // namespace
