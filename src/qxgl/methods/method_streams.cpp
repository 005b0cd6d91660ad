/*
 * Makes, shares, fills and frees the vertex and index buffers that a program's stream instructions
 * use. The instruction words hold the state: a word for the buffer or table and, for static data,
 * an owner word that says whether this instruction frees it. PrepareStreams makes static buffers,
 * ShareStreams borrows those of the first technique where they suit, and ReleaseStreams undoes
 * both. Dynamic buffers come later, when RunDynamicStream or RunDynamicIndices first needs them,
 * and are replaced when too small; ReleaseDynamicBuffers frees them.
 */
#include "qxgl/methods/method_streams.h"

#include <cstdlib>
#include <vector>

#include "host/d3d8/types.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/skinning.h"
#include "qxgl/state/device_cache.h"

namespace QXGL {

namespace {

using namespace StreamOperand;
using PCode::CodeOf;

// One entry for each instance, picked by the instance number at run time. The instruction holds
// the table's address as a word.
struct StaticStreamTable {
  std::vector<StaticStreamEntry> entries;
  bool sharedBuffer = false;  // every entry holds the first one's buffer
};

// Reads the first operand of the technique's opening instruction, the same word the interpreter's
// set-up handler tests.
bool TechniqueIsFixedFunction(const uint32_t* technique) { return technique[1] != 0; }

// Fixed-function drawing depends on hardware transform and shader drawing on hardware vertex
// shaders, so the two kinds of technique can differ on one device.
bool NeedsSoftware(bool fixedFunction) {
  return fixedFunction ? !HasHardwareTransform() : !HasHardwareVertexShaders();
}

// Direct3D wants buffers for software vertex processing created with that usage flag. On a device
// with hardware transform but no hardware vertex shaders, a fixed-function technique therefore
// cannot borrow a shader technique's buffer.
bool Suits(uint32_t usage, bool fixedFunction) {
  return ((usage & D3D8::D3DUSAGE_SOFTWAREPROCESSING) != 0) == NeedsSoftware(fixedFunction);
}

// True when the module (if any) holds bytes bytes at data.
bool DataFits(const DynamicLoader* module, const void* data, uint64_t bytes) {
  // Without a module there is no known end to test against, so only null data is refused.
  if (!data) return false;
  return !module || bytes <= module->BytesAt(data);
}

StaticStreamTable* TableOf(const uint32_t* instruction) {
  return static_cast<StaticStreamTable*>(WordAddress(instruction[kTable]));
}

void FreeTable(StaticStreamTable* table) {
  // A shared buffer was created once and carries one reference for the whole table, so it is
  // released once and not for each entry.
  if (table->sharedBuffer) {
    if (!table->entries.empty()) ReleaseVertexBuffer(table->entries[0].buffer, 0);
  } else {
    for (StaticStreamEntry& entry : table->entries) ReleaseVertexBuffer(entry.buffer, 0);
  }
  delete table;
}

// Makes a code-4 instruction's own table and buffers; false when it cannot.
bool MakeStaticStream(uint32_t* instruction, bool fixedFunction, const DynamicLoader* module) {
  const auto instances = static_cast<int32_t>(instruction[kInstanceCount]);
  // Widened to 64 bits first, because the lowest 32-bit value has no positive counterpart in 32
  // bits.
  const uint64_t count = static_cast<uint64_t>(std::abs(static_cast<int64_t>(instances)));
  const uint32_t stride = instruction[kStride];
  const uint64_t size = uint64_t{instruction[kVertexCount]} * stride;
  const auto* data = static_cast<const uint8_t*>(WordAddress(instruction[kData]));
  // A positive count means that many sets of vertices in a row, a negative one a single set shared
  // by all instances. With 100 vertices of 24 bytes, a count of 3 needs 7200 bytes and makes three
  // buffers, while -3 needs 2400 and makes one.
  const uint64_t bytes = instances > 0 ? size * count : size;
  // Buffer sizes are 32-bit, so a larger product is refused before it is narrowed. On failure the
  // instruction's words are left as they were.
  if (count == 0 || size == 0 || size > UINT32_MAX || !DataFits(module, data, bytes)) {
    Print(0, "QXGL::RenderMethod::PrepareStreams - a static stream of %u instances of %u vertices of %u bytes has "
             "no data of that size\n",
          instruction[kInstanceCount], instruction[kVertexCount], stride);
    return false;
  }
  auto* table = new StaticStreamTable;
  table->sharedBuffer = instances < 0;
  table->entries.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    StaticStreamEntry& entry = table->entries[i];
    entry.baseVertexIndex = 0;
    // Later entries of a shared table only repeat the pointer, without a reference of their own.
    if (i > 0 && table->sharedBuffer) {
      entry.buffer = table->entries[0].buffer;
      continue;
    }
    entry.buffer = CreateStaticVertexBuffer(static_cast<uint32_t>(size), stride, D3D8::D3DUSAGE_WRITEONLY,
                                            instruction[kFormat], data + i * size, fixedFunction);
  }
  instruction[kTable] = AddressWord(table);
  // Marks this instruction as the one whose release frees the table.
  instruction[kOwner] = 1;
  return true;
}

bool MakeStaticIndices(uint32_t* instruction, bool fixedFunction, const DynamicLoader* module) {
  const uint64_t size = uint64_t{instruction[kIndexCount]} * instruction[kIndexSize];
  const void* data = WordAddress(instruction[kIndexData]);
  // The same tests as for vertices: there must be data, and its size must be above zero, fit in 32
  // bits and lie within the module.
  if (size == 0 || size > UINT32_MAX || !DataFits(module, data, size)) {
    Print(0, "QXGL::RenderMethod::PrepareStreams - %u static indices have no data of that size\n",
          instruction[kIndexCount]);
    return false;
  }
  IndexBuffer* buffer =
      CreateStaticIndexBuffer(static_cast<uint32_t>(size), data, D3D8::D3DUSAGE_WRITEONLY, fixedFunction);
  instruction[kIndexBuffer] = AddressWord(buffer);
  instruction[kIndexOwner] = 1;
  return true;
}

uint32_t* FindInFirst(uint32_t* first, uint32_t code, uint32_t stream) {
  uint32_t* found = nullptr;
  if (!first) return nullptr;
  PCode::ForEachInstruction(first, [&](uint32_t* instruction) {
    // The walk goes on after a match, so the test on found keeps the first one. Only static
    // streams are also matched by stream number; other codes take the first instruction of their
    // kind.
    if (!found && CodeOf(*instruction) == code && (code != PCode::kStaticStream || instruction[kStream] == stream))
      found = instruction;
  });
  return found;
}

// True for 0 and for kUnfilledWord, and also for a number the registry does not know.
bool Unfilled(uint32_t word) { return WordAddress(word) == nullptr; }

}  // namespace

