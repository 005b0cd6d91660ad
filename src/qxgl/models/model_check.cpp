/*
 * Decides whether a model record in module memory may be drawn, by following its whole tree before
 * anything uses it. The first pass tests that each table, text and child lies inside the module,
 * and along the way collects the byte ranges the tree reads and those that will be written later.
 * The second pass compares the two collections, because a write landing in a checked table would
 * make the verdict worthless. The passes must run in that order on one checker, and the first
 * failure prints a reason and refuses the record.
 */
#include "qxgl/models/model_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/models/model.h"

namespace QXGL {
namespace {

// Counts visits, not distinct records. Children shared by several parents are checked once per
// path, which could multiply at each level without this bound.
constexpr int32_t kMaxRecordsChecked = 4096;
constexpr uint64_t kTarBytes = 48;

// Byte ranges [start, end) of the module.
using Range = std::pair<const uint8_t*, const uint8_t*>;

Range RangeOf(const void* at, uint64_t bytes) {
  const auto* start = static_cast<const uint8_t*>(at);
  return {start, start + bytes};
}

// The words a model writes when it is constructed (its geoprim table's bound
// word) and at each draw (its assignments), when they lie in the module.
void AddModelWrites(const Model& model, const DynamicLoader& module, std::vector<Range>& writes) {
  const uint32_t* table = model.geoprimTable.get();
  if (table && module.BytesAt(table) >= 4) writes.push_back(RangeOf(table, 4));
  const uint32_t* list = model.assignments.get();
  // A malformed list is passed over here, and Assignments refuses it if it belongs to the tree.
  // Dividing the room by 8 avoids multiplying the count, where 0x20000000 pairs times 8 would wrap
  // to 0 in 32 bits.
  if (!list || reinterpret_cast<uintptr_t>(list) % 4 != 0 || module.BytesAt(list) < 4 ||
      module.BytesAt(list + 1) / 8 < *list)
    return;
  for (uint32_t a = 0; a < *list; ++a) {
    const void* address = WordAddress(list[1 + 2 * a]);
    // Targets outside the module are left out, since the reads they are compared with all lie
    // inside it.
    if (module.BytesAt(address) >= 4) writes.push_back(RangeOf(address, 4));
  }
}

// Checks one model tree. What the tree reads (its records, tables and
// argument blocks) must lie off everything written after the check: the
// module's other typed objects, the render methods' programs (a draw writes
// their buffer words), the bound words and assignment targets of every model
// of the module, the TARs of the tree's texture groups, and the frame stamp
// each record of the tree gets at its draw.
class RecordChecker {
 public:
  explicit RecordChecker(const DynamicLoader& module) : module(module) {
    int32_t cursor = 0;
    void* method = nullptr;
    // The cursor carries the position from one call to the next, and is set back to 0 before the
    // models are listed.
    while (module.GetSymbolAddress("RenderMethod", &cursor, &method)) {
      methods.push_back(method);
      const auto* record = static_cast<const RenderMethod*>(method);
      if (const uint32_t bytes = RenderMethod::BoundProgramBytes(record))
        programs.push_back(RangeOf(record->program.get(), bytes));
    }
    cursor = 0;
    void* model = nullptr;
    while (module.GetSymbolAddress("Model", &cursor, &model)) {
      // Each model symbol is listed, but its fields are read only when the record is aligned and
      // whole.
      models.push_back(model);
      if (reinterpret_cast<uintptr_t>(model) % 4 == 0 && module.BytesAt(model) >= sizeof(Model))
        AddModelWrites(*static_cast<const Model*>(model), module, writes);
    }
  }

