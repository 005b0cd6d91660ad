/*
 * Tests two related packers, PACK and LZPACK, at three levels: hand-written streams that pin the
 * meaning of single bytes, round trips over varied data, and damaged input that must be refused.
 * Packing goes through packWith, which watches for writes past the reported size, and most
 * unpacking uses a destination of exactly the declared size. A stream is a short header with the
 * unpacked size, high byte first, then codes that mix literals with copies of earlier output, and
 * an end code. Random data comes from fixed seeds, so a failure repeats on the next run.
 */
#include "platform/files/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "platform/memory/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The heap has to be up before a test builds its buffers, which come from it too. Errors are
// captured because the malformed-stream tests check that a refusal is also reported.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    captureErrors();
  }
};

// Unpacks into a destination of exactly the declared size, so that any
// write or read past it is caught by the address sanitizer.
uint32_t unpackExact(const Bytes& packed, Bytes* out) {
  // The destination is sized from the header before anything is unpacked. A header that can't be
  // read gives size 0 and so an empty destination.
  out->assign(PACK_unpacksize(packed.data(), packed.size()), 0);
  return PACK_unpack(packed.data(), packed.size(), out->data(), out->size());
}

// Bytes with no pattern hardly ever repeat, so a packer has to store them as literals and its
// output grows a little. This is the case that PACK_bound must cover.
Bytes randomBytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

// Text-like data: words drawn from a small vocabulary, so matches of every
// code size occur.
Bytes wordBytes(size_t n, uint32_t seed) {
  static const char* const words[] = {"skater ", "goalie ", "puck ", "the ", "shoots ", "scores!\n",
                                      "and ",    "a ",      "rebound ", "save ", "period ", "faceoff "};
  std::mt19937 generator(seed);
  std::string text;
  while (text.size() < n) text += words[generator() % 12];
  // The loop stops only after a whole word, so the text can be a few letters too long and is cut
  // to exactly n.
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// A block repeated far back: only the 4-byte code reaches it.
Bytes farRepeat() {
  Bytes bytes = randomBytes(20000, 7);
  // Copied out first, because inserting a range of a vector into that same vector is not allowed:
  // growth would move the elements being read. The repeat begins 20000 bytes after its original.
  Bytes again(bytes.begin(), bytes.begin() + 3000);
  bytes.insert(bytes.end(), again.begin(), again.end());
  return bytes;
}

// Keeps the size the packer returned beside the bytes, so that a counting run can be compared with
// it.
struct Packed {
  Bytes bytes;
  int32_t reported;
};

// Packs into a buffer of the bound with a guard pattern after it, checking
// that nothing lies past the reported size.
enum Packer { FAST, LZ, SMALL };

// Runs one of three packers. Despite its name, LZPACK_writeheader produces the whole packed
// stream, not just a header. The buffer is filled with 0xA5 and runs 64 bytes past the bound, and
// the check starts at the reported size, so stray bytes inside the bound are noticed as well.
Packed packWith(Packer packer, const Bytes& source) {
  Bytes buffer(PACK_bound(source.size()) + 64, 0xA5);
  const int32_t length = static_cast<int32_t>(source.size());
  int32_t size = packer == LZ      ? LZPACK_writeheader(source.data(), length, buffer.data())
                 : packer == SMALL ? PACK_packsmall(source.data(), length, buffer.data(), true)
                                   : PACK_pack(source.data(), length, buffer.data(), true);
  EXPECT_GT(size, 0);
  EXPECT_LE(static_cast<size_t>(size), PACK_bound(source.size()));
  for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
    if (buffer[i] != 0xA5) {
      ADD_FAILURE() << "byte " << i << " written past the reported size " << size;
      // One report is enough; a runaway write would otherwise add a failure for each byte.
      break;
    }
  }
  buffer.resize(static_cast<size_t>(size));
  return {buffer, size};
}

