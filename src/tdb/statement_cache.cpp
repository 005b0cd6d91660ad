#include "tdb/statement_cache.h"

#include <cstring>
#include <vector>

#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/statement.h"
#include "tdb/status.h"

namespace {

constexpr uint32_t SLOTS = 256;
// Long enough for a roster row's insert (69 arguments, 1.7 KB of text).
constexpr size_t MAX_TEXT = 4096;
constexpr uint32_t MAX_ARGUMENTS = 128;

enum Place : uint8_t { CURSOR, TARGET, ITEM, NODE_LEFT, NODE_RIGHT };

// Where one argument lands, and the placeholder that consumed it.
struct Binding {
  uint8_t place;
  uint8_t placeholder;
  uint16_t index;
};

// A kept text: its parsed record and entries as the parser left them, the
// addresses they had (to move pointers between entries and into the literal
// space over to a new record), and where each argument goes.
struct Entry {
  void* block;  // all of the arrays below, one allocation
  size_t blockSize;
  uint64_t hash;
  std::string_view text;
  TdbStatement record;
  TdbValueItem* items;
  TdbTarget* targets;
  TdbTableEntry* tables;
  TdbExprNode* nodes;
  uintptr_t oldNodes;
  uintptr_t oldLiterals;
  Binding bindings[MAX_ARGUMENTS];
  TdbArg::Type types[MAX_ARGUMENTS];
  uint32_t argumentCount;
  // A fetch whose arguments are only its cursor and targets: it runs from the
  // entry itself, its items resolved in place for the cursor of this serial.
  bool fetchOnly;
  uint64_t resolvedFor;
};

Entry* slots = nullptr;
uint32_t kept = 0;

// Texts found lately by the address the caller passed them at (statement texts
// are mostly literals): a repeated text is found without hashing it, its bytes
// still compared with the kept text's.
constexpr uint32_t RECENT = 64;
struct Recent {
  const char* data;
  const Entry* entry;
};
Recent recent[RECENT];

uint32_t recentPlace(const char* data) {
  return uint32_t((reinterpret_cast<uintptr_t>(data) * 0x9E3779B97F4A7C15ull) >> 58);
}

// A hash of the text taken eight bytes at a time.
uint64_t hashOf(std::string_view text) {
  uint64_t hash = 1469598103934665603ull ^ text.size();
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text.data() + at, text.size() - at);
  hash = (hash ^ tail) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 32);
}

bool shapedByArguments(std::string_view text) {
  for (const char* placeholder : {"%r", "%E", "%S", "%i"})
    if (text.find(placeholder) != std::string_view::npos) return true;
  return false;
}

void releaseEntry(Entry& entry) {
  if (entry.block) {
    TDB_Release(TDB_Engine().context, entry.block, entry.blockSize);
    --kept;
  }
  entry = Entry{};
}

// Marker arguments of the same types, each landing somewhere no literal and no
// other marker does (checked after the parse).
static_assert(0x5A + MAX_ARGUMENTS - 1 <= 0xFF, "integer markers keep distinct low bytes");

struct Markers {
  std::vector<TdbArg> args;
  char bytes[MAX_ARGUMENTS][8] = {};
};

TdbArg markerFor(const TdbArg& real, uint32_t i, Markers& markers) {
  using Type = TdbArg::Type;
  void* unique = markers.bytes[i];
  switch (real.type) {
    // Every marker differs from the others in its low byte, so that a one-byte
    // placeholder's marker is found as well.
    case Type::Integer: return TdbArg(int64_t(0x5A + i + (uint64_t(i) << 8) + (uint64_t(0x5A5A) << 16)));
    case Type::Double: return TdbArg(1000000.5 + i);
    case Type::Text: return TdbArg(static_cast<const char*>(unique));
    case Type::Bytes: return TdbArg(TdbBytes{unique, 0});
    case Type::Buffer: return TdbArg(TdbBuffer{unique, real.size});
    default: {
      TdbArg marker = real;
      marker.pointer = unique;
      return marker;
    }
  }
}

bool sameOperand(const TdbOperand& a, const TdbOperand& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == TDB_OPERAND_TEXT || a.kind == TDB_OPERAND_BINARY) return a.address == b.address;
  return a.word == b.word;
}

