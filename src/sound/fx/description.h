#pragma once
// The effect description: a big-endian file that lists, for output
// configurations of one to six channels, processing units of ten kinds with
// their parameters and the connections between them. The reader checks every
// count, index and length against the bytes it was given; the writer makes
// descriptions (the test fixtures and fuzz seeds).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int FX_CONFIGURATIONS = 6;
constexpr int FX_KINDS = 10;
constexpr int FX_HEADERBYTES = 56;
constexpr int FX_CONNECTIONBYTES = 12;
// More units than this in one configuration are refused.
constexpr uint32_t FX_MAXUNITS = 1024;

enum FxKind : uint8_t {
  FXKIND_INPUT = 0,
  FXKIND_ONEPOLE = 1,
  FXKIND_LOWPASS = 2,
  FXKIND_HIGHPASS = 3,
  FXKIND_BANDPASS = 4,
  FXKIND_RESONATOR = 5,
  FXKIND_GAIN = 6,
  FXKIND_ALLPASS = 7,
  FXKIND_SUM = 8,
  FXKIND_SPLIT = 9,
};

// Record length in bytes of each kind.
int FX_recordlength(int kind);

struct FxUnitRecord {
  uint8_t kind = 0;
  uint8_t outputCode = 0;     // 0: no output; otherwise channel 1..6 (a split above version 10: two nibbles)
  int16_t parameter[3] = {};  // the 16-bit values at record bytes 2, 4 and 6 (4-byte records: only the first)
};

struct FxConnection {
  uint32_t source = 0;
  uint32_t destination = 0;
  uint8_t sourceOutput = 1;      // 1 or 2
  uint8_t destinationInput = 1;  // 1: input A, 2: input B
};

struct FxSection {
  std::vector<FxUnitRecord> units;
  std::vector<FxConnection> connections;
};

struct FxDescription {
  uint8_t version = 0;
  std::array<FxSection, FX_CONFIGURATIONS> sections;  // index 0: one channel
};

// The two output codes of a unit (the second 0 unless a split of a version above 10).
void FX_outputcodes(const FxUnitRecord& unit, uint8_t version, int* first, int* second);

// Reads a description; false (and a debug print) for any count, kind, code,
// index or length that does not fit the bytes given.
bool FX_read(const uint8_t* data, size_t size, FxDescription* description);
// Writes a description in the form FX_read reads.
std::vector<uint8_t> FX_write(const FxDescription& description);