// Codes from 0xFC up end the stream, and their low two bits count the literals that follow: 0xFF
// is 0xFC plus 3. No separate literal code is needed for a tail of up to three bytes.
TEST_F(PackTest, EndCodeCarriesTheLastThreeLiterals) {
  Bytes packed = {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'};
  Bytes out;
  EXPECT_EQ(unpackExact(packed, &out), 3u);
  EXPECT_EQ(out, (Bytes{'a', 'b', 'c'}));
}

TEST_F(PackTest, OffsetOneCopyRepeatsTheLastByte) {
  // One literal, then a copy of length 10 at offset 1: ((10 - 3) << 2) | 1 literal.
  Bytes packed = {0x10, 0xFB, 0x00, 0x00, 0x0B, 0x1D, 0x00, 'x', 0xFC};
  Bytes out;
  EXPECT_EQ(unpackExact(packed, &out), 11u);
  // The copy reads bytes it has just written, so it must go forward one byte at a time. A block
  // copy would take nine bytes that are not there yet. One literal plus ten copied bytes give 11.
  EXPECT_EQ(out, Bytes(11, 'x'));
}

// The first byte decides the header's length. 0x80 widens the size fields from three bytes to
// four, and bit 0 puts an extra field of the same width before the size. This gives 2+3, 2+4,
// 2+3+3 and 2+4+4 bytes. PACK_decode passes over the extra field: in the 0x11 row the size is the
// zero after 0x123456, otherwise the empty destination would be refused.
TEST_F(PackTest, HeaderKindsAndTheirLengths) {
  struct Row {
    Bytes header;
    size_t headerBytes;
  };
  const Row rows[] = {
      {{0x10, 0xFB, 0x00, 0x00, 0x00}, 5},
      {{0x90, 0xFB, 0x00, 0x00, 0x00, 0x00}, 6},
      {{0x11, 0xFB, 0x12, 0x34, 0x56, 0x00, 0x00, 0x00}, 8},
      {{0x91, 0xFB, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00, 0x00}, 10},
  };
  for (const Row& row : rows) {
    Bytes packed = row.header;
    packed.push_back(0xFC);
    // Starts at a value no row expects, so a call that leaves it unset fails. The end code counts
    // as consumed, hence the one added to the header length.
    size_t consumed = 99;
    uint8_t sink = 0;
    EXPECT_EQ(PACK_decode(&sink, 0, packed.data(), packed.size(), &consumed), 0u);
    EXPECT_EQ(consumed, row.headerBytes + 1) << "kind " << int(row.header[0]);
  }
}

// Asking for the size and unpacking accept different headers. A first byte of 0x46 gives a size of
// 0x100, yet PACK_unpack returns 0 for it, so a known size does not promise that the data can be
// unpacked.
TEST_F(PackTest, UnpackSizeKnowsRelatedKindsButUnpacksOnlyItsOwn) {
  Bytes long90 = {0x90, 0xFB, 0x01, 0x02, 0x03, 0x04};
  EXPECT_EQ(PACK_unpacksize(long90.data(), long90.size()), 0x01020304u);
  Bytes related = {0x46, 0xFB, 0x00, 0x01, 0x00, 0xFC};
  EXPECT_EQ(PACK_unpacksize(related.data(), related.size()), 0x100u);
  EXPECT_EQ(PACK_size(related.data(), related.size()), 0x100u);
  Bytes out(0x100);
  EXPECT_EQ(PACK_unpack(related.data(), related.size(), out.data(), out.size()), 0u);
  // Bit 0 set: the first field is read, not skipped.
  Bytes second = {0x11, 0xFB, 0x00, 0x00, 0x07, 0x00, 0x00, 0x09};
  // PACK_unpacksize answers 7 from the first field, not 9 from the second, while PACK_decode skips
  // that first field. LZPACK_size, tested further down, reads the second one.
  EXPECT_EQ(PACK_unpacksize(second.data(), second.size()), 7u);
  Bytes notPacked = {0x10, 0xFA, 0x00, 0x00, 0x07};
  EXPECT_EQ(PACK_unpacksize(notPacked.data(), notPacked.size()), 0u);
  Bytes cut = {0x90, 0xFB, 0x01};
  // The first byte announces a four-byte size but only one byte of it follows, so the answer is 0
  // and nothing past the end is read.
  EXPECT_EQ(PACK_unpacksize(cut.data(), cut.size()), 0u);
}

// The source repeats abc, yet seven bytes are too few for the packer to look for matches. Literal
// codes hold multiples of four, so 0xE0 carries the first four bytes and the end code 0xFF the
// other three.
TEST_F(PackTest, ShortSourcesAreLiteralsAndTheEndCode) {
  Bytes source = {'a', 'b', 'c', 'a', 'b', 'c', 'a'};
  Bytes out(PACK_bound(source.size()));
  int32_t size = PACK_pack(source.data(), 7, out.data(), true);
  out.resize(static_cast<size_t>(size));
  EXPECT_EQ(out, (Bytes{0x10, 0xFB, 0, 0, 7, 0xE0, 'a', 'b', 'c', 'a', 0xFF, 'b', 'c', 'a'}));
}

// With false nothing is written, so the destination may be null, and the result is the size a
// writing run would need. Both runs must make the same choices, or a caller that sized its buffer
// this way would overrun it.
TEST_F(PackTest, CountingRunReportsTheWrittenSize) {
  for (const Bytes& source : {wordBytes(50000, 1), randomBytes(3000, 2), farRepeat()}) {
    const int32_t length = static_cast<int32_t>(source.size());
    EXPECT_EQ(PACK_pack(source.data(), length, nullptr, false), packWith(FAST, source).reported);
    EXPECT_EQ(PACK_packsmall(source.data(), length, nullptr, false), packWith(SMALL, source).reported);
  }
}

// 16777216 is 2 to the power 24, the first length that three bytes can't hold, so the header
// changes to 0x90 with a four-byte size. One byte less still fits as FF FF FF in the short header.
TEST_F(PackTest, SixteenMegabytesTakeTheLongHeader) {
  // One large buffer at a time: they all come from the game heap.
  const int32_t length = 16777216;
  Bytes packed = packWith(FAST, Bytes(static_cast<size_t>(length), 0)).bytes;
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 6), (Bytes{0x90, 0xFB, 0x01, 0x00, 0x00, 0x00}));
  {
    // The inner scope frees the unpacked 16 MB before the next packing asks for its own buffers.
    Bytes out;
    EXPECT_EQ(unpackExact(packed, &out), static_cast<uint32_t>(length));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), length);
  }
  packed = packWith(FAST, Bytes(static_cast<size_t>(length - 1), 0)).bytes;
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 5), (Bytes{0x10, 0xFB, 0xFF, 0xFF, 0xFF}));
}

