// Library image (".blb", and each block of a graph file), little-endian:
//   0  12 bytes not read        12 u16 first      14 u16 last
//   16 u32 dataBase (sections lie at image + dataBase + section offset)
//   20 56 bytes where the CBehaviourLibrary record is built
//   76 section table: (u32 tag, u32 offset) pairs ended by tag 16000
// Sections: 16002 entity types and 16003 event types (count, count pointer
// words, records packed by their own sizes); 16004 behaviours and 16005
// functions (count, count record offsets); 24000 graphs, in graph files only
// (count, count words that become the graph table, graph records packed by
// their own sizes).
// Graph file (".mgd"): u32 not read, u32 block count, then blocks of a u32
// block size (counted from the block's start) and a library image.
//
// Every offset, count and size is checked against the bytes of its image
// before anything is written: records must lie whole inside the image,
// 4-aligned, apart from each other and from the header and section table,
// since the loader writes addresses into them.
#include "behaviour/library_file.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "behaviour/engine_host.h"
#include "behaviour/entity.h"
#include "behaviour/graph.h"
#include "behaviour/memory_pool.h"
#include "behaviour/registry.h"
#include "platform/runtime/byte_cursor.h"

namespace {

// Sizes up to this limit can be rounded up to 4 without wrapping 32 bits.
constexpr uint32_t kMaxValueSize = 0x10000;
constexpr int32_t kMaxExpressionDepth = 256;

// A byte range whose end is exclusive. The 64-bit fields let a base plus a 32-bit offset be
// compared without wrapping.
struct Extent {
  uint64_t start;
  uint64_t end;
};

// The start is counted from the image start, with dataBase already added; the count stays 0 until
// CheckTable reads it.
struct SectionPlace {
  bool present = false;
  uint64_t start = 0;
  uint32_t count = 0;
};

// What a checked image holds, for the construction.
struct CheckedImage {
  // The record vectors hold offsets from the image start in table order, so entry i of a vector
  // belongs to word i of its section's table.
  uint8_t* image = nullptr;
  size_t size = 0;
  SectionPlace entityTypes, events, behaviours, functions, graphs;
  std::vector<uint64_t> entityRecords, eventRecords, behaviourRecords, functionRecords, graphRecords;
};

// Reads by absolute offset and reports failure instead of leaving the bytes it was given.
class ImageReader {
 public:
  ImageReader(const uint8_t* image, size_t size) : cursor(image, size) {}
  bool U32(uint64_t offset, uint32_t* value) {
    // An offset past the end is clamped to size + 1, so the cast to size_t cannot turn a huge
    // 64-bit offset into a small one that looks valid.
    if (!cursor.seek(static_cast<size_t>(std::min<uint64_t>(offset, cursor.size() + 1)))) return false;
    *value = cursor.le32();
    return cursor.ok();
  }
  bool U16(uint64_t offset, uint16_t* value) {
    if (!cursor.seek(static_cast<size_t>(std::min<uint64_t>(offset, cursor.size() + 1)))) return false;
    *value = cursor.le16();
    return cursor.ok();
  }
  // Subtracts rather than adds, so a large offset or length cannot wrap. With 100 bytes, offset 96
  // holds 4 bytes but not 5.
  bool Holds(uint64_t offset, uint64_t bytes) const { return offset <= cursor.size() && bytes <= cursor.size() - offset; }