const StaticStreamEntry* StaticStreamFor(const uint32_t* instruction, uint32_t instance) {
  const StaticStreamTable* table = TableOf(instruction);
  // An instance beyond the table gives null, which the interpreter reports without binding a
  // stream. The entry returned belongs to the table and goes with it.
  if (!table || instance >= table->entries.size()) return nullptr;
  return &table->entries[instance];
}

StaticStreamEntry* StaticStreamEntries(uint32_t* instruction, uint32_t* count) {
  StaticStreamTable* table = instruction ? TableOf(instruction) : nullptr;
  *count = table ? static_cast<uint32_t>(table->entries.size()) : 0;
  // The count has already been written, so a caller that gets null also gets 0.
  if (!table || table->entries.empty()) return nullptr;
  if (table->sharedBuffer) {
    // Each entry will hold a reference of its own.
    for (size_t i = 1; i < table->entries.size(); ++i) ++table->entries[i].buffer->references;
    // From here on FreeTable releases once for each entry, which the added references match: a
    // shared table of three entries has gained two.
    table->sharedBuffer = false;
  }
  return table->entries.data();
}

uint32_t* FindStaticStreamZero(uint32_t* technique) {
  const auto isStreamZero = [](const uint32_t* at) {
    return CodeOf(*at) == PCode::kStaticStream && at[kStream] == 0;
  };
  if (!technique || !*technique) return nullptr;
  // Starts behind the set-up instruction and stops at the technique's closing zero.
  for (uint32_t* at = technique + PCode::LengthOf(*technique); *at; at += PCode::LengthOf(*at)) {
    const uint32_t code = CodeOf(*at);
    if (isStreamZero(at)) return at;
    if (code == PCode::kPassDraw || code == PCode::kPassDrawIndexedParameters) {
      // Looks at the block's first segment only, the one that runs for pass 0. The bound is tested
      // before the word is read, so the walk stays inside the block.
      for (uint32_t* inner = at + 1; inner < at + PCode::LengthOf(*at) && *inner && CodeOf(*inner) != PCode::kSegmentEnd;
           inner += PCode::LengthOf(*inner))
        if (isStreamZero(inner)) return inner;
    }
    // A static stream after the draw would not take part in it, so the search ends here.
    if (PCode::IsDraw(code)) return nullptr;
  }
  return nullptr;
}

