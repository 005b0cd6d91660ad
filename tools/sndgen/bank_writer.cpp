/*
 * Lays out sample blocks and bank images as growing byte vectors, patching earlier words once the
 * place of later data is known. WriteSampleBlock writes the patches' tag lists, then curves,
 * envelopes and tables, then the PCM, and fills in offsets from two lists of fixups. writeBank
 * puts header, code, templates, up to two blocks and three tables in that order; the tables come
 * last because writeTemplates adds to them. Positions are kept as indices, since a growing vector
 * may move its storage. WriteBank and TemplatePlaces share this one path.
 */
#include "sndgen/bank_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/byte_append.h"
#include "sndgen/tvi_writer.h"

namespace sndgen {

namespace {

// Pads relative to the start of out, so data inside a block is aligned in the image only because
// writeBank appends each block at a multiple of 4.
void align4(std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
}

constexpr uint8_t kDataTags[6] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
constexpr uint8_t kSetupTags[6] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};

struct Fixup {
  size_t valueAt;
  std::vector<uint8_t> bytes;  // data placed later, aligned to 4
};

// Kept apart from Fixup because several regions may use one sample, whose PCM is written once.
struct SampleFixup {
  size_t valueAt;  // a data-offset tag's value
  int sample;
  int channel;
};

}  // namespace

// Appends tag with a 4-byte big-endian value; returns the value's place.
std::vector<uint8_t> WriteSampleBlock(const BlockSource& block) {
  std::vector<uint8_t> out(20 + 4 * block.patches.size(), 0);
  std::memcpy(out.data(), "SBLK", 4);
  out[6] = static_cast<uint8_t>(block.patches.size());
  out[7] = static_cast<uint8_t>(block.patches.size() >> 8);
  std::vector<Fixup> fixups;
  std::vector<SampleFixup> sampleFixups;
  for (size_t p = 0; p < block.patches.size(); ++p) {
    const PatchSource& patch = block.patches[p];
    // An absent patch keeps a 0 entry, so later patches keep their numbers.
    if (patch.absent) continue;
    const size_t entry = 20 + 4 * p;
    // The entry counts from its own place: with two patches the first patch starts at 28, and its
    // entry at 20 holds 8. It is set before the patch's four opening zero bytes are appended, so
    // it points at them.
    PutLE32(&out[entry], static_cast<uint32_t>(out.size() - entry));
    AppendLE32(&out, 0);
    for (const RegionSource& region : patch.regions) {
      if (region.sample >= 0) {
        const SampleSource& sample = block.samples[static_cast<size_t>(region.sample)];
        const auto frames = static_cast<int32_t>(sample.channels.empty() ? 0 : sample.channels[0].size());
        AppendIntTag(out, 0xA0, sample.format);
        AppendIntTag(out, 0x82, static_cast<int32_t>(sample.channels.size()));
        AppendIntTag(out, 0x84, sample.rate);
        AppendIntTag(out, 0x85, frames);
        AppendIntTag(out, 0x86, sample.loopStart);
        AppendIntTag(out, 0x87, sample.loopEnd);
        for (size_t c = 0; c < sample.channels.size() && c < 6; ++c)
          sampleFixups.push_back({AppendIntTag(out, kDataTags[c], 0), region.sample, static_cast<int>(c)});
      }
      for (const auto& [tag, value] : region.values) AppendIntTag(out, tag, value);
      auto bytesOf = [](const std::vector<int8_t>& values) {
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(values.data()),
                                    reinterpret_cast<const uint8_t*>(values.data()) + values.size());
      };
      if (!region.volumeCurve.empty()) fixups.push_back({AppendIntTag(out, 0x12, 0), bytesOf(region.volumeCurve)});
      if (!region.bendCurve.empty()) fixups.push_back({AppendIntTag(out, 0x17, 0), bytesOf(region.bendCurve)});
      if (!region.envelope.empty()) {
        // Each segment takes 8 bytes, duration then level, little-endian unlike the tag values.
        // The count goes in a tag of its own because the segment data has no end mark.
        AppendIntTag(out, 0x09, static_cast<int32_t>(region.envelope.size()));
        std::vector<uint8_t> segments(region.envelope.size() * 8);
        for (size_t s = 0; s < region.envelope.size(); ++s) {
          PutLE32(&segments[8 * s], static_cast<uint32_t>(region.envelope[s].first));
          PutLE32(&segments[8 * s + 4], static_cast<uint32_t>(region.envelope[s].second));
        }
        fixups.push_back({AppendIntTag(out, 0x19, 0), segments});
      }
      if (!region.volumeTable.empty()) {
        AppendIntTag(out, 0x1E, static_cast<int32_t>(region.volumeTable.size()));
        fixups.push_back({AppendIntTag(out, 0x1D, 0), bytesOf(region.volumeTable)});
      }
      if (!region.pitchTable.empty()) {
        AppendIntTag(out, 0x21, static_cast<int32_t>(region.pitchTable.size()));
        fixups.push_back({AppendIntTag(out, 0x20, 0), bytesOf(region.pitchTable)});
      }
      for (const auto& event : region.events) AppendDataTag(out, 0x14, event);
      for (size_t c = 0; c < region.setup.size() && c < 6; ++c)
        if (!region.setup[c].empty()) AppendDataTag(out, kSetupTags[c], region.setup[c]);
      out.push_back(0xFE);
    }
    out.push_back(0xFF);
  }
  for (const Fixup& fixup : fixups) {
    align4(out);
    // Must follow the padding, as out.size() is then where the data starts. The value is the
    // distance from itself: a value at 50 and data at 120 give 70.
    PutBig32(out, fixup.valueAt, static_cast<int32_t>(out.size() - fixup.valueAt));
    out.insert(out.end(), fixup.bytes.begin(), fixup.bytes.end());
  }
  std::vector<std::vector<size_t>> sampleAt(block.samples.size());
  for (size_t s = 0; s < block.samples.size(); ++s) {
    for (const auto& channel : block.samples[s].channels) {
      align4(out);
      sampleAt[s].push_back(out.size());
      for (const int16_t value : channel) {
        if (block.samples[s].format == 9) {
          // Format 9 keeps only the high byte, so 0x1234 becomes 0x12. In the other case it is
          // written as 0x34, 0x12.
          out.push_back(static_cast<uint8_t>(value >> 8));
        } else {
          out.push_back(static_cast<uint8_t>(value));
          out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        }
      }
    }
  }
  // Runs once all PCM is placed. This value is an offset from the block's start, not a distance
  // from the tag as for a Fixup: PCM at 120 gives 120.
  for (const SampleFixup& fixup : sampleFixups)
    PutBig32(out, fixup.valueAt, static_cast<int32_t>(sampleAt[static_cast<size_t>(fixup.sample)][static_cast<size_t>(fixup.channel)]));
  align4(out);
  PutLE32(&out[8], static_cast<uint32_t>(out.size()));
  PutLE32(&out[12], 0);
  return out;
}