 private:
  ByteCursor cursor;
};

bool Refuse(const char* what, uint64_t offset) {
  EnginePrint("OXAENGINE_RegisterLibraryImage - %s at offset %llu\n", what, static_cast<unsigned long long>(offset));
  return false;
}

// Sorts the caller's list in place; once sorted by start, comparing neighbours is enough. Ranges
// that touch are allowed: 0 to 100 and 100 to 120 pass, 96 to 120 would not.
bool Disjoint(std::vector<Extent>& extents) {
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
  for (size_t i = 1; i < extents.size(); ++i)
    if (extents[i].start < extents[i - 1].end) return false;
  return true;
}

// A table section: the count, then count words.
bool CheckTable(ImageReader& reader, SectionPlace& place, std::vector<Extent>& extents) {
  // The count must be read first, as the table's length follows from it. The table is recorded as
  // taken, so a record lying over it is found by Disjoint.
  if (!reader.U32(place.start, &place.count)) return Refuse("a section past the end", place.start);
  if (!reader.Holds(place.start + 4, 4ull * place.count)) return Refuse("a section table past the end", place.start);
  extents.push_back({place.start, place.start + 4 + 4ull * place.count});
  return true;
}

// Records packed one after the other by their own sizes (entity and event
// types): a header of `headerSize` bytes whose u16 at sizeOffset is the
// record size and u16 after it the count of 4-byte sizes that follow.
bool CheckPackedRecords(ImageReader& reader, const SectionPlace& place, uint32_t headerSize, uint32_t sizeOffset,
                        uint32_t maxItems, std::vector<uint64_t>& records, std::vector<Extent>& extents) {
  // The first record follows the table directly: a section at 200 with 3 records has its count at
  // 200, its words at 204 and its first record at 216.
  uint64_t at = place.start + 4 + 4ull * place.count;
  for (uint32_t i = 0; i < place.count; ++i) {
    uint16_t recordSize = 0, items = 0;
    if (!reader.Holds(at, headerSize) || !reader.U16(at + sizeOffset, &recordSize) ||
        !reader.U16(at + sizeOffset + 2, &items))
      return Refuse("a type record past the end", at);
    const uint64_t used = headerSize + 4ull * items;
    // A multiple of 4 keeps the next record aligned, given that the section start is. A record may
    // be longer than its sizes need; the extra bytes are stepped over.
    if (recordSize == 0 || recordSize % 4 || recordSize < used || items > maxItems || !reader.Holds(at, recordSize))
      return Refuse("a type record of a bad size", at);
    for (uint32_t k = 0; k < items; ++k) {
      uint32_t itemSize = 0;
      // The result needs no test, since the whole record was found inside the image just above.
      reader.U32(at + headerSize + 4ull * k, &itemSize);
      if (itemSize > kMaxValueSize) return Refuse("a value size too large", at);
    }
    records.push_back(at);
    extents.push_back({at, at + recordSize});
    at += recordSize;
  }
  return true;
}

// Records found through the table's offsets from the section start.
bool CheckOffsetRecords(ImageReader& reader, const SectionPlace& place, bool behaviours,
                        std::vector<uint64_t>& records, std::vector<Extent>& extents) {
  // The table words were checked by CheckTable, so reading an offset cannot fail here; where it
  // leads is still unknown.
  for (uint32_t i = 0; i < place.count; ++i) {
    uint32_t offset = 0;
    reader.U32(place.start + 4 + 4ull * i, &offset);
    const uint64_t at = place.start + offset;
    uint64_t bytes = sizeof(CFunctionDesc);
    if (behaviours) {
      // A behaviour's length depends on its own two counts, which must be read before the record
      // can be measured. With 2 and 1 values, three words, 12 bytes, follow the descriptor.
      uint16_t nIn = 0, nOut = 0;
      if (!reader.U16(at + 28, &nIn) || !reader.U16(at + 30, &nOut)) return Refuse("a behaviour past the end", at);
      bytes = sizeof(CBehaviourDesc) + 4ull * (nIn + nOut);
      // The sizes are read only while the whole record fits; if it does not, the loop is skipped
      // and the check below refuses the record.
      for (uint32_t k = 0; k < 4u * (nIn + nOut) && reader.Holds(at, bytes); k += 4) {
        uint32_t size = 0;
        reader.U32(at + sizeof(CBehaviourDesc) + k, &size);
        if (size > kMaxValueSize) return Refuse("a value size too large", at);
      }
    }
    if (at % 4 || !reader.Holds(at, bytes)) return Refuse("a record outside the image", at);
    records.push_back(at);
    extents.push_back({at, at + bytes});
  }
  return true;
}

// Looks for the image's own address, which ConstructLibrary leaves in the record, and then through
// the linked libraries. It reads the record area, so the image must be known to hold its header.
bool AlreadyRegistered(const uint8_t* image) {
  const auto* record = reinterpret_cast<const CBehaviourLibrary*>(image + kLibraryRecordOffset);
  if (record->header.word == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image))) return true;
  for (CBehaviourLibrary* library = OXAENGINE_GetRegistry()->libraries; library; library = library->next.get())
    if (library->header.get() == image) return true;
  return false;
}