// True when the technique has a static vertex stream: its software
// skinning writes one element only.
bool HasStaticStream(uint32_t* technique) {
  bool found = false;
  PCode::ForEachInstruction(technique,
                            [&](uint32_t* instruction) { found = found || CodeOf(*instruction) == PCode::kStaticStream; });
  return found;
}

void PrepareStreams(uint32_t* technique, const DynamicLoader* module) {
  const bool fixedFunction = TechniqueIsFixedFunction(technique);
  // Found out before the walk, because a skinning instruction may stand ahead of the static stream
  // that decides it.
  const bool singleElement = HasStaticStream(technique);
  PCode::ForEachInstruction(technique, [&](uint32_t* instruction) {
    const uint32_t code = CodeOf(*instruction);
    if (code == PCode::kSoftwareSkin) PrepareSoftwareSkin(instruction, fixedFunction, singleElement, module);
    // An instruction that already has its table is passed over, so a second call makes no second
    // set of buffers.
    if (code == PCode::kStaticStream && Unfilled(instruction[kTable]))
      MakeStaticStream(instruction, fixedFunction, module);
    if (code == PCode::kStaticIndices && instruction[kIndexBuffer] == kUnfilledWord)
      MakeStaticIndices(instruction, fixedFunction, module);
  });
}

// Does the work of PrepareStreams but first tries the buffers of the technique at first, which may
// be null. What is borrowed is not counted, so the lender must not be released while this
// technique still runs.
void ShareStreams(uint32_t* technique, uint32_t* first, const DynamicLoader* module) {
  const bool fixedFunction = TechniqueIsFixedFunction(technique);
  const bool singleElement = HasStaticStream(technique);
  PCode::ForEachInstruction(technique, [&](uint32_t* instruction) {
    const uint32_t code = CodeOf(*instruction);
    if (code == PCode::kSoftwareSkin) PrepareSoftwareSkin(instruction, fixedFunction, singleElement, module);
    if (code == PCode::kStaticStream && Unfilled(instruction[kTable])) {
      const uint32_t* source = FindInFirst(first, code, instruction[kStream]);
      const StaticStreamTable* table = source ? TableOf(source) : nullptr;
      // Testing the first entry is enough, as MakeStaticStream creates a table's buffers with the
      // same usage and kind of processing.
      if (table && !table->entries.empty() && table->entries[0].buffer &&
          Suits(table->entries[0].buffer->usage, fixedFunction)) {
        // Each borrower gets a word of its own for the table, which ReleaseStreams later ends
        // without touching the lender's. Owner 0 keeps it from freeing the table.
        instruction[kTable] = AddressWord(table);
        instruction[kOwner] = 0;
      } else {
        MakeStaticStream(instruction, fixedFunction, module);
      }
    }
    if (code == PCode::kStaticIndices && instruction[kIndexBuffer] == kUnfilledWord) {
      const uint32_t* source = FindInFirst(first, code, 0);
      // The lender's word may still be unfilled, which reads as null and leads to a buffer of this
      // technique's own.
      const auto* buffer = source ? static_cast<IndexBuffer*>(WordAddress(source[kIndexBuffer])) : nullptr;
      if (buffer && Suits(buffer->usage, fixedFunction)) {
        instruction[kIndexBuffer] = AddressWord(buffer);
        instruction[kIndexOwner] = 0;
      } else {
        MakeStaticIndices(instruction, fixedFunction, module);
      }
    }
  });
}

