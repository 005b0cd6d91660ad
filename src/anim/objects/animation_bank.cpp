/*
 * Starts and stops the animation library's pool, checks and fixes up animation banks as a module
 * is loaded, and looks up their data and properties by name. AnimationBank_RegisterType has to run
 * first, since AnimationBank_Construct does nothing without the pool. Construction checks that the
 * tables lie within the module and that names rise in order; the later lookups rely on this and
 * test no bounds of their own. A bank that fails is emptied, so lookups in it find nothing.
 */
#include "anim/objects/animation_bank.h"

#include <cstring>
#include <new>

#include "anim/loco/loco_anims.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/loader/dynamic_loader.h"

namespace QXGLAnim {
namespace {

// Also serves as the mark that the library is started.
Pool* pool = nullptr;
void* reservedByte = nullptr;

void ReleaseBank(void*) {}

// The one built-in property-name entry: "FPS", id 1 (its name is matched by
// text; the entry's name word is not an address in the library's data).
const uint8_t kBuiltinFps[kPropertyNameBytes] = {0, 0, 0, 0, 0, 0, 6, 0, 1, 0, kFpsPropertyId, 0};

// The index of name in a sorted array of count names, negative when absent.
template <typename NameAt>
int32_t SearchNames(int32_t count, const char* name, NameAt nameAt) {
  // The search uses the same CompareNames order that CheckNames enforces; changing one without the
  // other would make lookups miss names.
  return SearchSorted(count, [&](int32_t i) { return CompareNames(name, nameAt(i)); });
}

// The name at an address within the bounds, terminated; null otherwise.
const char* BoundedName(const uint8_t* at, const DataBounds& bounds) {
  // The search for the terminator stops at the end of the readable bytes, so an unterminated name
  // is refused and not read past its section.
  const uint32_t room = bounds.BytesAt(at);
  if (!room || !std::memchr(at, 0, room)) return nullptr;
  return reinterpret_cast<const char*>(at);
}

// Checks a table of count names, each an address at entries + i * stride.
bool CheckNames(const uint8_t* entries, uint32_t count, uint32_t stride, const DataBounds& bounds,
                const char* what, const char* symbolName) {
  // The caller has already checked that the entries themselves are readable; this checks the
  // strings they point to. The name address is the first word of an entry, whatever the stride.
  const char* previous = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = BoundedName(ReadPointer(entries + i * stride), bounds);
    if (!name) {
      QXGL::Print(0, "AnimationBank_Check - %s %u of bank %s lies outside the module or has no terminator\n", what,
                  i, symbolName);
      return false;
    }
    // Equal names are refused too, so a name found by the binary search has exactly one index.
    if (previous && CompareNames(previous, name) >= 0) {
      QXGL::Print(0, "AnimationBank_Check - %s %u (%s) of bank %s is out of order\n", what, i, name, symbolName);
      return false;
    }
    previous = name;
  }
  return true;
}

}  // namespace

Pool* ThePool() { return pool; }

uint32_t ModuleBounds::BytesAt(const void* address) const { return loader ? loader->BytesAt(address) : 0; }

// Bytes are compared as unsigned, so those above 127 sort after ASCII on every platform. Neither
// string may be null.
int CompareNames(const char* a, const char* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) ++x, ++y;
  return *x - *y;
}