// Goes from the outside in: address and header, section table, the tables of the sections, their
// records, and last the overlap test over everything collected. It only reads the image and fills
// `out`, so a refused image is left as it was.
bool CheckImage(uint8_t* image, size_t size, bool graphFile, CheckedImage& out) {
  out.image = image;
  out.size = size;
  // Addresses inside the image are stored in 32-bit words, so the whole image must lie low enough
  // for them.
  if (reinterpret_cast<uintptr_t>(image) % 4 || reinterpret_cast<uintptr_t>(image) + size >= 0x80000000u)
    return Refuse("an image outside the low game heap", 0);
  ImageReader reader(image, size);
  uint16_t first = 0, last = 0;
  uint32_t dataBase = 0;
  if (size < kSectionTableOffset || !reader.U16(12, &first) || !reader.U16(14, &last) || !reader.U32(16, &dataBase))
    return Refuse("a header past the end", 0);
  if (first > last) return Refuse("a library range that ends before it starts", 12);
  // Its records would be patched twice, offsets read as addresses.
  if (AlreadyRegistered(image)) return Refuse("an image registered before", 0);
  std::vector<Extent> extents;
  uint64_t entry = kSectionTableOffset;
  // The loop ends at the end tag, or with a refusal when the entries run out of the image. Other
  // tags are passed over, and so is a graph section when the image is not from a graph file.
  for (;; entry += 8) {
    uint32_t tag = 0, offset = 0;
    if (!reader.U32(entry, &tag) || !reader.U32(entry + 4, &offset)) return Refuse("a section table without its end", entry);
    if (tag == kSectionEnd) break;
    SectionPlace* place = tag == kSectionEntityTypes ? &out.entityTypes
                          : tag == kSectionEvents    ? &out.events
                          : tag == kSectionBehaviours ? &out.behaviours
                          : tag == kSectionFunctions ? &out.functions
                          : tag == kSectionGraphs && graphFile ? &out.graphs
                                                                : nullptr;
    if (!place) continue;
    if (place->present) return Refuse("a section given twice", entry);
    place->present = true;
    // Added in 64 bits, so a large offset stays large and is refused when CheckTable reads there.
    place->start = static_cast<uint64_t>(dataBase) + offset;
    if (place->start % 4) return Refuse("a section off its alignment", entry);
  }
  // Covers the header, the place of the library record and the section table with its end entry.
  // With two sections the end entry is at 92, so bytes 0 to 100 are taken and no record may lie
  // there.
  extents.push_back({0, entry + 8});
  for (SectionPlace* place : {&out.entityTypes, &out.events, &out.behaviours, &out.functions, &out.graphs})
    if (place->present && !CheckTable(reader, *place, extents)) return false;
  // An entity type keeps its record size at byte 12 and its item count at 14.
  if (out.entityTypes.present &&
      !CheckPackedRecords(reader, out.entityTypes, sizeof(CEntityTypeDesc), 12, kMaxAttributes, out.entityRecords, extents))
    return false;
  // An event type keeps them at bytes 8 and 10. The limit given is the largest u16, so the item
  // count is bounded by the record size alone.
  if (out.events.present &&
      !CheckPackedRecords(reader, out.events, sizeof(CEventTypeDesc), 8, UINT16_MAX, out.eventRecords, extents))
    return false;
  if (out.behaviours.present && !CheckOffsetRecords(reader, out.behaviours, true, out.behaviourRecords, extents))
    return false;
  if (out.functions.present && !CheckOffsetRecords(reader, out.functions, false, out.functionRecords, extents))
    return false;
  if (out.graphs.present) {
    // Only the outer size of a graph is checked here. Its inside depends on descriptors found in
    // the registry, so CheckGraphLayout looks at it after the library is linked.
    uint64_t at = out.graphs.start + 4 + 4ull * out.graphs.count;
    for (uint32_t i = 0; i < out.graphs.count; ++i) {
      uint32_t recordSize = 0;
      if (!reader.U32(at, &recordSize)) return Refuse("a graph past the end", at);
      if (recordSize < sizeof(CBehaviourGraph) || recordSize % 4 || !reader.Holds(at, recordSize))
        return Refuse("a graph of a bad size", at);
      out.graphRecords.push_back(at);
      extents.push_back({at, at + recordSize});
      at += recordSize;
    }
  }
  // This must come after the sections have added their ranges. ConstructLibrary writes into the
  // records, and an overlap would let one patch change another record.
  if (!Disjoint(extents)) return Refuse("records that overlap", 0);
  return true;
}

// The 4 skips the section's count. A section that is absent gives a null table, which goes with a
// count of 0 from its empty record list.
template <typename T>
EngineWord<EngineWord<T>> TableAt(uint8_t* image, const SectionPlace& place) {
  EngineWord<EngineWord<T>> table;
  table.Put(place.present ? reinterpret_cast<EngineWord<T>*>(image + place.start + 4) : nullptr);
  return table;
}