void ReleaseStreams(uint32_t* technique) {
  PCode::ForEachInstruction(technique, [](uint32_t* instruction) {
    const uint32_t code = CodeOf(*instruction);
    if (code == PCode::kSoftwareSkin) ReleaseSoftwareSkin(instruction);
    if (code == PCode::kStaticStream) {
      StaticStreamTable* table = TableOf(instruction);
      // The table is freed only by its owner, but the word is ended in either case. Freeing comes
      // first, since the address has to be read before its number goes.
      if (table && instruction[kOwner]) FreeTable(table);
      ForgetAddressWord(instruction[kTable], kUnfilledWord);
      instruction[kOwner] = 0;
    }
    if (code == PCode::kStaticIndices) {
      auto* buffer = static_cast<IndexBuffer*>(WordAddress(instruction[kIndexBuffer]));
      // Borrowed index buffers are left to the instruction that made them.
      if (buffer && instruction[kIndexOwner]) ReleaseIndexBuffer(buffer);
      ForgetAddressWord(instruction[kIndexBuffer], kUnfilledWord);
      instruction[kIndexOwner] = 0;
    }
  });
}

// Dynamic buffers are never borrowed, so there is no owner word to test. With the words unfilled
// again, the next run that has data makes new buffers.
void ReleaseDynamicBuffers(uint32_t* technique) {
  PCode::ForEachInstruction(technique, [](uint32_t* instruction) {
    const uint32_t code = CodeOf(*instruction);
    if (code == PCode::kDynamicStream || code == PCode::kArgumentStream) {
      auto* buffer = static_cast<VertexBuffer*>(WordAddress(instruction[kBuffer]));
      if (buffer) ReleaseVertexBuffer(buffer, instruction[kStream]);
      ForgetAddressWord(instruction[kBuffer], kUnfilledWord);
      instruction[kCapacity] = kUnfilledWord;
    }
    if (code == PCode::kDynamicIndices) {
      auto* buffer = static_cast<IndexBuffer*>(WordAddress(instruction[kDynamicIndexBuffer]));
      if (buffer) ReleaseIndexBuffer(buffer);
      ForgetAddressWord(instruction[kDynamicIndexBuffer], kUnfilledWord);
    }
  });
}

// Overwrites the words without releasing buffers or ending registered numbers, so whatever they
// named stays alive. On a program that owns its buffers this would lose them; ReleaseStreams and
// ReleaseDynamicBuffers are the calls for that.
void ClearBufferWords(uint32_t* technique) {
  PCode::ForEachInstruction(technique, [](uint32_t* instruction) {
    switch (CodeOf(*instruction)) {
      case PCode::kStaticStream:
        instruction[kTable] = kUnfilledWord;
        instruction[kOwner] = 0;
        break;
      case PCode::kStaticIndices:
        instruction[kIndexBuffer] = kUnfilledWord;
        instruction[kIndexOwner] = 0;
        break;
      case PCode::kDynamicStream:
      case PCode::kArgumentStream:
        instruction[kBuffer] = kUnfilledWord;
        instruction[kCapacity] = kUnfilledWord;
        break;
      case PCode::kDynamicIndices: instruction[kDynamicIndexBuffer] = kUnfilledWord; break;
      case PCode::kSoftwareSkin: ClearSoftwareSkinWords(instruction); break;
      default: break;
    }
  });
}