// Reads the bank as a record with the entry count at byte 4, the property names at 8, the block
// addresses at 12 and the name addresses at 16. It changes nothing, and each table's size is
// tested before its entries are read.
bool AnimationBank_Check(const void* bank, const DataBounds& bounds, const char* symbolName) {
  const char* label = symbolName ? symbolName : "";
  const uint8_t* record = static_cast<const uint8_t*>(bank);
  if (bounds.BytesAt(record) < kBankRecordBytes) {
    QXGL::Print(0, "AnimationBank_Check - bank %s does not fit in its section\n", label);
    return false;
  }
  const uint32_t count = Read32(record + 4);
  const uint8_t* blocks = ReadPointer(record + 12);
  const uint8_t* names = ReadPointer(record + 16);
  // Dividing the room by 4 avoids the overflow that multiplying a huge count could cause. The
  // upper limit keeps 4 · index within 32 signed bits for the lookups, and an empty bank may have
  // any table addresses.
  if (count > INT32_MAX / 4 || (count && (bounds.BytesAt(blocks) / 4 < count || bounds.BytesAt(names) / 4 < count))) {
    QXGL::Print(0, "AnimationBank_Check - the %u entries of bank %s lie outside the module\n", count, label);
    return false;
  }
  if (!CheckNames(names, count, 4, bounds, "name", label)) return false;
  const uint8_t* properties = ReadPointer(record + 8);
  // A bank without property names is valid.
  if (!properties) return true;
  if (bounds.BytesAt(properties) < 4) {
    QXGL::Print(0, "AnimationBank_Check - the property names of bank %s lie outside the module\n", label);
    return false;
  }
  const uint32_t propertyCount = Read32(properties);
  // The table is a 4-byte count followed by its entries. At least 4 readable bytes were confirmed
  // above, so the subtraction cannot wrap.
  if (propertyCount > INT32_MAX / kPropertyNameBytes ||
      (bounds.BytesAt(properties) - 4) / kPropertyNameBytes < propertyCount) {
    QXGL::Print(0, "AnimationBank_Check - the %u property names of bank %s lie outside the module\n", propertyCount,
                label);
    return false;
  }
  return CheckNames(properties + 4, propertyCount, kPropertyNameBytes, bounds, "property name", label);
}

}  // namespace QXGLAnim

bool AnimationBank_RegisterType(int32_t poolSize) {
  using namespace QXGLAnim;
  // A second call succeeds without effect, and its pool size is ignored.
  if (pool) return true;
  void* room = QXGL::Alloc(sizeof(Pool), nullptr);
  if (!room) return false;
  pool = new (room) Pool();
  reservedByte = QXGL::Alloc(1, nullptr);
  if (!pool->Create(poolSize) || !reservedByte ||
      !QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), "AnimationBank", AnimationBank_Construct, ReleaseBank,
                                 kBankRecordBytes)) {
    QXGL::Print(0, "AnimationBank_RegisterType - the library could not start\n");
    // Undoes whichever steps had succeeded and clears the pool pointer, so registration can be
    // tried again.
    AnimationBank_UnregisterType();
    return false;
  }
  return true;
}

void AnimationBank_UnregisterType() {
  using namespace QXGLAnim;
  // The type goes before the pool, because constructing a bank uses the pool.
  QXGL::UnregisterRuntimeType(QXGL::ModuleObjectTypeTable(), "AnimationBank");
  ANIM_FreeScratchPoses();
  QXGL::Free(reservedByte, 1);
  reservedByte = nullptr;
  if (!pool) return;
  pool->~Pool();
  QXGL::Free(pool, sizeof(Pool));
  pool = nullptr;
}

void AnimationBank_Construct(void* bank, DynamicLoader* loader, const char* symbolName) {
  using namespace QXGLAnim;
  if (!pool || !loader) return;
  const ModuleBounds bounds(loader);
  uint8_t* record = static_cast<uint8_t*>(bank);
  if (!AnimationBank_Check(record, bounds, symbolName)) {
    QXGL::Print(0, "AnimationBank_Construct - bank %s refused; it is left empty\n", symbolName ? symbolName : "");
    // The check may have failed because the record itself does not fit, so its room is tested
    // again before writing to it. Clearing 8 bytes from byte 4 zeroes the count and the
    // property-name address.
    if (bounds.BytesAt(record) >= kBankRecordBytes) {
      std::memset(record + 4, 0, 8);
    }
    return;
  }
  const uint32_t count = Read32(record + 4);
  const uint8_t* blocks = ReadPointer(record + 12);
  // Blocks are handled from last to first. A refused block is reported but keeps its place in the
  // table, so indices still match the names.
  for (uint32_t i = count; i-- > 0;) {
    void* block = const_cast<uint8_t*>(ReadPointer(blocks + 4 * i));
    if (!pool->FixUpData(block, bounds))
      QXGL::Print(0, "AnimationBank_Construct - block %u of bank %s refused\n", i, symbolName ? symbolName : "");
  }
}