// Builds the library record in the image and patches the four declaration
// sections (the image has been checked).
CBehaviourLibrary* ConstructLibrary(const CheckedImage& checked) {
  uint8_t* image = checked.image;
  auto* library = reinterpret_cast<CBehaviourLibrary*>(image + kLibraryRecordOffset);
  std::memset(library, 0, sizeof *library);
  library->header.Put(image);
  // Both defaults are set before the record loops, which copy them into the descriptors.
  library->defaultBehaviour.PutWord(HandlerWord(UnregisteredBehaviour()));
  library->defaultFunction.PutWord(HandlerWord(UnregisteredFunction()));
  library->entityTypes = TableAt<CEntityTypeDesc>(image, checked.entityTypes);
  library->events = TableAt<CEventTypeDesc>(image, checked.events);
  library->behaviours = TableAt<CBehaviourDesc>(image, checked.behaviours);
  library->functions = TableAt<CFunctionDesc>(image, checked.functions);
  library->entityTypeCount = static_cast<int32_t>(checked.entityRecords.size());
  library->eventCount = static_cast<int32_t>(checked.eventRecords.size());
  library->behaviourCount = static_cast<int32_t>(checked.behaviourRecords.size());
  library->functionCount = static_cast<int32_t>(checked.functionRecords.size());
  for (size_t i = 0; i < checked.entityRecords.size(); ++i) {
    auto* record = reinterpret_cast<CEntityTypeDesc*>(image + checked.entityRecords[i]);
    record->library.Put(library);
    record->record.Put(record);
    record->typeHandler.PutWord(0);
    // From here on the table words hold addresses; what the file had in them is overwritten.
    library->entityTypes.get()[i].Put(record);
  }
  for (size_t i = 0; i < checked.eventRecords.size(); ++i) {
    auto* record = reinterpret_cast<CEventTypeDesc*>(image + checked.eventRecords[i]);
    record->library.Put(library);
    record->record.Put(record);
    library->events.get()[i].Put(record);
  }
  for (size_t i = 0; i < checked.behaviourRecords.size(); ++i) {
    auto* record = reinterpret_cast<CBehaviourDesc*>(image + checked.behaviourRecords[i]);
    // A behaviour starts with the library's default handler, so its descriptor has one even before
    // another is registered.
    record->handler.PutWord(library->defaultBehaviour.word);
    const auto* sizes = reinterpret_cast<const uint32_t*>(record + 1);
    record->inputSizes.Put(sizes);
    // The sizes follow the descriptor, inputs first. With 2 input values the output sizes begin at
    // the third word.
    record->outputSizes.Put(sizes + record->inputValues);
    library->behaviours.get()[i].Put(record);
  }
  for (size_t i = 0; i < checked.functionRecords.size(); ++i) {
    auto* record = reinterpret_cast<CFunctionDesc*>(image + checked.functionRecords[i]);
    record->handler.PutWord(library->defaultFunction.word);
    library->functions.get()[i].Put(record);
  }
  return library;
}

// Takes an image that passed CheckImage. The library found under the same number is removed only
// now, so a refused image leaves it in place.
CBehaviourLibrary* RegisterChecked(const CheckedImage& checked) {
  uint16_t first;
  std::memcpy(&first, checked.image + 12, sizeof first);
  if (CBehaviourLibrary* old = FindLibraryByNumber(first)) RemoveLibrary(old);
  CBehaviourLibrary* library = ConstructLibrary(checked);
  LinkLibrary(library);
  return library;
}

// ---- graphs ----

bool RefuseGraph(const char* what, uint32_t id) {
  EnginePrint("OXAENGINE_LoadGraphs - graph %u refused: %s\n", id, what);
  return false;
}

struct GraphCheck {
  CBehaviourGraph* graph;
  const CBehaviourDesc* descriptor;
  std::vector<int8_t> state;  // expressions: 0 not seen, 1 being walked, 2 done
};

// Follows the patched node pointers, so PatchGraph must have run.
bool ValidAction(const GraphCheck& check, const BehaviourAction& action) {
  const CBehaviourGraph& graph = *check.graph;
  switch (action.kind) {
    case kActionSendToNode:
      return action.a < graph.nodeCount && action.b < NodeEventInputCount(*graph.nodes.get()[action.a].get());
    case kActionFireOutput:
      return action.a < check.descriptor->eventOutputs;
    case kActionSetOutput:
      return action.a < check.descriptor->outputValues;
    default:
      // Execute does nothing for other kinds, so they need no range.
      return true;
  }
}