void RunDynamicStream(uint32_t* instruction, uint32_t count, const void* data, bool dataInPlace,
                      bool fixedFunction) {
  const uint32_t stream = instruction[kStream], stride = instruction[kStride];
  const uint64_t size = uint64_t{count} * stride;
  // With no vertices or a zero stride nothing is bound, and the stream keeps its earlier buffer.
  if (size == 0) return;
  // The limit applies to the enlarged size, because that is what gets allocated below.
  if (size * kDynamicGrowth > UINT32_MAX) {
    Print(0, "QXGL::RenderMethod::Run - a dynamic stream of %u vertices of %u bytes is too large\n", count, stride);
    return;
  }
  auto* buffer = static_cast<VertexBuffer*>(WordAddress(instruction[kBuffer]));
  // Capacity is kept in vertices: at 100, a count of 100 reuses the buffer and 101 replaces it.
  if (!buffer || instruction[kCapacity] == kUnfilledWord || count > instruction[kCapacity]) {
    if (buffer) ReleaseVertexBuffer(buffer, stream);
    buffer = CreateVertexBuffer(static_cast<uint32_t>(size * kDynamicGrowth), stride, kDynamicUsage,
                                instruction[kFormat], fixedFunction, 0);
    // The new word is made before the call, and the call then ends the old number and stores the
    // new one.
    ForgetAddressWord(instruction[kBuffer], AddressWord(buffer));
    // After a failed creation the capacity is unfilled again, so the next run tries once more.
    instruction[kCapacity] = buffer ? count * kDynamicGrowth : kUnfilledWord;
    if (!buffer) return;
  }
  // Data marked as in place is not copied, nor is null data; the buffer is then bound with the
  // contents it has.
  if (!dataInPlace && data) buffer->Fill(data, static_cast<uint32_t>(size));
  SetStreamSource(stream, buffer);
}

// Differs from the vertex case in that it binds nothing: it returns the buffer, and the
// interpreter sets it at the draw.
IndexBuffer* RunDynamicIndices(uint32_t* instruction, uint32_t count, const void* data, bool dataInPlace,
                               bool fixedFunction) {
  const uint64_t size = uint64_t{count} * instruction[kIndexSize];
  auto* buffer = static_cast<IndexBuffer*>(WordAddress(instruction[kDynamicIndexBuffer]));
  // With no indices the present buffer is returned, which is null before the first creation.
  if (size == 0) return buffer;
  if (size * kDynamicGrowth > UINT32_MAX) {
    Print(0, "QXGL::RenderMethod::Run - %u dynamic indices are too many\n", count);
    return buffer;
  }
  // The needed bytes are compared with the buffer's own allocated size, so this instruction keeps
  // no capacity word.
  if (!buffer || buffer->allocatedSize < size) {
    if (buffer) ReleaseIndexBuffer(buffer);
    buffer = CreateIndexBuffer(static_cast<uint32_t>(size * kDynamicGrowth), fixedFunction, kDynamicUsage);
    ForgetAddressWord(instruction[kDynamicIndexBuffer], AddressWord(buffer));
    // Runs before the null test, so the cache is reset even when the old buffer is gone and no new
    // one could be made.
    ResetIndexCache();
    if (!buffer) return nullptr;
  }
  if (!dataInPlace && data) buffer->Fill(data, static_cast<uint32_t>(size));
  return buffer;
}

}  // namespace QXGL