int32_t AnimBank_GetCount(const void* bank) {
  return bank ? static_cast<int32_t>(QXGLAnim::Read32(static_cast<const uint8_t*>(bank) + 4)) : 0;
}

int32_t AnimBank_FindIndex(const void* bank, const char* name) {
  using namespace QXGLAnim;
  if (!bank || !name) return -1;
  const uint8_t* names = ReadPointer(static_cast<const uint8_t*>(bank) + 16);
  const int32_t at = SearchNames(AnimBank_GetCount(bank), name,
                                 [names](int32_t i) { return reinterpret_cast<const char*>(ReadPointer(names + 4 * i)); });
  // Any negative search result becomes −1, which AnimBank_GetData turns into null;
  // AnimBank_FindData depends on that.
  return at < 0 ? -1 : at;
}

const void* AnimBank_GetData(const void* bank, int32_t index) {
  using namespace QXGLAnim;
  // Both ends are tested, so −1 from a failed lookup and any index into an emptied bank give null.
  if (!bank || index < 0 || index >= AnimBank_GetCount(bank)) return nullptr;
  return ReadPointer(ReadPointer(static_cast<const uint8_t*>(bank) + 12) + 4 * index);
}

const char* AnimBank_GetName(const void* bank, int32_t index) {
  using namespace QXGLAnim;
  if (!bank || index < 0 || index >= AnimBank_GetCount(bank)) return nullptr;
  return reinterpret_cast<const char*>(ReadPointer(ReadPointer(static_cast<const uint8_t*>(bank) + 16) + 4 * index));
}

const void* AnimBank_FindData(const void* bank, const char* name) {
  return AnimBank_GetData(bank, AnimBank_FindIndex(bank, name));
}

const void* AnimBank_GetPropertyNames(const void* bank) {
  return bank ? QXGLAnim::ReadPointer(static_cast<const uint8_t*>(bank) + 8) : nullptr;
}

const uint8_t* PropertyNames_FindBuiltin(const char* name) {
  using namespace QXGLAnim;
  if (!name) return nullptr;
  return CompareNames(name, "FPS") == 0 ? kBuiltinFps : nullptr;
}

const uint8_t* PropertyNames_Find(const void* table, const char* name) {
  using namespace QXGLAnim;
  // The built-in entry wins over a table entry of the same name, and it is found even when there
  // is no table.
  if (const uint8_t* builtin = PropertyNames_FindBuiltin(name)) return builtin;
  if (!table || !name) return nullptr;
  // Entries start after the 4-byte count, and the result points into the table itself, so it lasts
  // only as long as the bank's data.
  const uint8_t* entries = static_cast<const uint8_t*>(table) + 4;
  const int32_t at = SearchNames(static_cast<int32_t>(Read32(static_cast<const uint8_t*>(table))), name,
                                 [entries](int32_t i) {
                                   return reinterpret_cast<const char*>(ReadPointer(entries + i * kPropertyNameBytes));
                                 });
  return at < 0 ? nullptr : entries + at * kPropertyNameBytes;
}

bool PropertyNames_GetId(const void* table, const char* name, uint16_t* id) {
  const uint8_t* entry = PropertyNames_Find(table, name);
  if (!entry) return false;
  // The id is the 16-bit value at byte 10 of an entry, in the built-in one as well. The caller's
  // id is left alone when the name is not found, and a null id just tests for presence.
  if (id) *id = QXGLAnim::Read16(entry + 10);
  return true;
}

const uint8_t* PropertyTable_Find(const void* table, uint16_t id) {
  return QXGLAnim::FindPropertyEntry(static_cast<const uint8_t*>(table), id);
}

bool PropertyTable_Get(const void* table, uint16_t id, int32_t* value) {
  const uint8_t* entry = PropertyTable_Find(table, id);
  if (!entry) return false;
  // The value is handed over as the raw 32 bits at byte 4 of the entry, with no conversion by
  // type.
  if (value) *value = static_cast<int32_t>(QXGLAnim::Read32(entry + 4));
  return true;
}