// A reference is in range and its value has at least `wanted` bytes.
bool ValidReference(const GraphCheck& check, const ValueReference& reference, uint32_t wanted) {
  const CBehaviourGraph& graph = *check.graph;
  switch (reference.kind) {
    case kValueNodeOutput: {
      if (reference.a >= graph.nodeCount) return false;
      const CGraphNode& node = *graph.nodes.get()[reference.a].get();
      return reference.b < NodeOutputCount(node) && NodeOutputSize(node, reference.b) >= wanted;
    }
    case kValueExpression: {
      if (reference.a >= graph.expressionCount) return false;
      // An expression without a function evaluates to the zero value, so the bytes it offers are
      // those of that value.
      const CFunctionDesc* function = graph.expressions.get()[reference.a]->descriptor.get();
      return (function ? function->resultSize : static_cast<uint32_t>(kNullValueBytes)) >= wanted;
    }
    case kValueGraphInput:
      return reference.a < check.descriptor->inputValues && check.descriptor->inputSizes.get()[reference.a] >= wanted;
    case kValueConstant: {
      if (reference.a >= graph.constantCount) return false;
      // The constant's pointer is already patched, so its offset is found again by subtracting the
      // graph's address. The value starts kConstantValueOffset bytes into the constant and must
      // end within the graph record.
      const uint64_t start = static_cast<uint64_t>(graph.constants.get()[reference.a].get() - reinterpret_cast<const uint8_t*>(&graph));
      return start + kConstantValueOffset + wanted <= graph.size;
    }
    default:
      // Evaluate answers other kinds with the zero value, which has 260 bytes: a reader of 260 is
      // accepted, one of 261 refused.
      return wanted <= static_cast<uint32_t>(kNullValueBytes);
  }
}

constexpr uint64_t kNoRingNeed = UINT64_MAX;

// The ring bytes expression `index` needs with its argument trees;
// kNoRingNeed for a cycle or a tree deeper than kMaxExpressionDepth.
uint64_t RingNeed(GraphCheck& check, uint32_t index, int32_t depth) {
  // Walks the arguments depth first and keeps the result in ringNeed, where EvaluateExpression
  // later reads it. An argument used twice is counted twice, although its cached result can serve
  // both uses, so the sum may be larger than a run needs.
  CGraphExpression& expression = *check.graph->expressions.get()[index].get();
  if (check.state[index] == 2) return expression.ringNeed;
  // State 1 means the walk came back to an expression whose arguments are still being walked,
  // which is a cycle.
  if (check.state[index] == 1 || depth > kMaxExpressionDepth) return kNoRingNeed;
  check.state[index] = 1;
  const CFunctionDesc* function = expression.descriptor.get();
  const uint64_t count = (function ? function->fixedArguments : 0u) + uint64_t{expression.extraArguments};
  // The expression's own share is one 8-byte pointer per argument plus its result rounded up to 8.
  // Three arguments and a 6-byte result take 24 + 8 = 32 bytes.
  uint64_t need = ((8 * count + 7) & ~uint64_t{7}) + (((function ? function->resultSize : 0u) + 7u) & ~7u);
  for (uint64_t i = 0; i < count; ++i) {
    const ValueReference& argument = expression.arguments.get()[i];
    // Other kinds take no ring bytes of this graph's own. The range is tested here because the
    // walk can reach an expression whose arguments CheckGraphReferences has not looked at yet.
    if (argument.kind != kValueExpression || argument.a >= check.graph->expressionCount) continue;
    const uint64_t inner = RingNeed(check, argument.a, depth + 1);
    if (inner == kNoRingNeed) return kNoRingNeed;
    // Held at the 32-bit maximum so the sum fits ringNeed and cannot be mistaken for kNoRingNeed.
    need = std::min<uint64_t>(need + inner, UINT32_MAX);
  }
  check.state[index] = 2;
  expression.ringNeed = static_cast<uint32_t>(need);
  return need;
}