// Finds the one place of each marker; false when one is missing or ambiguous.
bool findBindings(const TdbStatement& s, const Markers& markers, const uint8_t* kinds, Entry& entry) {
  for (uint32_t i = 0; i < entry.argumentCount; ++i) {
    const TdbArg& marker = markers.args[i];
    const uint8_t placeholder = kinds[i];
    int found = 0;
    auto note = [&](Place place, uint32_t index) {
      entry.bindings[i] = Binding{uint8_t(place), placeholder, uint16_t(index)};
      ++found;
    };
    if (placeholder == TDB_TOKEN_C) {
      if (s.cursor == marker.pointer) note(CURSOR, 0);
    } else {
      for (uint16_t t = 0; t < s.targetCount; ++t)
        if (s.targets[t].address == marker.pointer && s.targets[t].kind == placeholder) note(TARGET, t);
      if (found == 0) {
        // A value: every operand that could hold it is looked at, so that a
        // literal equal to the marker makes the text unkept rather than misbound.
        const TdbOperand value = TDB_ArgumentOperand(placeholder, marker);
        for (uint16_t k = 0; k < s.itemCount; ++k)
          if (sameOperand(s.items[k].value, value)) note(ITEM, k);
        for (uint16_t n = 0; n < s.nodeCount; ++n) {
          if (sameOperand(s.nodes[n].left, value)) note(NODE_LEFT, n);
          if (sameOperand(s.nodes[n].right, value)) note(NODE_RIGHT, n);
        }
      }
    }
    if (found != 1) return false;
  }
  return true;
}

template <typename T>
T* carve(uint8_t*& at, size_t count) {
  T* array = reinterpret_cast<T*>(at);
  at += (count * sizeof(T) + 7) / 8 * 8;
  return array;
}

template <typename T>
size_t carved(size_t count) {
  return (count * sizeof(T) + 7) / 8 * 8;
}

// An operand of a copied record: a sub-node or a text literal of the kept record
// points into the new record instead.
void moveOperand(TdbOperand& operand, const Entry& entry, TdbStatement* s) {
  if (TDB_IsSubNode(operand.kind) && operand.node) {
    operand.node = s->nodes + (reinterpret_cast<uintptr_t>(operand.node) - entry.oldNodes) / sizeof(TdbExprNode);
  } else if (operand.kind == TDB_OPERAND_TEXT) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(operand.address);
    if (address >= entry.oldLiterals && address < entry.oldLiterals + TDB_LITERAL_SPACE)
      operand.address = s->literals + (address - entry.oldLiterals);
  }
}

TdbExprNode* movedNode(TdbExprNode* node, const Entry& entry, TdbStatement* s) {
  if (!node) return nullptr;
  return s->nodes + (reinterpret_cast<uintptr_t>(node) - entry.oldNodes) / sizeof(TdbExprNode);
}

}  // namespace

namespace {

const Entry* findEntry(std::string_view text) {
  Recent& seen = recent[recentPlace(text.data())];
  if (seen.entry && seen.data == text.data() && seen.entry->block && seen.entry->text == text) return seen.entry;
  const uint64_t hash = hashOf(text);
  const Entry& entry = slots[hash % SLOTS];
  if (!entry.block || entry.hash != hash || entry.text != text) return nullptr;
  seen = Recent{text.data(), &entry};
  return &entry;
}

// The kept entry of a text whose arguments match the kept ones in number and type.
Entry* matchingEntry(std::string_view text, std::span<const TdbArg> arguments) {
  if (!slots) return nullptr;
  Entry* entry = const_cast<Entry*>(findEntry(text));
  if (!entry || entry->argumentCount != arguments.size()) return nullptr;
  for (uint32_t i = 0; i < entry->argumentCount; ++i)
    if (arguments[i].type != entry->types[i]) return nullptr;
  return entry;
}

bool onlyCursorAndTargets(const Entry& entry) {
  if (entry.record.kind != TDB_STATEMENT_FETCH || entry.record.targetCount > TDB_MAX_CACHED_FETCH_TARGETS) return false;
  for (uint32_t i = 0; i < entry.argumentCount; ++i)
    if (entry.bindings[i].place != CURSOR && entry.bindings[i].place != TARGET) return false;
  return true;
}

}  // namespace

