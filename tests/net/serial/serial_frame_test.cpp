/*
 * Checks the byte layout that WriteSerialFrame produces and how SerialFrameReader gets frames back
 * out of a byte stream. The helper frame builds good frames, which the tests compare, damage or
 * join into longer streams. A stream enters a reader through Append, and Next is then called until
 * it answers false. The sequences collected on the way, compared in order, show which frames
 * passed and which were skipped.
 */
#include "net/serial/serial_frame.h"

#include <gtest/gtest.h>

#include "fuzz_seed.h"

#include <random>
#include <string>
#include <vector>

namespace sootwire {
namespace {

// The buffer is exactly the payload plus kSerialFrameOverhead, so the EXPECT also pins that
// overhead: one payload byte gives 17 bytes.
std::vector<uint8_t> frame(uint32_t sequence, uint32_t acknowledgement, const std::string& payload) {
  std::vector<uint8_t> bytes(payload.size() + kSerialFrameOverhead);
  int written = WriteSerialFrame(bytes.data(), static_cast<int>(bytes.size()), sequence, acknowledgement,
                                 reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()));
  EXPECT_EQ(written, static_cast<int>(bytes.size()));
  return bytes;
}

std::vector<uint32_t> sequencesOf(SerialFrameReader* reader, const std::vector<uint8_t>& bytes) {
  // Append answers how many bytes it took; this helper needs the whole stream taken in one call.
  EXPECT_EQ(reader->Append(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
  std::vector<uint32_t> found;
  SerialFrame got;
  while (reader->Next(&got)) found.push_back(got.sequence);
  return found;
}

TEST(SerialFrame, LayoutOfOneRecord) {
  // "G" "S", length 1 and its complement, sequence 101 and acknowledgement
  // 100 little-endian, the payload, the checksum r = r * 13 + byte over
  // bytes 4..12 (0xF1EA, low byte first), carriage return and line feed.
  const std::vector<uint8_t> expected = {'G', 'S', 1, 0xFE, 101, 0, 0, 0, 100, 0, 0, 0, 'A', 0xEA, 0xF1, '\r', '\n'};
  EXPECT_EQ(frame(101, 100, "A"), expected);
}

TEST(SerialFrame, RefusesWhatDoesNotFit) {
  uint8_t out[64];
  const uint8_t payload[40] = {};
  // 40 payload bytes need 40 + 16 = 56 bytes, so 55 is one short.
  EXPECT_EQ(WriteSerialFrame(out, 55, 101, 100, payload, 40), -1);
  EXPECT_EQ(WriteSerialFrame(out, 56, 101, 100, payload, 40), 56);
  std::vector<uint8_t> big(300);
  // The buffer would hold 256 + 16 = 272 bytes; the refusal comes from the length, whose single
  // byte ends at 255.
  EXPECT_EQ(WriteSerialFrame(big.data(), 300, 101, 100, big.data(), 256), -1);
}

TEST(SerialFrame, ReaderSkipsWhatCannotBeAFrame) {
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  std::vector<uint8_t> badComplement = frame(201, 0, "xyz");
  badComplement[3] ^= 0x01;
  std::vector<uint8_t> badChecksum = frame(202, 0, "xyz");
  // The payload starts at offset 12, so this flips a bit of the 'y' and leaves the header intact.
  badChecksum[13] ^= 0x40;
  std::vector<uint8_t> noLineEnd = frame(203, 0, "xyz");
  noLineEnd[noLineEnd.size() - 1] = '?';
  std::vector<uint8_t> longerThanSlot = frame(204, 0, std::string(255, 'L'));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sequences;
  };
  // In the noise case G S claims length 9, but the complement's place holds the 'G' of the good
  // frame, which must not be swallowed. In the last case 0xD7 is the right complement of 40, so 40
  // + 16 = 56 bytes are claimed while only 4 + 17 = 21 came.
  const Case cases[] = {
      {"noise before a frame", join({{'x', 'G', 'G', 'S', 9}, frame(101, 0, "ok")}), {101}},
      {"length and complement disagree", join({badComplement, frame(102, 0, "ok")}), {102}},
      {"checksum error", join({frame(101, 0, "a"), badChecksum, frame(103, 0, "c")}), {101, 103}},
      {"missing line end", join({noLineEnd, frame(104, 0, "d")}), {104}},
      {"payload longer than a slot of 254", join({longerThanSlot, frame(105, 0, "e")}), {105}},
      {"a false start waits for the bytes it claims", join({{'G', 'S', 40, 0xD7}, frame(106, 0, "f")}), {}},
  };
  for (const Case& test : cases) {
    SerialFrameReader reader(254);
    EXPECT_EQ(sequencesOf(&reader, test.bytes), test.sequences) << test.name;
  }
}

TEST(SerialFrame, ReaderRecoversFramesHiddenBehindAFalseStart) {
  // A false start whose claimed length covers the next frames waits for its
  // bytes, then fails its check and lets the frames inside it through.
  SerialFrameReader reader(254);
  // Four frames of 26 bytes bring the stream to 108, past the 56 claimed.
  std::vector<uint8_t> bytes = {'G', 'S', 40, 0xD7};
  for (uint32_t sequence = 101; sequence < 105; ++sequence) {
    std::vector<uint8_t> next = frame(sequence, 0, "0123456789");
    bytes.insert(bytes.end(), next.begin(), next.end());
  }
  EXPECT_EQ(sequencesOf(&reader, bytes), (std::vector<uint32_t>{101, 102, 103, 104}));
}

TEST(SerialFrame, PiecesOfAnySizeGiveTheSameFrames) {
  std::mt19937 random(7);
  std::vector<uint8_t> stream;
  std::vector<uint32_t> sent;
  for (uint32_t sequence = 101; sequence < 181; ++sequence) {
    std::string payload(random() % 200, static_cast<char>('a' + sequence % 26));
    std::vector<uint8_t> next = frame(sequence, sequence - 1, payload);
    // One flipped bit must cost this frame and no other, so only its sequence is left out of the
    // expected list.
    if (random() % 4 == 0) next[random() % next.size()] ^= 0x20;  // damaged
    else sent.push_back(sequence);
    stream.insert(stream.end(), next.begin(), next.end());
  }
  SerialFrameReader reader(254);
  std::vector<uint32_t> got;
  for (size_t at = 0; at < stream.size();) {
    size_t piece = std::min<size_t>(1 + random() % 300, stream.size() - at);
    // Append may take less than the piece, so the position moves by its answer; draining with Next
    // makes room for the rest.
    at += static_cast<size_t>(reader.Append(stream.data() + at, static_cast<int>(piece)));
    SerialFrame frame;
    while (reader.Next(&frame)) got.push_back(frame.sequence);
  }
  // Every undamaged frame arrives, in order.
  EXPECT_EQ(got, sent);
}

TEST(SerialFrame, FuzzSeedIsWhatTheModuleWrites) {
  // A piece-size byte, then a connection request, two records, an
  // acknowledgement, a resend request and a disconnect.
  std::vector<uint8_t> seed = {13};
  // The acknowledgement is a frame without payload that carries the next unused sequence, 103.
  for (const std::vector<uint8_t>& next :
       {frame(1, 0x5EED, ""), frame(101, 100, "first record"), frame(102, 100, std::string(254, 'x')),
        frame(103, 101, ""), frame(4, 102, ""), frame(3, 0x5EED, "")})
    seed.insert(seed.end(), next.begin(), next.end());
  ExpectFuzzSeed("serial_frames", "handshake_records_resend_disconnect", seed);
}

}  // namespace
}  // namespace sootwire