// Checks the record's layout against its size (nothing written yet).
bool CheckGraphLayout(CBehaviourGraph* graph, const CBehaviourDesc* descriptor) {
  ImageReader reader(reinterpret_cast<const uint8_t*>(graph), graph->size);
  // The record is followed by the input actions and output references, 8 bytes each, then one
  // offset word per node, expression and constant. With 2 event inputs, 1 output value, 3 nodes, 4
  // expressions and 2 constants that is 24 + 36 = 60 bytes.
  const uint64_t tables = sizeof(CBehaviourGraph) + 8ull * descriptor->eventInputs + 8ull * descriptor->outputValues;
  const uint64_t tablesEnd = tables + 4ull * graph->nodeCount + 4ull * graph->expressionCount + 4ull * graph->constantCount;
  // This has to come before the loop: it bounds the three counts by the record's size, so their
  // 32-bit sum in the loop condition cannot wrap.
  if (tablesEnd > graph->size) return RefuseGraph("tables past its end", graph->id);
  std::vector<Extent> extents{{0, tablesEnd}};
  // One index runs through the three offset tables, which lie end to end: nodes, then expressions,
  // then constants. The offsets count from the start of the graph record.
  for (uint32_t i = 0; i < graph->nodeCount + graph->expressionCount + graph->constantCount; ++i) {
    uint32_t offset = 0;
    reader.U32(tables + 4ull * i, &offset);
    if (offset % 4 || offset < tablesEnd) return RefuseGraph("a record offset inside its tables", graph->id);
    const auto* at = reinterpret_cast<const uint8_t*>(graph) + offset;
    uint64_t bytes = kConstantValueOffset;
    if (i < graph->nodeCount) {
      if (!reader.Holds(offset, sizeof(CGraphNode))) return RefuseGraph("a node past its end", graph->id);
      const auto* node = reinterpret_cast<const CGraphNode*>(at);
      // The behaviour may be unknown. The node then has only its extra events and values, and
      // PatchGraph and the reference checks must count it the same way.
      const CBehaviourDesc* d = FindBehaviour(node->id);
      if (d && (d->eventInputs + node->extraEventInputs > UINT16_MAX ||
                d->eventOutputs + node->extraEventOutputs > UINT16_MAX ||
                d->inputValues + node->extraInputValues > UINT16_MAX ||
                d->outputValues + node->extraOutputValues > UINT16_MAX))
        return RefuseGraph("a node with more than 65535 events or values of a kind", graph->id);
      // A node is followed by its extra sizes, 4 bytes each, then its output actions and input
      // references, 8 bytes each. PatchGraph sets its pointers in this order, so the two must
      // change together.
      bytes = sizeof(CGraphNode) + 4ull * (node->extraInputValues + node->extraOutputValues) +
              8ull * ((d ? d->eventOutputs : 0u) + node->extraEventOutputs) +
              8ull * ((d ? d->inputValues : 0u) + node->extraInputValues);
      if (reader.Holds(offset, bytes))
        for (uint32_t k = 0; k < node->extraInputValues + node->extraOutputValues; ++k) {
          uint32_t size = 0;
          reader.U32(offset + sizeof(CGraphNode) + 4ull * k, &size);
          if (size > kMaxValueSize) return RefuseGraph("a value size too large", graph->id);
        }
    } else if (i < graph->nodeCount + graph->expressionCount) {
      if (!reader.Holds(offset, sizeof(CGraphExpression))) return RefuseGraph("an expression past its end", graph->id);
      const auto* expression = reinterpret_cast<const CGraphExpression*>(at);
      const CFunctionDesc* f = FindFunction(expression->id);
      // An expression is followed by one word per extra argument, then one 8-byte reference per
      // argument, fixed ones included.
      bytes = sizeof(CGraphExpression) + 4ull * expression->extraArguments +
              8ull * ((f ? f->fixedArguments : 0u) + uint64_t{expression->extraArguments});
    }
    // For a constant this covers only the bytes before its value. How long the value must be
    // depends on who reads it, so ValidReference checks that.
    if (!reader.Holds(offset, bytes)) return RefuseGraph("a record past its end", graph->id);
    // Constants are left out of the overlap test: PatchGraph writes nothing into them, so two of
    // them may share bytes.
    if (i < graph->nodeCount + graph->expressionCount) extents.push_back({offset, offset + bytes});
  }
  if (!Disjoint(extents)) return RefuseGraph("records that overlap", graph->id);
  return true;
}

// Turns the offsets into addresses in place, walking the tables in the order CheckGraphLayout
// measured them. The layout must have passed first, and a second run would take addresses for
// offsets.
void PatchGraph(CBehaviourGraph* graph, CBehaviourDesc* descriptor) {
  auto* base = reinterpret_cast<uint8_t*>(graph);
  graph->descriptor.Put(descriptor);
  uint8_t* at = base + sizeof(CBehaviourGraph);
  graph->inputActions.Put(reinterpret_cast<const BehaviourAction*>(at));
  at += 8 * descriptor->eventInputs;
  graph->outputReferences.Put(reinterpret_cast<const ValueReference*>(at));
  at += 8 * descriptor->outputValues;
  graph->nodes.Put(reinterpret_cast<EngineWord<CGraphNode>*>(at));
  at += 4 * graph->nodeCount;
  graph->expressions.Put(reinterpret_cast<EngineWord<CGraphExpression>*>(at));
  at += 4 * graph->expressionCount;
  graph->constants.Put(reinterpret_cast<EngineWord<const uint8_t>*>(at));
  for (uint32_t i = 0; i < graph->nodeCount; ++i) {
    EngineWord<CGraphNode>& entry = graph->nodes.get()[i];
    // The word still holds the file's offset at this point; the Put after it replaces it with the
    // address.
    auto* node = reinterpret_cast<CGraphNode*>(base + entry.word);
    entry.Put(node);
    node->descriptor.Put(FindBehaviour(node->id));
    NodeSetCounts(*node);
    const auto* sizes = reinterpret_cast<const uint32_t*>(node + 1);
    node->extraInputSizes.Put(sizes);
    node->extraOutputSizes.Put(sizes + node->extraInputValues);
    const auto* actions = reinterpret_cast<BehaviourAction*>(const_cast<uint32_t*>(sizes + node->extraInputValues + node->extraOutputValues));
    node->outputActions.Put(actions);
    // With 1 extra input, no extra output and 2 event outputs, the actions start 4 bytes after the
    // first size and the references 16 bytes later, at 20.
    node->inputReferences.Put(reinterpret_cast<const ValueReference*>(actions + NodeEventOutputCount(*node)));
  }
  for (uint32_t i = 0; i < graph->expressionCount; ++i) {
    EngineWord<CGraphExpression>& entry = graph->expressions.get()[i];
    auto* expression = reinterpret_cast<CGraphExpression*>(base + entry.word);
    entry.Put(expression);
    // The lookup happens once, at load. An expression whose function is not registered by now
    // keeps a null descriptor and evaluates to the zero value.
    expression->descriptor.Put(FindFunction(expression->id));
    // Cleared because the file's bytes mean nothing here; RingNeed fills it in.
    expression->ringNeed = 0;
    const auto* words = reinterpret_cast<const uint32_t*>(expression + 1);
    expression->extraWords.Put(words);
    expression->arguments.Put(reinterpret_cast<const ValueReference*>(words + expression->extraArguments));
  }
  for (uint32_t i = 0; i < graph->constantCount; ++i) {
    EngineWord<const uint8_t>& entry = graph->constants.get()[i];
    entry.Put(base + entry.word);
  }
}