// This header has three bytes for the length, so 0x1000000 must be refused. The refusal has to
// come before any data is touched: the source really holds one byte, and the destination must stay
// zero.
TEST_F(PackTest, LzpackHeaderRefusesLengthsItCannotTell) {
  uint8_t source[1] = {};
  uint8_t destination[8] = {};
  EXPECT_EQ(LZPACK_writeheader(source, 0x1000000, destination), 0);
  EXPECT_NE(capturedErrors().find("LZPACK_writeheader"), std::string::npos);
  EXPECT_EQ(destination[0], 0);
}

// The name is used only to trace which data a failure belongs to.
struct RoundTripCase {
  const char* name;
  Bytes source;
};

std::vector<RoundTripCase> roundTripCases() {
  Bytes structured;
  // The largest product is 39999 times 39999, about 1.6 thousand million, which still fits an int.
  // The shifted squares change slowly at first and faster later, so short and long matches both
  // turn up.
  for (int i = 0; i < 40000; ++i) structured.push_back(static_cast<uint8_t>((i * i) >> 5));
  return {
      {"empty", {}},
      {"one byte", {42}},
      {"seven bytes", {1, 2, 3, 1, 2, 3, 1}},
      {"eight equal bytes", Bytes(8, 9)},
      {"random", randomBytes(70000, 3)},
      {"words", wordBytes(200000, 4)},
      {"zeros", Bytes(300000, 0)},
      {"structured", structured},
      {"far repeat", farRepeat()},
  };
}

// Runs each source through the bounded and the whole-chain search, which may choose different
// matches but must unpack to the same bytes.
TEST_F(PackTest, PackRoundTrips) {
  for (const RoundTripCase& c : roundTripCases()) {
    for (Packer packer : {FAST, SMALL}) {
      SCOPED_TRACE(std::string(c.name) + (packer == SMALL ? " whole-chain search" : " bounded search"));
      Packed packed = packWith(packer, c.source);
      Bytes out;
      EXPECT_EQ(unpackExact(packed.bytes, &out), c.source.size());
      EXPECT_EQ(out, c.source);
      size_t consumed = 0;
      out.assign(c.source.size(), 0);
      // A second pass through PACK_decode asks how much input was read. It must be all of it: a
      // packer that reports too large a size would still round trip, but would leave bytes behind
      // the end code.
      PACK_decode(out.data(), out.size(), packed.bytes.data(), packed.bytes.size(), &consumed);
      EXPECT_EQ(consumed, packed.bytes.size());
    }
  }
}

