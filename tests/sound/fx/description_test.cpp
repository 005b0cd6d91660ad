/*
 * Turns effect descriptions into bytes with FX_write and back with FX_read, and checks the layout,
 * the round trip and the refusal of malformed input. One sample description serves every test: the
 * layout test pins the offsets, and the refusal test changes the bytes at those offsets one case
 * at a time. The meaning of a split's output code depends on the version, which has a test of its
 * own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/fx/description.h"

namespace {

// One channel: input -> all-pass -> split, split output 2 -> gain; an 8-byte
// record with negative parameters; two channels: a single input.
FxDescription sample() {
  FxDescription d;
  d.version = 11;
  FxSection& mono = d.sections[0];
  // The split's code 0x21 holds two codes: the low nibble, 1, for its first output and the high
  // nibble, 2, for its second. The last connection takes that second output, and the fourth unit
  // it feeds is a resonator.
  mono.units = {{FXKIND_INPUT, 0, {}}, {FXKIND_ALLPASS, 0, {100, 20, 0}}, {FXKIND_SPLIT, 0x21, {}},
                {FXKIND_RESONATOR, 1, {-300, 50, 256}}};
  mono.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 2, 1}};
  d.sections[1].units = {{FXKIND_INPUT, 1, {}}};
  return d;
}

TEST(FxDescription, WriterLayoutIsBigEndianWithRecordLengthsPerKind) {
  const std::vector<uint8_t> bytes = FX_write(sample());
  // Header 56, units 4 + 8 + 4 + 8, connections 3 x 12, second section 4.
  ASSERT_EQ(bytes.size(), 56u + 24 + 36 + 4);
  EXPECT_EQ(bytes[2], 11);
  // Counts are 32 bits with the highest byte first, so a small number shows in the last of its
  // four bytes.
  EXPECT_EQ(bytes[11], 4);  // unit count of configuration 1
  EXPECT_EQ(bytes[15], 1);  // unit count of configuration 2
  EXPECT_EQ(bytes[35], 3);  // connection count of configuration 1
  // The resonator record at 56 + 16: kind 5, code 1, -300 = 0xFED4.
  EXPECT_EQ(bytes[72], 5);
  EXPECT_EQ(bytes[73], 1);
  EXPECT_EQ(bytes[74], 0xFE);
  EXPECT_EQ(bytes[75], 0xD4);
}

TEST(FxDescription, RoundTrip) {
  const FxDescription d = sample();
  const std::vector<uint8_t> bytes = FX_write(d);
  FxDescription back;
  ASSERT_TRUE(FX_read(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.version, 11);
  for (int c = 0; c < FX_CONFIGURATIONS; ++c) {
    // The sizes are asserted first because the loops below index both lists by the original's
    // length.
    ASSERT_EQ(back.sections[c].units.size(), d.sections[c].units.size());
    for (size_t u = 0; u < d.sections[c].units.size(); ++u) {
      const FxUnitRecord& a = d.sections[c].units[u];
      const FxUnitRecord& b = back.sections[c].units[u];
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.outputCode, b.outputCode);
      // Two bytes of a record are kind and code, the rest 16-bit parameters: 8 bytes carry three
      // and 4 bytes carry one. Parameters beyond the record's length are not stored, so they are
      // not compared.
      for (int p = 0; p < (FX_recordlength(a.kind) - 2) / 2; ++p) EXPECT_EQ(a.parameter[p], b.parameter[p]);
    }
    ASSERT_EQ(back.sections[c].connections.size(), d.sections[c].connections.size());
    for (size_t k = 0; k < d.sections[c].connections.size(); ++k) {
      const FxConnection& a = d.sections[c].connections[k];
      const FxConnection& b = back.sections[c].connections[k];
      EXPECT_EQ(a.source, b.source);
      EXPECT_EQ(a.destination, b.destination);
      EXPECT_EQ(a.sourceOutput, b.sourceOutput);
      EXPECT_EQ(a.destinationInput, b.destinationInput);
    }
  }
  int first;
  int second;
  FX_outputcodes(back.sections[0].units[2], back.version, &first, &second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  // The highest byte goes first: the value 2 at offset 12 becomes 0, 0, 0, 2.
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

TEST(FxDescription, HostileDescriptionsAreRefused) {
  const std::vector<uint8_t> good = FX_write(sample());
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  };
  // Unit records start at 56 with lengths 4, 8, 4 and 8, so the split's code is at 56 + 12 + 1 and
  // the first connection at 80. Within a connection the source is at 0, the destination at 4, and
  // the output and input numbers at 8 and 9. The first section has units 0 to 3, so index 4 is
  // just past the end.
  const Case cases[] = {
      {"shorter than the header", [](std::vector<uint8_t>& b) { b.resize(55); }},
      {"last record truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"unit count beyond the bytes", [](std::vector<uint8_t>& b) { put32(b, 8, 0xFFFFFFFFu); }},
      {"unit count one too many", [](std::vector<uint8_t>& b) { put32(b, 12, 2); }},
      {"connection count huge", [](std::vector<uint8_t>& b) { put32(b, 32, 0x7FFFFFFFu); }},
      {"unknown kind", [](std::vector<uint8_t>& b) { b[56] = 10; }},
      {"output code 7", [](std::vector<uint8_t>& b) { b[57] = 7; }},
      {"split nibble 7", [](std::vector<uint8_t>& b) { b[56 + 12 + 1] = 0x71; }},
      {"source index past the units", [](std::vector<uint8_t>& b) { put32(b, 80, 4); }},
      {"destination index huge", [](std::vector<uint8_t>& b) { put32(b, 84, 0xFFFFFFFFu); }},
      {"source output 3", [](std::vector<uint8_t>& b) { b[88] = 3; }},
      {"destination input 0", [](std::vector<uint8_t>& b) { b[89] = 0; }},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh copy, so a refusal can come only from its own change.
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    FxDescription out;
    EXPECT_FALSE(FX_read(bytes.data(), bytes.size(), &out)) << c.what;
  }
  FxDescription out;
  EXPECT_FALSE(FX_read(nullptr, 0, &out));
}

TEST(FxDescription, SplitCodeIsOneCodeUpToVersionTen) {
  FxDescription d = sample();
  d.version = 10;
  d.sections[0].units[2].outputCode = 0x21;  // 33 as one code: out of range
  const std::vector<uint8_t> bytes = FX_write(d);
  FxDescription out;
  EXPECT_FALSE(FX_read(bytes.data(), bytes.size(), &out));
  // Up to version 10 the whole byte is a single code, so 2 is valid and the second output reads as
  // 0.
  d.sections[0].units[2].outputCode = 2;
  const std::vector<uint8_t> fixed = FX_write(d);
  ASSERT_TRUE(FX_read(fixed.data(), fixed.size(), &out));
  int first;
  int second;
  FX_outputcodes(out.sections[0].units[2], out.version, &first, &second);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
}

}  // namespace