  // After Check: false (a debug print) when something written after the
  // check would change what the tree reads.
  bool WritesSpareTheReads(const Model& model) {
    // The tree's assignments run at every draw: none may change an object
    // of the module or a program after its check.
    for (const uint8_t* target : targets) {
      if (module.OverlapsTypedRecord(target, 4)) return Fail(model, "an assignment writes into an object of the module");
      // Ranges exclude their end. Against a program at [100, 200), a target at 98 overlaps, while
      // targets at 96 and at 200 do not.
      for (const Range& program : programs)
        if (target < program.second && target + 4 > program.first)
          return Fail(model, "an assignment writes into a render method's program");
    }
    // The programs join the writes for the search below, since a draw changes words in them.
    writes.insert(writes.end(), programs.begin(), programs.end());
    // All records have the same size, so once sorted only neighbours need comparing. Equal
    // addresses are allowed, because one record may be reached by several paths. Starts 200 bytes
    // apart overlap, starts 224 apart just touch.
    std::sort(records.begin(), records.end());
    for (size_t i = 1; i < records.size(); ++i)
      if (records[i] != records[i - 1] && records[i] < records[i - 1] + sizeof(Model))
        return Fail(model, "two records of its tree overlap");
    for (const uint8_t* record : records) {
      // A record that is itself a listed model would collide with its own entry, so it is named as
      // the one to ignore.
      const bool typed = std::find(models.begin(), models.end(), record) != models.end();
      if (module.OverlapsTypedRecord(record, sizeof(Model), typed ? record : nullptr))
        return Fail(model, "a record of its tree lies over another object of the module");
    }
    for (const Range& read : reads)
      if (module.OverlapsTypedRecord(read.first, read.second - read.first))
        return Fail(model, "a table of its tree lies over an object of the module");
    // A record is read up to its frame stamp, the one word its draw writes.
    for (const uint8_t* record : records) reads.push_back(RangeOf(record, offsetof(Model, frameStamp)));
    // The records were added to the reads only after the typed-object test above, as a record may
    // be such an object itself. Sorting by start prepares the search below.
    std::sort(reads.begin(), reads.end());
    // Furthest end among the reads up to each one, for the overlap search.
    std::vector<const uint8_t*> furthest(reads.size());
    // The last read before a write need not be the one that reaches it. With reads [0, 100) and
    // [10, 20), a write at [50, 54) is caught only because the furthest end is still 100 at the
    // second read.
    for (size_t i = 0; i < reads.size(); ++i) furthest[i] = std::max(i ? furthest[i - 1] : nullptr, reads[i].second);
    for (const Range& write : writes) {
      // Finds how many reads start before the write ends. One of them overlaps exactly when their
      // furthest end lies past the write's start.
      const auto after = std::lower_bound(reads.begin(), reads.end(), write.second,
                                          [](const Range& read, const uint8_t* end) { return read.first < end; });
      const size_t count = static_cast<size_t>(after - reads.begin());
      if (count && furthest[count - 1] > write.first)
        return Fail(model, "a word written by a draw or a constructor lies in a record or table it reads");
    }
    return true;
  }

  // Checks one record and then, through Chain, everything below it. Each call adds to the shared
  // lists, so they describe the whole tree only once the outermost call has returned true.
  bool Check(const Model& model, int32_t depth) {
    // The 4096th visit still passes and the next one is refused.
    if (++checked > kMaxRecordsChecked) return Fail(model, "more than %d records in its tree", kMaxRecordsChecked);
    // Must come before any field of the record is read.
    if (!Inside(&model, sizeof(Model))) return Fail(model, "a record at %p outside the module", &model);
    records.push_back(reinterpret_cast<const uint8_t*>(&model));
    // The constructor collected writes only from listed models, and a child need not be one. A
    // model entered twice does no harm, as the search asks only whether ranges overlap.
    writes.push_back(RangeOf(&model.frameStamp, 4));
    AddModelWrites(model, module, writes);
    return Parameters(model) && Parts(model) && Geoprims(model) && Textures(model) && Assignments(model) &&
           Chain(model, model.sameMatrixChildren.get(), depth) && Chain(model, model.localMatrixChildren.get(), depth) &&
           Chain(model, model.productChildren.get(), depth);
  }

 private:
  // Returns false so that a failing test can print and return in one statement. Reasons longer
  // than 159 characters are cut.
  __attribute__((format(printf, 2, 3))) static bool Fail(const Model& model, const char* format, ...) {
    char reason[160];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    Print(0, "QXGL::Model::Construct - record at %p refused: %s\n", static_cast<const void*>(&model), reason);
    return false;
  }
  // Word data: aligned to its words and whole inside the module.
  bool Inside(const void* address, uint64_t bytes) const {
    // The size is 64 bits wide so that a huge count cannot wrap: 0x40000000 words are 4 GiB here,
    // but would come to 0 bytes in 32 bits.
    return address && reinterpret_cast<uintptr_t>(address) % 4 == 0 && module.BytesAt(address) >= bytes;
  }
  bool Text(const char* text) const {
    // The terminator must be found before the module ends, because the lookups later run strcmp,
    // strstr and strncmp on these texts without a limit.
    const uint32_t room = text ? module.BytesAt(text) : 0;
    return room > 0 && std::memchr(text, 0, room) != nullptr;
  }
  static uint32_t Word(const uint32_t* at) { return *at; }
  void Read(const void* at, uint64_t bytes) {
    if (at && bytes) reads.push_back(RangeOf(at, bytes));
  }