bool TDB_FetchFromCache(std::string_view text, std::span<const TdbArg> arguments,
                        std::span<TdbTarget, TDB_MAX_CACHED_FETCH_TARGETS> space, TdbCachedFetch* fetch) {
  // Other statements leave at their first letter, so that they are looked up once only.
  const size_t first = text.find_first_not_of(" \t\n\f\r");
  if (first == std::string_view::npos || (text[first] | 0x20) != 'f') return false;
  Entry* entry = matchingEntry(text, arguments);
  if (!entry || !entry->fetchOnly) return false;
  const TdbStatement& kept = entry->record;
  if (!TDB_HasRoomFor(kept.itemCount, kept.targetCount, kept.tableCount, kept.nodeCount)) return false;
  std::memcpy(space.data(), entry->targets, kept.targetCount * sizeof(TdbTarget));
  fetch->cursor = kept.cursor;
  for (uint32_t i = 0; i < entry->argumentCount; ++i) {
    const Binding& binding = entry->bindings[i];
    if (binding.place == CURSOR)
      fetch->cursor = static_cast<TdbCursorHandle*>(const_cast<void*>(arguments[i].pointer));
    else
      TDB_ArgumentTarget(binding.placeholder, arguments[i], &space[binding.index]);
  }
  fetch->items = std::span(entry->items, kept.itemCount);
  fetch->targets = std::span(space.data(), kept.targetCount);
  fetch->resolvedFor = &entry->resolvedFor;
  return true;
}

TdbStatement* TDB_StatementFromCache(std::string_view text, std::span<const TdbArg> arguments) {
  const Entry* found = matchingEntry(text, arguments);
  if (!found) return nullptr;
  const Entry& entry = *found;
  TdbStatement* s = TDB_StartStatement(false);
  if (!s) return nullptr;
  const TdbStatement& kept = entry.record;
  if (!TDB_TakeEntries(s, kept.itemCount, kept.targetCount, kept.tableCount, kept.nodeCount)) {
    TDB_FinishStatement(s);
    return nullptr;
  }
  TdbValueItem* items = s->items;
  TdbTarget* targets = s->targets;
  TdbTableEntry* tables = s->tables;
  TdbExprNode* nodes = s->nodes;
  // The record as the parser left it, but for its entries (already taken) and
  // its lexer (used only while parsing).
  s->verb = kept.verb;
  s->kind = kept.kind;
  s->slot = kept.slot;
  s->targetSlot = kept.targetSlot;
  s->targetTable = kept.targetTable;
  s->cursor = kept.cursor;
  s->indexCode = kept.indexCode;
  s->unique = kept.unique;
  s->allFields = kept.allFields;
  s->condition = kept.condition;
  s->sortKeyCount = kept.sortKeyCount;
  std::memcpy(s->sortKeys, kept.sortKeys, kept.sortKeyCount * sizeof(TdbSortKey));
  s->literalsUsed = kept.literalsUsed;
  std::memcpy(s->literals, kept.literals, kept.literalsUsed);
  std::memcpy(items, entry.items, kept.itemCount * sizeof(TdbValueItem));
  std::memcpy(targets, entry.targets, kept.targetCount * sizeof(TdbTarget));
  std::memcpy(tables, entry.tables, kept.tableCount * sizeof(TdbTableEntry));
  std::memcpy(nodes, entry.nodes, kept.nodeCount * sizeof(TdbExprNode));
  for (uint16_t k = 0; k < s->itemCount; ++k) moveOperand(items[k].value, entry, s);
  for (uint16_t n = 0; n < s->nodeCount; ++n) {
    moveOperand(nodes[n].left, entry, s);
    moveOperand(nodes[n].right, entry, s);
  }
  for (uint8_t t = 0; t < s->tableCount; ++t) tables[t].joinCondition = movedNode(tables[t].joinCondition, entry, s);
  s->condition = movedNode(s->condition, entry, s);
  for (uint32_t i = 0; i < entry.argumentCount; ++i) {
    const Binding& binding = entry.bindings[i];
    const TdbArg& argument = arguments[i];
    switch (binding.place) {
      case CURSOR: s->cursor = static_cast<TdbCursorHandle*>(const_cast<void*>(argument.pointer)); break;
      case TARGET: TDB_ArgumentTarget(binding.placeholder, argument, &targets[binding.index]); break;
      case ITEM: items[binding.index].value = TDB_ArgumentOperand(binding.placeholder, argument); break;
      case NODE_LEFT: nodes[binding.index].left = TDB_ArgumentOperand(binding.placeholder, argument); break;
      default: nodes[binding.index].right = TDB_ArgumentOperand(binding.placeholder, argument); break;
    }
  }
  s->nextArgument = entry.argumentCount;
  return s;
}

