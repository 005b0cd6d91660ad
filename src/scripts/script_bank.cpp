#include "scripts/script_bank.h"

#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

// A zero-terminated name of at most 32 chars at the cursor; null (and the
// cursor failed) when the 32 chars hold no terminator.
const char* ReadName(ByteCursor& at) {
  const uint8_t* bytes = at.take(SCRIPTBANK_NAME_CHARS);
  if (!bytes) return nullptr;
  if (!std::memchr(bytes, 0, SCRIPTBANK_NAME_CHARS)) {
    at.fail();
    return nullptr;
  }
  return reinterpret_cast<const char*>(bytes);
}

bool Refuse(const ByteCursor& at, const char* what) {
  PRINT_print(PRINT_GENERAL, "DirScriptBank::Parse - %s at offset %zu of %zu\n", what, at.position(), at.size());
  return false;
}

bool SkipAnimationCategories(ByteCursor& at, bool inlineStorage) {
  const uint32_t categories = at.le32();
  if (categories > at.remaining() / 4) return Refuse(at, "animation category count past the end");
  for (uint32_t c = 0; c < categories && at.ok(); ++c) {
    const uint32_t scripts = at.le32();
    if (!inlineStorage) continue;
    if (scripts > at.remaining() / 4) return Refuse(at, "animation script count past the end");
    for (uint32_t s = 0; s < scripts && at.ok(); ++s) {
      const size_t start = at.position();
      const uint32_t size = at.le32();
      if (size < 4 || !at.seek(start + size)) return Refuse(at, "animation script size past the end");
    }
  }
  return at.ok() || Refuse(at, "animation categories past the end");
}

bool ReadEntryInfo(ByteCursor& category, ScriptBankEntryInfo* entry) {
  const size_t start = category.position();
  entry->record = category.peek(0);
  const uint16_t size = category.le16();
  category.le16();
  entry->value = category.le32();
  const uint16_t variants = category.le16();
  category.le16();
  entry->name = ReadName(category);
  if (!category.ok() || size < SCRIPTBANK_ENTRY_INFO_HEADER + size_t(variants) * SCRIPTBANK_NAME_CHARS)
    return Refuse(category, "entry info smaller than its names");
  for (uint16_t v = 0; v < variants; ++v) entry->variantNames.push_back(ReadName(category));
  return (category.ok() && category.seek(start + size)) || Refuse(category, "entry info past its category");
}

bool ReadCategory(ByteCursor& at, ScriptBankCategory* category) {
  const uint32_t scripts = at.le32();
  const size_t start = at.position();
  const uint16_t size = at.le16();
  at.le16();
  const uint16_t entries = at.le16();
  category->castCount = at.le16();
  category->name = ReadName(at);
  if (!at.ok() || size < SCRIPTBANK_CATEGORY_HEADER || size - SCRIPTBANK_CATEGORY_HEADER > at.remaining())
    return Refuse(at, "director category record past the end");
  ByteCursor record(at.peek(0), size - SCRIPTBANK_CATEGORY_HEADER);
  if (entries > record.remaining() / SCRIPTBANK_ENTRY_INFO_HEADER) return Refuse(at, "entry count past its category");
  category->entries.resize(entries);
  for (ScriptBankEntryInfo& entry : category->entries)
    if (!ReadEntryInfo(record, &entry)) return false;
  at.seek(start + size);
  if (scripts > at.remaining() / SCRIPTBANK_SCRIPT_HEADER) return Refuse(at, "script count past the end");
  category->scripts.resize(scripts);
  for (ScriptBankScript& script : category->scripts) {
    const size_t scriptStart = at.position();
    script.record = at.peek(0);
    script.size = at.le16();
    at.skip(6);
    script.name = ReadName(at);
    if (!at.ok() || script.size < SCRIPTBANK_SCRIPT_HEADER || !at.seek(scriptStart + script.size))
      return Refuse(at, "script record past the end");
  }
  return true;
}

}  // namespace

bool DirScriptBank::Parse(const void* data, size_t size) {
  categories_.clear();
  ByteCursor at(data, size);
  const uint32_t native = at.le32();
  const uint32_t version = at.le32();
  const uint32_t storage = at.le32();
  if (!at.ok()) return Refuse(at, "bank header past the end");
  if (native == 0) return Refuse(at, "big-endian bank not read");
  if (version != SCRIPTBANK_VERSION) return true;
  if (!SkipAnimationCategories(at, storage == 0)) return false;
  at.le32();
  const uint32_t count = at.le32();
  if (!at.ok() || count > at.remaining() / (4 + SCRIPTBANK_CATEGORY_HEADER))
    return Refuse(at, "director category count past the end");
  std::vector<ScriptBankCategory> read(count);
  for (ScriptBankCategory& category : read)
    if (!ReadCategory(at, &category)) return false;
  categories_ = std::move(read);
  return true;
}

const ScriptBankCategory* DirScriptBank::Category(int id) const {
  return id >= 0 && id < CategoryCount() ? &categories_[id] : nullptr;
}

const ScriptBankScript* DirScriptBank::Find(int id, int index) const {
  const ScriptBankCategory* category = Category(id);
  if (!category || index < 0 || index >= static_cast<int>(category->scripts.size())) return nullptr;
  return &category->scripts[index];
}

int DirScriptBank::CastCount(int id) const {
  const ScriptBankCategory* category = Category(id);
  return category ? category->castCount : 0;
}

uint32_t DirScriptBank::Value(int id) const {
  const ScriptBankCategory* category = Category(id);
  return category && !category->entries.empty() ? category->entries[0].value : 0;
}