  bool Parameters(const Model& model) {
    // The same mask as in FindParameter, so both walk the same number of entries.
    const uint32_t count = model.parameterCount & 0x0FFFFFFFu;
    if (count > 0 && !Inside(model.parameterTable.get(), uint64_t{count} * 16))
      return Fail(model, "the parameter table of %u entries lies outside the module", count);
    // Render objects look parameters up by name: every name is a text of the module.
    const uint32_t* entries = model.parameterTable.get();
    for (uint32_t p = 0; p < count; ++p)
      if (!Text(static_cast<const char*>(WordAddress(entries[4 * p]))))
        return Fail(model, "the name of parameter %u is not a text of the module", p);
    return true;
  }

  bool Parts(const Model& model) {
    const uint32_t parts = model.partCount;
    if (parts == 0) return true;
    const Word32<const char>* names = model.partNames.get();
    if (!Inside(names, uint64_t{parts} * 4)) return Fail(model, "the names of %u parts lie outside the module", parts);
    for (uint32_t p = 0; p < parts; ++p)
      if (!Text(names[p].get())) return Fail(model, "the name of part %u is not a text of the module", p);
    // One leading word and four bytes a part, so 5 parts need 24 bytes.
    if (!Inside(model.partRecords.get(), 4 + uint64_t{parts} * 4))
      return Fail(model, "the records of %u parts lie outside the module", parts);
    Read(names, uint64_t{parts} * 4);
    Read(model.partRecords.get(), 4 + uint64_t{parts} * 4);
    return true;
  }

  bool Geoprims(const Model& model) {
    const uint32_t* table = model.geoprimTable.get();
    if (!table) return true;
    if (!Inside(table, 4)) return Fail(model, "the geoprim table lies outside the module");
    // The first word is the bound word, which Construct writes. It is left out of the reads, or
    // the table would collide with its own mark.
    const uint32_t* cursor = table + 1;
    // One list for each part, or a single list without parts, exactly as RunGeoprims walks them.
    for (uint32_t list = 0; list < std::max(model.partCount, 1u); ++list) {
      // The count word is tested before it is used to size the list behind it.
      if (!Inside(cursor, 4) || !Inside(cursor + 1, uint64_t{Word(cursor)} * 4))
        return Fail(model, "the geoprims of part %u lie outside the module", list);
      const uint32_t count = Word(cursor);
      Read(cursor, 4 + uint64_t{count} * 4);
      const auto* geoprims = reinterpret_cast<const Word32<ArgumentBlock>*>(cursor + 1);
      for (uint32_t g = 0; g < count; ++g) {
        const ArgumentBlock* geoprim = geoprims[g].get();
        if (!Inside(geoprim, 4)) return Fail(model, "geoprim %u of part %u lies outside the module", g, list);
        const auto* method = static_cast<const RenderMethod*>(WordAddress(geoprim->reserved));
        // The search comes first, so the method is followed only when it is one of the module's
        // own symbols.
        if (std::find(methods.begin(), methods.end(), method) == methods.end() || !RenderMethod::IsBound(method))
          return Fail(model, "geoprim %u of part %u names no render method of the module", g, list);
        // Every run reads argument 0 ("Parameters"), whatever the method names.
        const uint64_t bytes = 4 + uint64_t{static_cast<uint32_t>(std::max(method->ParameterCount(), 1))} * 8;
        // The first word plus 8 bytes an argument: 3 parameters need 28 bytes, and none still
        // needs 12.
        if (!Inside(geoprim, bytes)) return Fail(model, "the arguments of geoprim %u of part %u run past the module", g, list);
        Read(geoprim, bytes);
        // Every run reads the four words "Parameters" leads to, and the
        // technique selector's value when the method has one.
        const void* parameters = geoprim->arguments[0].data.get();
        // A null pointer is accepted here, and only a set one has to lead into the module.
        if (parameters && !Inside(parameters, sizeof(MethodParameters)))
          return Fail(model, "the parameters of geoprim %u of part %u lie outside the module", g, list);
        // Tested before the selector indexes the arguments, whose extent was checked for this many
        // entries. A negative selector means there is none.
        if (method->selector >= std::max(method->ParameterCount(), 1))
          return Fail(model, "the method of geoprim %u of part %u selects by an argument it lacks", g, list);
        const void* selector = method->selector >= 0 ? geoprim->arguments[method->selector].data.get() : nullptr;
        if (selector && !Inside(selector, 2))
          return Fail(model, "the technique selector of geoprim %u of part %u lies outside the module", g, list);
      }
      // Past the count word and its geoprims, to the next part's count.
      cursor += 1 + count;
    }
    return true;
  }