bool TDB_MayCacheStatement(std::string_view text, std::span<const TdbArg> arguments) {
  return text.size() <= MAX_TEXT && arguments.size() <= MAX_ARGUMENTS && !shapedByArguments(text);
}

void TDB_CacheStatement(std::string_view text, std::span<const TdbArg> arguments) {
  if (!TDB_MayCacheStatement(text, arguments)) return;
  if (!slots) {
    void* block = nullptr;
    if (TDB_Allocate(TDB_Engine().context, SLOTS * sizeof(Entry), &block, "TDB_CacheStatement") != TDB_OK) return;
    slots = static_cast<Entry*>(block);
  }
  // The marker parse, in a record of its own above the caller's statement (none
  // free: the text is not kept).
  static Markers markers;
  markers.args.clear();
  for (uint32_t i = 0; i < arguments.size(); ++i) markers.args.push_back(markerFor(arguments[i], i, markers));
  uint8_t kinds[MAX_ARGUMENTS] = {};
  TdbStatement* parsed = nullptr;
  if (TDB_ParseStatementRecording(text, std::span<const TdbArg>(markers.args), kinds, &parsed) != TDB_OK) return;
  Entry fresh{};
  fresh.argumentCount = uint32_t(arguments.size());
  for (uint32_t i = 0; i < fresh.argumentCount; ++i) fresh.types[i] = arguments[i].type;
  const bool bound = findBindings(*parsed, markers, kinds, fresh);
  if (bound) {
    fresh.blockSize = carved<char>(text.size()) + carved<TdbValueItem>(parsed->itemCount) +
                      carved<TdbTarget>(parsed->targetCount) + carved<TdbTableEntry>(parsed->tableCount) +
                      carved<TdbExprNode>(parsed->nodeCount);
    if (TDB_Allocate(TDB_Engine().context, fresh.blockSize, &fresh.block, "TDB_CacheStatement") == TDB_OK) {
      auto* at = static_cast<uint8_t*>(fresh.block);
      char* textCopy = carve<char>(at, text.size());
      std::memcpy(textCopy, text.data(), text.size());
      fresh.text = std::string_view(textCopy, text.size());
      fresh.hash = hashOf(text);
      fresh.items = carve<TdbValueItem>(at, parsed->itemCount);
      fresh.targets = carve<TdbTarget>(at, parsed->targetCount);
      fresh.tables = carve<TdbTableEntry>(at, parsed->tableCount);
      fresh.nodes = carve<TdbExprNode>(at, parsed->nodeCount);
      std::memcpy(fresh.items, parsed->items, parsed->itemCount * sizeof(TdbValueItem));
      std::memcpy(fresh.targets, parsed->targets, parsed->targetCount * sizeof(TdbTarget));
      std::memcpy(fresh.tables, parsed->tables, parsed->tableCount * sizeof(TdbTableEntry));
      std::memcpy(fresh.nodes, parsed->nodes, parsed->nodeCount * sizeof(TdbExprNode));
      fresh.record = *parsed;
      fresh.record.lexer = TdbLexer{};
      fresh.oldNodes = reinterpret_cast<uintptr_t>(parsed->nodes);
      fresh.oldLiterals = reinterpret_cast<uintptr_t>(parsed->literals);
      fresh.fetchOnly = onlyCursorAndTargets(fresh);
      Entry& slot = slots[fresh.hash % SLOTS];
      releaseEntry(slot);
      slot = fresh;
      ++kept;
    }
  }
  TDB_FinishStatement(parsed);
}

void TDB_ClearStatementCache() {
  if (!slots) return;
  for (uint32_t i = 0; i < SLOTS; ++i) releaseEntry(slots[i]);
  TDB_Release(TDB_Engine().context, slots, SLOTS * sizeof(Entry));
  slots = nullptr;
  kept = 0;
  for (Recent& seen : recent) seen = Recent{};
}

uint32_t TDB_CachedStatements() { return kept; }
