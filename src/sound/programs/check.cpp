// The whole check of a bank's templates and programs, on the image as it is
// given, before anything is written: every template and its instance layout
// inside the code-and-data part, every instruction known, every routine
// number 0..39 and every block inside what the instance allows it, every
// branch onto an instruction, and no table of the bank that would write into
// a program, a template or an instance's binding blocks.
#include <cstring>
#include <set>
#include <vector>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/state.h"
#include "sound/programs/bytecode.h"
#include "sound/programs/instance.h"
#include "sound/programs/layouts.h"
#include "sound/programs/programs.h"
#include "sound/programs/template_layout.h"

namespace {

// The templates are walked first, each with its instance layout and its program, and the walk
// records in one Checked which image ranges are closed to the bank's tables and which spots are
// open. The pointer, binding and routine tables are then tested against that record, so the walk
// has to come first. Offsets are relative to the image throughout, and ends are summed in 64 bits
// so that large 32-bit values can't wrap past a bound. The first failure prints its reason and
// ends the check with false.
bool refuse(const char* what, uint32_t at) {
  PRINT_print(SND_PRINT, "SND_programscheck - %s (image offset %u)\n", what, at);
  return false;
}

// The end is exclusive: for 100 to 120, four bytes at 120 do not overlap, four bytes at 98 do.
struct Range {
  uint64_t start, end;
  bool overlaps(uint64_t at, uint64_t bytes) const { return at < end && at + bytes > start; }
};

struct Checked {
  std::vector<Range> locked;            // programs and templates: no table may write there
  std::vector<Range> bindingAreas;      // instances' binding blocks in the template data
  std::set<uint64_t> handleStarts;      // where a binding may put a handle inside those areas
  std::set<uint64_t> routineOperands;   // the routine words of CALL instructions
};

// Routines 0, 1, 2 and 37 accept just the blocks the layout lists for them, where 0 means that the
// template has no post or closing block. Routine 4 takes the link record's offset and nothing
// else. For the other routines the fixed part of the block must be writable; what depends on its
// contents is bounded at run time by SndBlock.
bool blockFits(const SndTemplateLayout& layout, int routine, int32_t offset) {
  if (offset < 0 || offset % 4) return false;
  const auto at = static_cast<uint32_t>(offset);
  switch (routine) {
    case 0: return layout.postBlock && at == layout.postBlock;
    case 1: return layout.closingBlock && at == layout.closingBlock;
    case 2: return layout.variableBlocks.count(at) != 0;
    case 37: return layout.eventBlocks.count(at) != 0;
    case 4: return at == layout.linkOffset;
    default: return layout.writable(at, SND_routineblockbytes(routine));
  }
}

// A program is a count word and its instructions, so 3 instructions at 100 end at 140. The
// interpreter in instances.cpp indexes the code, the routine table and the instance's words
// without tests of its own, so it relies on each condition here.
bool checkProgram(const uint8_t* image, uint32_t code, uint32_t at, const SndTemplateLayout& layout, Checked* checked) {
  if (uint64_t{at} + 4 > code || at % 4) return refuse("a program lies outside the code-and-data part", at);
  const uint32_t count = GetLE32(image + at);
  if (count == 0 || uint64_t{at} + 4 + uint64_t{count} * kInstructionBytes > code)
    return refuse("a program is empty or runs past the code-and-data part", at);
  checked->locked.push_back({at, at + 4 + uint64_t{count} * kInstructionBytes});
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t place = at + 4 + i * kInstructionBytes;
    SndInstruction instruction;
    std::memcpy(&instruction, image + place, sizeof instruction);
    const int32_t a = instruction.a, b = instruction.b;
    if (instruction.op >= SNDOP_COUNT || instruction.zero[0] || instruction.zero[1] || instruction.zero[2])
      return refuse("an unknown instruction", place);
    bool ok = true;
    switch (instruction.op) {
      case SNDOP_CALL:
        ok = a >= 0 && a < kRoutineCount && blockFits(layout, a, b);
        // The routine number is the instruction's second word, 4 bytes in. The routine table may
        // write at these places and nowhere else.
        checked->routineOperands.insert(place + 4);
        break;
      case SNDOP_LOAD: ok = a >= 0 && a % 4 == 0 && layout.readable(static_cast<uint32_t>(a), 4); break;
      case SNDOP_STORE:
      case SNDOP_SET: ok = a >= 0 && a % 4 == 0 && layout.writable(static_cast<uint32_t>(a), 4); break;
      case SNDOP_COPY:
        ok = a >= 0 && b >= 0 && a % 4 == 0 && b % 4 == 0 && layout.readable(static_cast<uint32_t>(a), 4) &&
             layout.writable(static_cast<uint32_t>(b), 4);
        break;
      case SNDOP_JUMP:
      case SNDOP_JZ:
      case SNDOP_JNZ:
        // Targets are whole instructions inside the program: with 3 instructions 0, 12 and 24
        // pass, 36 does not. The sign is tested before the cast.
        ok = a >= 0 && a % static_cast<int32_t>(kInstructionBytes) == 0 && static_cast<uint32_t>(a) / kInstructionBytes < count;
        break;
      default: break;
    }
    if (!ok) return refuse("an instruction's routine, block, offset or branch lies outside what it may use", place);
  }
  SndInstruction last;
  std::memcpy(&last, image + at + 4 + (count - 1) * kInstructionBytes, sizeof last);
  // Any other last instruction could fall through to the bytes after the program; a final JZ, for
  // example, goes on when the accumulator is not 0.
  if (last.op != SNDOP_END && last.op != SNDOP_JUMP) return refuse("a program does not end", at);
  return true;
}