  bool Textures(const Model& model) {
    const uint32_t* cursor = model.textureTable.get();
    if (!cursor) return true;
    // The variations of a TAR lie one after another, so 3 of them take 144 bytes. A count of 0
    // still takes 48, matching VariationTar, which allows index 0 then.
    const uint64_t tarBytes = kTarBytes * std::max(model.variationCount, 1u);
    for (;;) {
      // Tested again for each group, so a table without its closing zero word is refused at the
      // module's end.
      if (!Inside(cursor, 4)) return Fail(model, "the texture table runs past the module");
      const auto* group = reinterpret_cast<const Word32<const char>*>(cursor);
      if (group->word == 0) return true;
      if (!Text(group->get()) || !Inside(cursor + 1, 4) || !Inside(cursor + 2, uint64_t{Word(cursor + 1)} * 4))
        return Fail(model, "a texture group lies outside the module");
      const uint32_t count = Word(cursor + 1);
      Read(cursor, 8 + uint64_t{count} * 4);
      const auto* tars = reinterpret_cast<const Word32<TAR>*>(cursor + 2);
      for (uint32_t t = 0; t < count; ++t) {
        if (!Inside(tars[t].get(), tarBytes))
          return Fail(model, "TAR %u of group \"%s\" lies outside the module", t, group->get());
        // The whole span counts as written, because moving a group to another shape changes its
        // TARs after the check.
        writes.push_back(RangeOf(tars[t].get(), tarBytes));
      }
      cursor += 2 + count;
    }
  }

  bool Assignments(const Model& model) {
    const uint32_t* list = model.assignments.get();
    if (!list) return true;
    if (!Inside(list, 4) || !Inside(list + 1, uint64_t{Word(list)} * 8))
      return Fail(model, "the assignment list lies outside the module");
    Read(list, 4 + uint64_t{Word(list)} * 8);
    for (uint32_t a = 0; a < Word(list); ++a) {
      const void* address = WordAddress(list[1 + 2 * a]);
      // A target is either a whole word of the module or an address held by the library's symbol
      // pool.
      if (!Inside(address, 4) && !(address && GlobalSymbolPool().HoldsAddress(address)))
        return Fail(model, "assignment %u writes neither the module nor a library variable", a);
      // Only module targets are kept, for the tests against typed objects and programs.
      if (Inside(address, 4)) targets.push_back(static_cast<const uint8_t*>(address));
    }
    return true;
  }

  bool Chain(const Model& parent, const Model* child, int32_t depth) {
    std::vector<const Model*> siblings;
    for (; child; child = child->next.get()) {
      // Tested inside the loop, so a model at depth 32 passes as long as it has no children. This
      // is the depth at which RenderTree stops too.
      if (depth + 1 > Model::kMaxDepth) return Fail(parent, "children nest deeper than %d", Model::kMaxDepth);
      // Finds loops along one chain only. A child that leads back to an ancestor goes one level
      // deeper each time round and is stopped by the depth limit.
      if (std::find(siblings.begin(), siblings.end(), child) != siblings.end())
        return Fail(parent, "a chain of children loops");
      siblings.push_back(child);
      // Comes before the loop reads the child's next pointer.
      if (!Inside(child, sizeof(Model))) return Fail(parent, "a child at %p outside the module", child);
      if (!Check(*child, depth + 1)) return false;
    }
    return true;
  }

  const DynamicLoader& module;
  std::vector<void*> methods;
  std::vector<void*> models;
  // Start of each record visited, with repeats.
  std::vector<const uint8_t*> records;
  std::vector<Range> reads;
  std::vector<Range> writes;
  std::vector<Range> programs;
  // Module words that the tree's assignments write.
  std::vector<const uint8_t*> targets;
  int32_t checked = 0;
};

}  // namespace

// Uses a new checker for each record, since its lists only grow and would otherwise mix the reads
// of different trees.
bool CheckModelRecord(const Model& model, const DynamicLoader& module) {
  RecordChecker checker(module);
  return checker.Check(model, 0) && checker.WritesSpareTheReads(model);
}

}  // namespace QXGL