// Both searches on table-like records with zero runs: the whole-chain one is
// PACK_encode's stream behind PACK_pack's header, and both come back.
TEST_F(PackTest, TheWholeChainSearchIsTheEncodersStreamBehindTheHeader) {
  std::mt19937 generator(21);
  static const char* const names[] = {"Ashgrove", "Blackwater", "Corrow", "Dunmere"};
  Bytes records;
  for (int row = 0; row < 6000; ++row) {
    // A record is 40 bytes: a name cut to fit 12, then 12 small random values, the row number low
    // byte first, and 14 zeros. Neighbours are alike but never identical, which gives the two
    // searches something to disagree about.
    uint8_t record[40] = {};
    std::snprintf(reinterpret_cast<char*>(record), 12, "%s", names[generator() % 4]);
    for (int i = 12; i < 24; ++i) record[i] = static_cast<uint8_t>(generator() % 50);
    record[24] = static_cast<uint8_t>(row);
    record[25] = static_cast<uint8_t>(row >> 8);
    records.insert(records.end(), record, record + 40);
    if (row % 500 == 0) records.insert(records.end(), 3000, 0);
  }
  const Packed fast = packWith(FAST, records), small = packWith(SMALL, records);
  Bytes stream(PACK_bound(records.size()));
  const int32_t streamSize =
      PACK_encode(records.data(), static_cast<int32_t>(records.size()), stream.data(), PACK_WINDOW, false);
  // Must stop the test on a mismatch, since the comparison below reads streamSize bytes from both
  // buffers. PACK_encode writes no header, so its first byte matches the one at PACK_HEADER_SHORT
  // in the packed data.
  ASSERT_EQ(streamSize + PACK_HEADER_SHORT, small.reported);
  EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + streamSize, small.bytes.begin() + PACK_HEADER_SHORT));
  for (const Packed* packed : {&fast, &small}) {
    Bytes out;
    EXPECT_EQ(unpackExact(packed->bytes, &out), records.size());
    EXPECT_EQ(out, records);
  }
}

// Three functions must agree on the size: LZPACK_unpack writes the data, LZPACK_sizeraw walks the
// codes without a destination, and LZPACK_size reads only the header. The first two also report
// how much input they went through, which has to be the whole stream.
TEST_F(PackTest, LzpackRoundTrips) {
  for (const RoundTripCase& c : roundTripCases()) {
    SCOPED_TRACE(c.name);
    Packed packed = packWith(LZ, c.source);
    Bytes out(c.source.size());
    size_t consumed = 0;
    EXPECT_EQ(LZPACK_unpack(packed.bytes.data(), packed.bytes.size(), &consumed, out.data(), out.size()),
              c.source.size());
    EXPECT_EQ(out, c.source);
    EXPECT_EQ(consumed, packed.bytes.size());
    size_t walked = 0;
    EXPECT_EQ(LZPACK_sizeraw(packed.bytes.data(), packed.bytes.size(), &walked), c.source.size());
    EXPECT_EQ(walked, packed.bytes.size());
    EXPECT_EQ(LZPACK_size(packed.bytes.data(), packed.bytes.size()), c.source.size());
  }
}

TEST_F(PackTest, LzpackWindowReachesFartherThanPack) {
  // 60000 random bytes repeated once: only LZPACK's window reaches the copy.
  Bytes source = randomBytes(60000, 5);
  Bytes copy = source;
  source.insert(source.end(), copy.begin(), copy.end());
  // Random bytes don't shrink, so anything saved must come from the second copy. LZPACK stores
  // about 60000 bytes plus a little; the other packer finds no match and ends above the full
  // 120000.
  EXPECT_LT(packWith(LZ, source).reported, 70000);
  EXPECT_GT(packWith(FAST, source).reported, 120000);
}

// The size stands at bytes 2 to 4 after 0x10, but at bytes 5 to 7 after 0x11, behind a field that
// is skipped. Seven bytes of the second header leave the size one byte short, which gives 0.
// LZPACK_sizeraw accepts null for the data and for the count when there is no input.
TEST_F(PackTest, LzpackSizeReadsEitherPlace) {
  Bytes plain = {0x10, 0xFB, 0x01, 0x02, 0x03};
  EXPECT_EQ(LZPACK_size(plain.data(), plain.size()), 0x010203u);
  Bytes other = {0x11, 0xFB, 0x09, 0x09, 0x09, 0x04, 0x05, 0x06};
  EXPECT_EQ(LZPACK_size(other.data(), other.size()), 0x040506u);
  EXPECT_EQ(LZPACK_size(other.data(), 7), 0u);
  EXPECT_EQ(LZPACK_sizeraw(nullptr, 0, nullptr), 0u);
}