bool checkTemplates(const uint8_t* image, const SndBank& bank, Checked* checked) {
  const uint32_t code = bank.codeSize;
  uint64_t at = bank.firstTemplate;
  std::vector<Range> headers;
  std::vector<Range> instanceData;
  for (int t = 0; t < bank.templateCount; ++t) {
    if (at % 4 || at + sizeof(SndTemplate) > code) return refuse("a template lies outside the code-and-data part", static_cast<uint32_t>(at));
    SndTemplate header;
    std::memcpy(&header, image + at, sizeof header);
    const uint64_t end = at + sizeof(SndTemplate) + 4 * (uint64_t{header.playerCount} + header.callHandleCount);
    if (end > code) return refuse("a template's offsets run past the code-and-data part", static_cast<uint32_t>(at));
    // The first 12 bytes of a template stay open to the tables, the rest is locked. headers keeps
    // the full range for the instance data test below.
    checked->locked.push_back({at + 12, end});
    headers.push_back({at, end});
    SndTemplateLayout layout;
    if (!layout.Read(image, code, reinterpret_cast<const SndTemplate*>(image + at)))
      return refuse("a template's instance layout does not fit", static_cast<uint32_t>(at));
    // The word is still an offset into the image here; registration adds the base later.
    const uint64_t data = header.instanceData.word;
    instanceData.push_back({data, data + layout.size});
    checked->bindingAreas.push_back({data + kInstanceBindings, data + layout.areaStart});
    // Variable and event blocks begin with their store handle, the one thing a table may write
    // among the binding blocks.
    for (const uint32_t block : layout.variableBlocks) checked->handleStarts.insert(data + block);
    for (const uint32_t block : layout.eventBlocks) checked->handleStarts.insert(data + block);
    if (!checkProgram(image, code, header.program.word, layout, checked)) return false;
    at = end;
  }
  // Registration writes into every template's instance data, so that data
  // may hold no template and no program.
  for (const Range& data : instanceData) {
    // This waits until every template is known, since the data of an early one may overlap a later
    // one. headers is needed beside locked for the first 12 bytes of each template.
    for (const std::vector<Range>* kept : {&headers, &checked->locked}) {
      for (const Range& range : *kept) {
        if (range.overlaps(data.start, data.end - data.start))
          return refuse("a template's instance data overlaps a template or a program", static_cast<uint32_t>(data.start));
      }
    }
  }
  return true;
}

}  // namespace

bool SND_programscheck(const uint8_t* image, uint32_t size) {
  (void)size;
  const auto& bank = *reinterpret_cast<const SndBank*>(image);
  Checked checked;
  if (!checkTemplates(image, bank, &checked)) return false;
  auto lockedWord = [&](uint64_t at, uint64_t bytes) {
    for (const Range& range : checked.locked) {
      if (range.overlaps(at, bytes)) return true;
    }
    return false;
  };
  // A table offset of 0 means that the bank has no such table; otherwise a count word comes before
  // the entries.
  const uint32_t pointers = bank.pointerTable ? GetLE32(image + bank.pointerTable) : 0;
  for (uint32_t i = 0; i < pointers; ++i) {
    const uint32_t at = GetLE32(image + bank.pointerTable + 4 + 4 * i);
    bool inBindings = false;
    for (const Range& range : checked.bindingAreas) inBindings |= range.overlaps(at, 4);
    if (lockedWord(at, 4) || inBindings) return refuse("a pointer would be written into a program or a template", at);
  }
  const uint32_t bindings = bank.bindingTable ? GetLE32(image + bank.bindingTable) : 0;
  for (uint32_t i = 0; i < bindings; ++i) {
    const uint32_t at = GetLE32(image + bank.bindingTable + 4 + sizeof(SndBankBinding) * i);
    bool inBindings = false;
    for (const Range& range : checked.bindingAreas) inBindings |= range.overlaps(at, sizeof(ToviHandle));
    // Inside a binding area a handle must start exactly where a block starts; a few bytes further
    // it would run into the listener node.
    if (lockedWord(at, sizeof(ToviHandle)) || (inBindings && !checked.handleStarts.count(at)))
      return refuse("a store handle would be written into a program, a template or a binding block", at);
  }
  const uint32_t routines = bank.routineTable ? GetLE32(image + bank.routineTable) : 0;
  for (uint32_t i = 0; i < routines; ++i) {
    const uint32_t at = GetLE32(image + bank.routineTable + 4 + 4 * i);
    if (!checked.routineOperands.count(at)) return refuse("a routine reference is no call's routine number", at);
  }
  return true;
}