// Checks what the patched graph refers to: every action and reference in
// range, every value read as large as its reader wants, expression trees
// without cycles and within the ring.
bool CheckGraphReferences(GraphCheck& check) {
  // Evaluate relies on this pass and does not check ranges while the graph runs, so a new kind of
  // reference or action needs its check here too.
  CBehaviourGraph* graph = check.graph;
  const CBehaviourDesc* d = check.descriptor;
  for (uint32_t i = 0; i < d->eventInputs; ++i)
    if (!ValidAction(check, graph->inputActions.get()[i])) return RefuseGraph("an input action out of range", graph->id);
  for (uint32_t i = 0; i < d->outputValues; ++i)
    if (!ValidReference(check, graph->outputReferences.get()[i], d->outputSizes.get()[i]))
      return RefuseGraph("an output reference out of range", graph->id);
  for (uint32_t n = 0; n < graph->nodeCount; ++n) {
    const CGraphNode& node = *graph->nodes.get()[n].get();
    for (uint32_t i = 0; i < NodeEventOutputCount(node); ++i)
      if (!ValidAction(check, node.outputActions.get()[i])) return RefuseGraph("a node action out of range", graph->id);
    for (uint32_t i = 0; i < NodeInputCount(node); ++i)
      if (!ValidReference(check, node.inputReferences.get()[i], NodeInputSize(node, i)))
        return RefuseGraph("a node input out of range or too small", graph->id);
  }
  // The states must be sized and cleared before the first RingNeed call, which indexes them by
  // expression number.
  check.state.assign(graph->expressionCount, 0);
  const CCircularMemoryPool* ring = Pools().ring;
  for (uint32_t e = 0; e < graph->expressionCount; ++e) {
    const CGraphExpression& expression = *graph->expressions.get()[e].get();
    const CFunctionDesc* f = expression.descriptor.get();
    const uint64_t count = (f ? f->fixedArguments : 0u) + uint64_t{expression.extraArguments};
    for (uint64_t i = 0; i < count; ++i)
      if (!ValidReference(check, expression.arguments.get()[i], 0))
        return RefuseGraph("an argument out of range", graph->id);
    const uint64_t need = RingNeed(check, e, 0);
    if (need == kNoRingNeed) return RefuseGraph("expressions that call themselves or nest too deep", graph->id);
    // EvaluateExpression can restart the ring but not enlarge it, so a tree needing more than the
    // whole ring could not be evaluated. Without a ring there is no size to compare with.
    if (ring && need > static_cast<uint64_t>(ring->Size())) return RefuseGraph("an expression tree larger than the ring", graph->id);
  }
  return true;
}