// Cuts the stream at each length short of the full one, so input can run out inside the header, a
// code, its literals or just before the end code. A refusal is a result of 0, even if most of the
// text was already unpacked.
TEST_F(PackTest, EveryTruncationIsRefused) {
  Bytes source = wordBytes(3000, 6);
  Packed packed = packWith(FAST, source);
  const Bytes lzpacked = packWith(LZ, source).bytes;
  for (size_t cut = 0; cut < packed.bytes.size(); ++cut) {
    Bytes truncated(packed.bytes.begin(), packed.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    Bytes out(source.size());
    EXPECT_EQ(PACK_unpack(truncated.data(), truncated.size(), out.data(), out.size()), 0u) << "cut at " << cut;
    // Set to 1 so that the 0 must have been written by the call.
    size_t walked = 1;
    // The LZPACK stream can be shorter than the other one. Limiting the cut to its size minus one
    // keeps it incomplete in each round.
    Bytes lz(lzpacked.begin(), lzpacked.begin() + static_cast<std::ptrdiff_t>(std::min(cut, lzpacked.size() - 1)));
    LZPACK_sizeraw(lz.data(), lz.size(), &walked);
    EXPECT_EQ(walked, 0u);
  }
}

// Each row breaks one rule. The code 00 05 copies 3 bytes from 6 back when nothing has been
// written; 0x1D makes 1 literal and 10 copied bytes where 4 are declared; 0xFF delivers 3 bytes
// where 2 or 5 are declared. In the row without an end code, four literals fill the size exactly,
// and the stream is refused all the same.
TEST_F(PackTest, MalformedStreamsAreRefused) {
  struct Row {
    const char* name;
    Bytes packed;
    size_t destination;
  };
  const Row rows[] = {
      {"copy before the start", {0x10, 0xFB, 0, 0, 3, 0x00, 0x05, 0xFC}, 3},
      {"literals past the size", {0x10, 0xFB, 0, 0, 2, 0xFF, 'a', 'b', 'c'}, 2},
      {"copy past the size", {0x10, 0xFB, 0, 0, 4, 0x1D, 0x00, 'x', 0xFC}, 4},
      {"ends short of the size", {0x10, 0xFB, 0, 0, 5, 0xFF, 'a', 'b', 'c'}, 5},
      {"destination too small", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}, 2},
      {"no end code", {0x10, 0xFB, 0, 0, 4, 0xE0, 'a', 'b', 'c', 'd'}, 4},
      {"header cut", {0x90, 0xFB, 0, 0}, 16},
  };
  for (const Row& row : rows) {
    // Emptied for each row, so that a message left by the row before can't satisfy the check
    // below.
    capturedErrors().clear();
    Bytes out(row.destination);
    EXPECT_EQ(PACK_unpack(row.packed.data(), row.packed.size(), out.data(), out.size()), 0u) << row.name;
    EXPECT_NE(capturedErrors().find("PACK_decode - "), std::string::npos) << row.name;
  }
}

// Changes start at byte 5, after the header, so the declared size stays right while codes, offsets
// and literals go wrong. A changed literal goes unnoticed and still gives the full size; a broken
// code gives 0. No other result is allowed, and the destination has no spare byte to hide a write
// past its end.
TEST_F(PackTest, CorruptedStreamsNeverOverrun) {
  Bytes source = wordBytes(20000, 8);
  Packed packed = packWith(FAST, source);
  std::mt19937 generator(9);
  for (int trial = 0; trial < 300; ++trial) {
    Bytes corrupt = packed.bytes;
    for (int flips = 0; flips < 3; ++flips)
      corrupt[5 + generator() % (corrupt.size() - 5)] = static_cast<uint8_t>(generator());
    Bytes out(source.size());
    uint32_t size = PACK_unpack(corrupt.data(), corrupt.size(), out.data(), out.size());
    EXPECT_TRUE(size == 0 || size == source.size());
  }
}

// PACK_writebe puts the lowest n bytes of the value out, highest first, and leaves the rest of the
// buffer alone. PACK_matchlength stops at the first difference, so the equal fifth byte does not
// count, and it never goes beyond the limit: equal arrays with limit 2 give 2.
TEST_F(PackTest, WriteBigEndianAndMatchLength) {
  uint8_t out[4] = {};
  PACK_writebe(0x01020304, 4, out);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));
  PACK_writebe(0xABCDEF, 3, out);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xAB, 0xCD, 0xEF}));
  const uint8_t a[] = {1, 2, 3, 4, 5};
  const uint8_t b[] = {1, 2, 3, 9, 5};
  EXPECT_EQ(PACK_matchlength(a, b, 5), 3);
  EXPECT_EQ(PACK_matchlength(a, a, 2), 2);
}

}  // namespace
