#pragma once
// sndgen's sound banks (".ABK"): sample blocks of patches and regions, and
// the bank image around them (header, code-and-data part, the three tables).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sndgen/program_writer.h"
#include "sound/encoders/tag_list.h"

namespace sndgen {

// One sample: 16-bit PCM (format code 8) or 8-bit (9), one vector per channel.
struct SampleSource {
  int format = 8;
  int rate = 22050;
  std::vector<std::vector<int16_t>> channels;
  int32_t loopStart = -1;
  int32_t loopEnd = -1;
};

struct RegionSource {
  std::vector<std::pair<uint8_t, int32_t>> values;  // integer tags, written after the sample's own
  std::vector<int8_t> volumeCurve, bendCurve;       // 128 entries, or none
  std::vector<std::pair<int32_t, int32_t>> envelope;  // {duration in ticks, level}; count written too
  std::vector<int8_t> volumeTable, pitchTable;
  std::vector<std::vector<uint8_t>> events;
  std::vector<std::vector<uint8_t>> setup;  // per channel (at most 6): set-up data for its decoder; empty: none
  int sample = -1;  // into the block's samples; -1: no sample tags
};

struct PatchSource {
  bool absent = false;
  std::vector<RegionSource> regions;
};

struct BlockSource {
  std::vector<PatchSource> patches;
  std::vector<SampleSource> samples;
};

struct BindingSource {
  uint32_t handleOffset;  // in the code-and-data part
  uint16_t moduleId;
  uint16_t key;
  std::string name;
  uint8_t kind;  // 0 variable, 1 function, 2 event
};

struct BankSource {
  uint16_t templateCount = 0;
  uint32_t firstTemplate = 0;
  uint32_t userWord = 0;
  std::vector<uint8_t> code;  // the code-and-data part after the 88-byte header
  std::vector<uint32_t> pointers;     // offsets (from the image) of words holding image offsets
  std::vector<uint32_t> routineRefs;  // offsets of routine-number words
  std::vector<BindingSource> bindings;
  std::vector<BlockSource> blocks;  // at most two
  // Templates laid out after the code, with their instance data, programs
  // and candidate lists; their bindings, pointers and routine references are
  // added to the tables. Sets the template count and the first template.
  std::vector<TemplateSource> templates;
};

// Where WriteBank put each template's parts (image offsets).
struct TemplatePlace {
  uint32_t header, data, program;
};
std::vector<TemplatePlace> TemplatePlaces(const BankSource& bank);

constexpr uint32_t kBankHeaderBytes = 88;

std::vector<uint8_t> WriteSampleBlock(const BlockSource& block);
std::vector<uint8_t> WriteBank(const BankSource& bank);

}  // namespace sndgen