namespace {

// Starts as a copy of the bank's own tables and grows as templates are laid out; writeBank writes
// it out near the end.
struct Tables {
  std::vector<uint32_t> pointers, routineRefs;
  std::vector<BindingSource> bindings;
};

// A negative key stands for none given, and the key is then derived from the name.
BindingSource bindingOf(uint32_t at, const NameRef& name, uint8_t kind) {
  const uint16_t key = name.key >= 0 ? static_cast<uint16_t>(name.key) : DefaultKey(name.name);
  return BindingSource{at, name.moduleId, key, name.name, kind};
}

void putHandle(std::vector<uint8_t>& out, size_t at) { PutLE32(&out[at + 4], 0xFFFFFFFDu); }

// Lays the templates out at the end of out; their tables go to tables.
void writeTemplates(std::vector<uint8_t>& out, const std::vector<TemplateSource>& templates, Tables* tables,
                    std::vector<TemplatePlace>* places) {
  // All headers come first, back to back, so the bank's header needs to point only to the first.
  // Each takes 60 bytes plus 4 per player and call block: two players and one call take 72.
  std::vector<size_t> headers;
  for (const TemplateSource& source : templates) {
    headers.push_back(out.size());
    out.resize(out.size() + 60 + 4 * (source.players.size() + source.callBlocks.size()), 0);
  }
  for (size_t t = 0; t < templates.size(); ++t) {
    const TemplateSource& source = templates[t];
    const size_t header = headers[t];
    align4(out);
    const size_t data = out.size();
    out.resize(out.size() + source.size, 0);
    const BindingOffsets blocks = BindingBlocks(source);
    // A linkOffset of 0 selects the last 16 bytes of the instance data: size 256 gives 240.
    const uint32_t link = source.linkOffset ? source.linkOffset : source.size - 16;
    putHandle(out, header + 4);
    tables->bindings.push_back(bindingOf(static_cast<uint32_t>(header + 4), source.function, 1));
    out[header + 30] = static_cast<uint8_t>(source.limit);
    out[header + 31] = static_cast<uint8_t>(source.limit >> 8);
    out[header + 32] = static_cast<uint8_t>(source.variables.size());
    out[header + 34] = static_cast<uint8_t>(source.events.size());
    out[header + 36] = static_cast<uint8_t>(source.players.size());
    out[header + 37] = source.listensForPosts;
    out[header + 38] = source.closingValues >= 0;
    out[header + 39] = static_cast<uint8_t>(source.callBlocks.size());
    PutLE32(&out[header + 44], static_cast<uint32_t>(data));
    PutLE32(&out[header + 48], source.size);
    PutLE32(&out[header + 52], link);
    for (size_t v = 0; v < source.variables.size(); ++v) {
      putHandle(out, data + blocks.variables[v]);
      tables->bindings.push_back(bindingOf(static_cast<uint32_t>(data + blocks.variables[v]), source.variables[v], 0));
    }
    if (source.closingValues >= 0) out[data + blocks.closing + 16] = static_cast<uint8_t>(source.closingValues);
    for (size_t e = 0; e < source.events.size(); ++e) {
      putHandle(out, data + blocks.events[e]);
      out[data + blocks.events[e] + 24] = source.events[e].second;
      tables->bindings.push_back(bindingOf(static_cast<uint32_t>(data + blocks.events[e]), source.events[e].first, 2));
    }
    // The order matters where places overlap: words go over the variable and event blocks, and
    // handles and player fields go over the words.
    for (const auto& [at, value] : source.words) PutLE32(&out[data + at], static_cast<uint32_t>(value));
    for (const HandleSource& handle : source.handles) {
      putHandle(out, data + handle.offset);
      tables->bindings.push_back(bindingOf(static_cast<uint32_t>(data + handle.offset), handle.name, handle.kind));
    }
    // Runs on from the players' offsets into the call blocks, filling exactly the words reserved
    // after the first 60 bytes.
    size_t slot = header + 60;
    for (const PlayerSource& player : source.players) {
      PutLE32(&out[slot], player.offset), slot += 4;
      const size_t at = data + player.offset;
      PutLE32(&out[at + 8], 0xFFFFFFFFu);
      out[at + 14] = static_cast<uint8_t>(player.parameters.size());
      out[at + 15] = player.report;
      out[at + 16] = 0xFF;
      for (size_t p = 0; p < player.parameters.size(); ++p) {
        // Each parameter takes 12 bytes and stores its value twice: parameter 1 starts 40 bytes
        // into the player, with its value at 44 and 48.
        out[at + 28 + 12 * p] = player.parameters[p].number;
        PutLE32(&out[at + 28 + 12 * p + 4], static_cast<uint32_t>(player.parameters[p].value));
        PutLE32(&out[at + 28 + 12 * p + 8], static_cast<uint32_t>(player.parameters[p].value));
      }
    }
    for (const uint32_t call : source.callBlocks) PutLE32(&out[slot], call), slot += 4;
    const size_t program = out.size();
    PutLE32(&out[header + 40], static_cast<uint32_t>(program));
    AppendLE32(&out, static_cast<uint32_t>(source.program.size()));
    for (const Instruction& instruction : source.program) {
      // An instruction is 12 bytes: op, three zero bytes, a, b. For op 1 the place of a is listed
      // as a routine reference; it is computed before op is appended, hence the 4.
      if (instruction.op == 1) tables->routineRefs.push_back(static_cast<uint32_t>(out.size() + 4));
      out.push_back(instruction.op);
      out.resize(out.size() + 3, 0);
      AppendLE32(&out, static_cast<uint32_t>(instruction.a));
      AppendLE32(&out, static_cast<uint32_t>(instruction.b));
    }
    for (const PlayerSource& player : source.players) {
      // The candidate lists come after the program, so their places are known only here. The word
      // holds an image offset and is therefore listed in pointers too.
      PutLE32(&out[data + player.offset + 4], static_cast<uint32_t>(out.size()));
      tables->pointers.push_back(static_cast<uint32_t>(data + player.offset + 4));
      AppendLE32(&out, static_cast<uint32_t>(player.candidates.size()));
      for (const CandidateSource& candidate : player.candidates) {
        out.push_back(candidate.kind);
        out.push_back(candidate.priority);
        out.resize(out.size() + 2, 0);
        AppendLE32(&out, static_cast<uint32_t>(candidate.value1));
        AppendLE32(&out, static_cast<uint32_t>(candidate.value2));
      }
    }
    if (places) places->push_back({static_cast<uint32_t>(header), static_cast<uint32_t>(data), static_cast<uint32_t>(program)});
  }
}

std::vector<uint8_t> writeBank(const BankSource& bank, std::vector<TemplatePlace>* places) {
  std::vector<uint8_t> out(kBankHeaderBytes + bank.code.size(), 0);
  std::memcpy(out.data(), "ABNK", 4);
  std::copy(bank.code.begin(), bank.code.end(), out.begin() + kBankHeaderBytes);
  // With no templates to lay out, the count and first template come from the bank itself, for
  // templates already in its code.
  const size_t templates = bank.templates.empty() ? bank.templateCount : bank.templates.size();
  out[10] = static_cast<uint8_t>(templates);
  out[11] = static_cast<uint8_t>(templates >> 8);
  align4(out);
  Tables tables{bank.pointers, bank.routineRefs, bank.bindings};
  PutLE32(&out[28], bank.templates.empty() ? bank.firstTemplate : static_cast<uint32_t>(out.size()));
  writeTemplates(out, bank.templates, &tables, places);
  align4(out);
  PutLE32(&out[20], bank.userWord);
  PutLE32(&out[24], static_cast<uint32_t>(out.size()));
  // Each block has an offset and a size in the header, at 32 and 36 for the first, 40 and 44 for
  // the second; a block not given leaves zeros.
  for (size_t b = 0; b < bank.blocks.size() && b < 2; ++b) {
    const std::vector<uint8_t> block = WriteSampleBlock(bank.blocks[b]);
    PutLE32(&out[32 + 8 * b], static_cast<uint32_t>(out.size()));
    PutLE32(&out[36 + 8 * b], static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
  }
  // An empty table is still written, as a count of 0, so its header field points at a real count.
  auto table = [&out](size_t field, const std::vector<uint32_t>& offsets) {
    PutLE32(&out[field], static_cast<uint32_t>(out.size()));
    AppendLE32(&out, static_cast<uint32_t>(offsets.size()));
    for (const uint32_t offset : offsets) AppendLE32(&out, offset);
  };
  table(48, tables.routineRefs);
  table(52, tables.pointers);
  PutLE32(&out[56], static_cast<uint32_t>(out.size()));
  AppendLE32(&out, static_cast<uint32_t>(tables.bindings.size()));
  // The 12-byte entries are reserved together first; the names then follow behind them, and each
  // entry's second word receives the offset of its name record.
  const size_t entries = out.size();
  out.resize(out.size() + 12 * tables.bindings.size());
  for (size_t i = 0; i < tables.bindings.size(); ++i) {
    const BindingSource& binding = tables.bindings[i];
    PutLE32(&out[entries + 12 * i], binding.handleOffset);
    PutLE32(&out[entries + 12 * i + 4], static_cast<uint32_t>(out.size()));
    out[entries + 12 * i + 8] = binding.kind;
    // The module takes the low half and the key the high half: module 2 with key 0x1234 gives
    // 0x12340002.
    AppendLE32(&out, static_cast<uint32_t>(binding.moduleId) | (static_cast<uint32_t>(binding.key) << 16));
    out.insert(out.end(), binding.name.begin(), binding.name.end());
    out.push_back(0);
    align4(out);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> WriteBank(const BankSource& bank) { return writeBank(bank, nullptr); }

// Builds the whole image and discards it, so the places match those of WriteBank for the same
// bank. The list is empty when the bank has no templates to lay out.
std::vector<TemplatePlace> TemplatePlaces(const BankSource& bank) {
  std::vector<TemplatePlace> places;
  writeBank(bank, &places);
  return places;
}

}  // namespace sndgen