// The order matters: the layout is checked before PatchGraph writes, the references after it
// because their checks follow the patched pointers, and the sizes come last. A graph refused on
// the way gets no table entry.
bool LoadGraph(CBehaviourLibrary* library, CBehaviourGraph* graph, std::vector<bool>& taken) {
  // The table starts at the library's first element number: with a first of 300, element 302 has
  // index 2.
  const int32_t index = static_cast<int32_t>(ElementNumber(graph->id)) - library->First();
  if (index < 0 || index >= library->GraphCount()) return RefuseGraph("its element number lies outside the graph table", graph->id);
  if (taken[static_cast<size_t>(index)]) return RefuseGraph("a second graph for one element number", graph->id);
  // The descriptor is sought in the registry, so the library that declares this graph's behaviour
  // must be linked before its graphs are loaded.
  CBehaviourDesc* descriptor = FindBehaviour(graph->id);
  if (!descriptor) return RefuseGraph("no library declares its behaviour", graph->id);
  if (!CheckGraphLayout(graph, descriptor)) return false;
  PatchGraph(graph, descriptor);
  GraphCheck check{graph, descriptor, {}};
  if (!CheckGraphReferences(check)) return false;
  ComputeInstanceSizes(graph);
  // Marked only on success, so after a refused graph another record with the same element number
  // can still take the place.
  taken[static_cast<size_t>(index)] = true;
  library->graphs.get()[index].Put(graph);
  return true;
}

}  // namespace

// The library record and descriptors are built inside the image, so the caller must keep the
// memory in place while the library is registered. A graph section in it is ignored.
bool OXAENGINE_RegisterLibraryImage(void* image, size_t size) {
  CheckedImage checked;
  if (!image || !CheckImage(static_cast<uint8_t*>(image), size, false, checked)) return false;
  return RegisterChecked(checked) != nullptr;
}

// Takes no size and stops only at the wanted tag or the end tag, so the image must already be
// known to have a complete section table. Returns null when the tag is absent.
uint8_t* FindSection(uint32_t tag, uint8_t* image) {
  uint32_t dataBase;
  std::memcpy(&dataBase, image + 16, sizeof dataBase);
  for (const uint8_t* entry = image + kSectionTableOffset;; entry += 8) {
    uint32_t entryTag, offset;
    std::memcpy(&entryTag, entry, sizeof entryTag);
    std::memcpy(&offset, entry + 4, sizeof offset);
    if (entryTag == kSectionEnd) return nullptr;
    if (entryTag == tag) return image + dataBase + offset;
  }
}

// Returns the number of graphs loaded, not blocks. Blocks are registered one at a time, so a graph
// finds what its own block, earlier ones and registered libraries declare; a node or expression
// that needs a later block stays without a descriptor.
int32_t OXAENGINE_LoadGraphs(void* file, size_t size) {
  auto* bytes = static_cast<uint8_t*>(file);
  ImageReader reader(bytes, size);
  uint32_t blockCount = 0;
  if (!file || !reader.U32(4, &blockCount)) {
    EnginePrint("OXAENGINE_LoadGraphs - a graph file without its header\n");
    return 0;
  }
  // The composite handler becomes the default of the libraries registered below, so it must exist
  // before any block is touched.
  if (!CompositeHandler()) {
    EnginePrint("OXAENGINE_LoadGraphs - the runtime has not started\n");
    return 0;
  }
  int32_t loaded = 0;
  uint64_t at = 8;
  for (uint32_t block = 0; block < blockCount; ++block) {
    uint32_t blockSize = 0;
    // A bad size ends the whole load, because the next block's place follows from it. Graphs
    // loaded before it stay loaded and are counted.
    if (!reader.U32(at, &blockSize) || blockSize < 4 || blockSize % 4 || !reader.Holds(at, blockSize)) {
      EnginePrint("OXAENGINE_LoadGraphs - block %u of a bad size at offset %llu\n", block, static_cast<unsigned long long>(at));
      return loaded;
    }
    CheckedImage checked;
    CBehaviourLibrary* library = nullptr;
    // The image begins after the 4-byte block size, and the size passed on is smaller by the same
    // amount.
    if (CheckImage(bytes + at + 4, blockSize - 4, true, checked)) library = RegisterChecked(checked);
    // Moved on before the test below, so a refused image costs only its own block. A block at 8
    // with size 120 puts the next one at 128.
    at += blockSize;
    if (!library) continue;
    if (checked.graphs.present) {
      auto* table = reinterpret_cast<EngineWord<CBehaviourGraph>*>(checked.image + checked.graphs.start + 4);
      // The file's words are cleared, so an element whose graph is missing or refused has a null
      // entry instead of stray bytes.
      std::memset(table, 0, 4ull * checked.graphs.count);
      library->graphs.Put(table);
    }
    library->SetDefaultBehaviour(CompositeHandler());
    // One flag per table entry; LoadGraph uses it to refuse a second graph for the same element.
    std::vector<bool> taken(checked.graphs.count, false);
    // A refused graph does not stop the others, and the library stays registered even if none of
    // its graphs is accepted.
    for (uint64_t record : checked.graphRecords)
      if (LoadGraph(library, reinterpret_cast<CBehaviourGraph*>(checked.image + record), taken)) ++loaded;
  }
  return loaded;
}
