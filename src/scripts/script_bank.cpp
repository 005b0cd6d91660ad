/*
 * Reads a script bank inside the caller's memory: a header of counts, then the animation
 * categories, then the director categories with their scripts. The constructor opens the bank
 * through a cursor and turns its header words to native order only after the opening has
 * succeeded. Director records are bounds-checked first and then linked to their category and entry
 * infos by words written into their slots. Animation scripts come from one of two sources: records
 * lying in the bank itself, or separate members loaded on demand, counted by reference and kept in
 * a hash table by flat index. The pointers handed out point into the bank or into loaded members,
 * so they last no longer than those do.
 */
#include "scripts/script_bank.h"

#include <cstdio>
#include <cstring>

#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "scripts/script_memory.h"

namespace {

constexpr size_t kMarker = 2;  // the 16-bit marker of every director record
constexpr size_t kAnimMarker = 4;

// Fields converted in each record; the load-time slots are not (they are
// written in native order before a record is converted).
constexpr uint32_t kCategoryFields[] = {SCRIPT_F16(0), SCRIPT_F16(4), SCRIPT_F16(6)};
constexpr uint32_t kEntryInfoFields[] = {SCRIPT_F16(0), SCRIPT_F32(4), SCRIPT_F16(8), SCRIPT_F16(10)};
constexpr uint32_t kHeaderFields[] = {SCRIPT_F16(0)};
constexpr uint32_t kEntryFields[] = {SCRIPT_F16(0)};
constexpr uint32_t kVariantFields[] = {SCRIPT_F16(0), SCRIPT_F32(8)};
// The step count goes with marker argument 12 instead of kMarker, so it is read and converted by a
// call of its own and cannot be folded into kVariantFields.
constexpr uint32_t kStepListFields[] = {SCRIPT_F16(14)};
// Only the fixed part of a step is listed. The entity references after its events vary in number
// and are swapped separately in SCRIPT_WalkDirScript.
constexpr uint32_t kStepFields[] = {SCRIPT_F16(0),  SCRIPT_F16(4),  SCRIPT_F16(6),  SCRIPT_F16(8),  SCRIPT_F16(10),
                                    SCRIPT_F32(12), SCRIPT_F32(16), SCRIPT_F16(20), SCRIPT_F16(22), SCRIPT_F16(24),
                                    SCRIPT_F16(26), SCRIPT_F16(28), SCRIPT_F16(30), SCRIPT_F32(32), SCRIPT_F32(36),
                                    SCRIPT_F32(40)};

template <size_t N>
bool Convert(void* record, size_t marker, const uint32_t (&fields)[N]) {
  // The result matters to the caller for steps: it decides whether the step's references are
  // swapped too.
  return SCRIPT_ConvertRecord(record, marker, fields, N);
}

bool Terminated(const char* name, size_t chars) { return std::memchr(name, 0, chars) != nullptr; }

// The result is false in every case, so a bool reader can log and fail in one return statement.
bool Refuse(const char* function, const char* what, size_t offset) {
  PRINT_print(PRINT_GENERAL, "%s - %s at offset %zu\n", function, what, offset);
  return false;
}

// A header word of the bank, swapped when the bank is big-endian; its
// offset is kept so that it is converted once the whole header is read.
uint32_t HeaderWord(ByteCursor& at, bool swap, std::vector<size_t>* words) {
  const size_t offset = at.position();
  const uint32_t value = at.le32();
  // A failed read leaves no offset behind, because the constructor later rewrites four bytes at
  // each offset in the list.
  if (words && at.ok()) words->push_back(offset);
  return swap ? SCRIPT_Swap32(value) : value;
}

// A word written into a slot; registered numbers are kept so that the bank's
// owner can end them without reading the bank again.
uint32_t Keep(std::vector<uint32_t>* registered, uint32_t word) {
  // Words that hold an address directly and unfilled words are not registered numbers, so there is
  // nothing to end for them later.
  if (registered && !IsDirectAddressWord(word) && word != kUnfilledWord) registered->push_back(word);
  return word;
}

// The test keeps the modulo from dividing by zero; an empty category starts at 0.
int RandomStart(int count) { return count > 0 ? RUNTIME_rand() % count : 0; }

// Rotation: the cursor's value, then the cursor moves on; -1 when empty.
int NextInRotation(int32_t* cursor, int count) {
  if (count < 1) return -1;
  // A cursor outside the range restarts at 0 instead of being used as an index. With a count of 3,
  // repeated calls give 0, 1, 2, 0.
  if (*cursor < 0 || *cursor >= count) *cursor = 0;
  const int index = *cursor;
  *cursor = index + 1 >= count ? 0 : index + 1;
  return index;
}

// An arithmetic right shift of a 32-bit pattern.
uint32_t ShiftRightSigned(uint32_t k, int n) { return k >> n | (k & 0x80000000u ? ~(0xFFFFFFFFu >> n) : 0u); }

// Checks a category record and its entry infos inside bytes, then converts them.
bool ReadCategoryRecord(DSCRIPT_CATEGORY* category, size_t bytes, size_t offset) {
  const char* fn = "CBankFileScriptDataManager::ReadCategory";
  if (bytes < sizeof(DSCRIPT_CATEGORY)) return Refuse(fn, "category record past the end", offset);
  // Sizes and counts are read through the marker because the record may still be in the bank's
  // byte order; the plain fields are usable only after Convert.
  const size_t size = SCRIPT_Rec16(category, kMarker, 0);
  const size_t entries = SCRIPT_Rec16(category, kMarker, 4);
  if (size < sizeof(DSCRIPT_CATEGORY) || size > bytes) return Refuse(fn, "category size outside the bank", offset);
  if (!Terminated(category->name, SCRIPTBANK_NAME_CHARS)) return Refuse(fn, "unterminated category name", offset);
  uint8_t* base = reinterpret_cast<uint8_t*>(category);
  size_t at = sizeof(DSCRIPT_CATEGORY);
  for (size_t e = 0; e < entries; ++e) {
    // The subtraction cannot wrap: at starts at the header size, which is no more than size, and
    // grows only by an infoSize already held to size - at.
    if (size - at < sizeof(DSCRIPT_ENTRY_INFO)) return Refuse(fn, "entry info past its category", offset + at);
    auto* info = reinterpret_cast<DSCRIPT_ENTRY_INFO*>(base + at);
    const size_t infoSize = SCRIPT_Rec16(info, kMarker, 0);
    const size_t variants = SCRIPT_Rec16(info, kMarker, 8);
    // The info must be large enough for all its variant infos, since the name check below indexes
    // them by number. Extra bytes after them are allowed.
    if (infoSize < sizeof(DSCRIPT_ENTRY_INFO) + variants * sizeof(DSCRIPT_VARIANT_INFO) || infoSize > size - at)
      return Refuse(fn, "entry info size outside its category", offset + at);
    if (!Terminated(info->name, SCRIPTBANK_NAME_CHARS)) return Refuse(fn, "unterminated entry name", offset + at);
    for (size_t v = 0; v < variants; ++v)
      if (!Terminated(SCRIPT_VariantInfo(info, static_cast<int>(v))->name, SCRIPTBANK_NAME_CHARS))
        return Refuse(fn, "unterminated variant name", offset + at);
    at += infoSize;
  }
  // Conversion waits until every entry has passed, so a refused category keeps its bytes as they
  // were.
  Convert(category, kMarker, kCategoryFields);
  DSCRIPT_ENTRY_INFO* info = SCRIPT_FirstEntryInfo(category);
  // Each info is converted before SCRIPT_Next steps past it, so the step uses fields in native
  // order. The loop bound was read through the marker beforehand.
  for (size_t e = 0; e < entries; ++e, info = SCRIPT_Next(info)) Convert(info, kMarker, kEntryInfoFields);
  return true;
}

}  // namespace

// Script records.

int SCRIPT_FlatIndexHash(int32_t flat) {
  // The mixing runs on unsigned values so that overflow wraps by definition, while the right
  // shifts copy the sign bit. For flat 0 the first addition gives 0xFFFFFFFF, the XOR with its
  // shifted self gives 0, the second half does the same, and the bucket is 0.
  uint32_t k = static_cast<uint32_t>(flat);
  k += ~(k << 15);
  k ^= ShiftRightSigned(k, 10);
  k += k << 3;
  k ^= ShiftRightSigned(k, 6);
  k += ~(k << 11);
  k ^= ShiftRightSigned(k, 16);
  // The mask reaches every bucket only while ANIMSCRIPT_BUCKETS is a power of two.
  return static_cast<int>(k & (ANIMSCRIPT_BUCKETS - 1));
}

void SCRIPT_FormatMemberName(char* out, int32_t flat) {
  // The index is padded with zeros to eight digits, so 42 becomes 00000042. The buffer needs room
  // for ANIMSCRIPT_MEMBER_NAME characters and the terminator.
  std::snprintf(out, ANIMSCRIPT_MEMBER_NAME + 1, "%.8d", flat);
}

int32_t SCRIPT_ParseMemberName(const char* name) {
  if (!name) return -1;
  int32_t flat = 0;
  for (int k = 0; k < ANIMSCRIPT_MEMBER_NAME; ++k) {
    // A name that is too short also ends here, because its terminator is not a digit; nothing
    // after the terminator is read.
    if (name[k] < '0' || name[k] > '9') return -1;
    flat = flat * 10 + (name[k] - '0');
  }
  // The terminator must come right after the last digit, so a longer name gives -1 and not the
  // number of its first digits.
  return name[ANIMSCRIPT_MEMBER_NAME] == 0 ? flat : -1;
}

// The step stores no reference count: whatever bytes follow the events are references of two bytes
// each. Six bytes left over mean three references, and seven also mean three. The fields are read
// directly, so the step must already be in native order.
int SCRIPT_StepReferenceCount(const DSCRIPT_STEP* step) {
  const size_t events = sizeof(DSCRIPT_STEP) + size_t(step->eventCount) * sizeof(DSCRIPT_EVENT);
  return step->size > events ? static_cast<int>((step->size - events) / 2) : 0;
}

int16_t SCRIPT_StepReference(const DSCRIPT_STEP* step, int k) {
  // A position outside the step gives -1, which a caller cannot tell from a stored reference of
  // -1.
  if (k < 0 || k >= SCRIPT_StepReferenceCount(step)) return -1;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(SCRIPT_StepEvents(step) + step->eventCount) + 2 * k;
  return static_cast<int16_t>(GetLE16(at));
}

// One walk serves three modes, so they all apply the same bounds: Check changes nothing, Convert
// swaps fields and Link fills the run-time slots. The category must already be in native order,
// since its counts are read directly. A failure in Convert or Link leaves the records already
// passed changed, which is why loading runs Check over the scripts first.
bool SCRIPT_WalkDirScript(DSCRIPT_HEADER* script, size_t bytes, DSCRIPT_CATEGORY* category, DirScriptWalk mode,
                          CBankFileScriptDataManager* owner, std::vector<uint32_t>* registered) {
  const char* fn = "SCRIPT_WalkDirScript";
  uint8_t* base = reinterpret_cast<uint8_t*>(script);
  if (!category || bytes < sizeof(DSCRIPT_HEADER)) return Refuse(fn, "script header past the end", 0);
  const size_t size = SCRIPT_Rec16(script, kMarker, 0);
  if (size < sizeof(DSCRIPT_HEADER) || size > bytes) return Refuse(fn, "script size outside the bank", 0);
  if (!Terminated(script->name, SCRIPTBANK_NAME_CHARS)) return Refuse(fn, "unterminated script name", 0);
  if (mode == DirScriptWalk::Convert) Convert(script, kMarker, kHeaderFields);
  if (mode == DirScriptWalk::Link) {
    script->category = Keep(registered, SCRIPT_Word(category));
    script->owner = Keep(registered, SCRIPT_Word(owner));
  }
  size_t at = sizeof(DSCRIPT_HEADER);
  DSCRIPT_ENTRY_INFO* info = SCRIPT_FirstEntryInfo(category);
  // A script stores no entry or variant counts of its own. Its entries pair with the category's
  // entry infos by position, and the number of variants in each entry comes from the matching
  // info.
  for (int e = 0; e < category->entryCount; ++e, info = SCRIPT_Next(info)) {
    if (size - at < sizeof(DSCRIPT_ENTRY)) return Refuse(fn, "entry past its script", at);
    auto* entry = reinterpret_cast<DSCRIPT_ENTRY*>(base + at);
    // The size is copied to a local before any conversion, so the walk advances by the same amount
    // in every mode.
    const size_t entrySize = SCRIPT_Rec16(entry, kMarker, 0);
    if (entrySize < sizeof(DSCRIPT_ENTRY) || entrySize > size - at) return Refuse(fn, "entry size outside its script", at);
    if (mode == DirScriptWalk::Convert) Convert(entry, kMarker, kEntryFields);
    if (mode == DirScriptWalk::Link) entry->info = Keep(registered, SCRIPT_Word(info));
    size_t vat = sizeof(DSCRIPT_ENTRY);
    for (int v = 0; v < info->variantCount; ++v) {
      if (entrySize - vat < sizeof(DSCRIPT_VARIANT)) return Refuse(fn, "variant past its entry", at + vat);
      auto* variant = reinterpret_cast<DSCRIPT_VARIANT*>(base + at + vat);
      // The offsets nest: at counts from the script, vat from the entry and sat from the variant,
      // and each size is held to what remains of the record around it.
      const size_t variantSize = SCRIPT_Rec16(variant, kMarker, 0);
      const size_t steps = SCRIPT_Rec16(variant, 12, 14);
      if (variantSize < sizeof(DSCRIPT_VARIANT) || variantSize > entrySize - vat)
        return Refuse(fn, "variant size outside its entry", at + vat);
      if (mode == DirScriptWalk::Convert) {
        Convert(variant, kMarker, kVariantFields);
        Convert(variant, 12, kStepListFields);
      }
      if (mode == DirScriptWalk::Link) variant->info = Keep(registered, SCRIPT_Word(SCRIPT_VariantInfo(info, v)));
      size_t sat = sizeof(DSCRIPT_VARIANT);
      for (size_t s = 0; s < steps; ++s) {
        if (variantSize - sat < sizeof(DSCRIPT_STEP)) return Refuse(fn, "step past its variant", at + vat + sat);
        auto* step = reinterpret_cast<DSCRIPT_STEP*>(base + at + vat + sat);
        const size_t stepSize = SCRIPT_Rec16(step, kMarker, 0);
        const size_t events = SCRIPT_Rec32(step, kMarker, 40);
        // The event count is a 32-bit number from the bank, so the room is divided instead of
        // multiplying the count. A step of just the fixed size admits 0 events.
        if (stepSize < sizeof(DSCRIPT_STEP) || stepSize > variantSize - sat ||
            events > (stepSize - sizeof(DSCRIPT_STEP)) / sizeof(DSCRIPT_EVENT))
          return Refuse(fn, "step size or event count outside its variant", at + vat + sat);
        // The references are swapped only if Convert reports that it converted the step, so
        // converting twice does not swap them back. The order matters as well:
        // SCRIPT_StepReferenceCount reads the size and event count in native order.
        if (mode == DirScriptWalk::Convert && Convert(step, kMarker, kStepFields))
          SCRIPT_Swap16Run(reinterpret_cast<uint8_t*>(step) + sizeof(DSCRIPT_STEP) + events * sizeof(DSCRIPT_EVENT),
                           SCRIPT_StepReferenceCount(step));
        sat += stepSize;
      }
      vat += variantSize;
    }
    at += entrySize;
  }
  return true;
}

// Inline animation scripts.

CAnimBankData::~CAnimBankData() {
  // Only the arrays of pointers are freed here; inline script records are part of the bank's
  // memory.
  for (int c = 0; c < categoryCount_; ++c) SCRIPT_Free(categories_[c].scripts);
  SCRIPT_Free(categories_);
}

bool CAnimBankData::ReadCounts(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words,
                               bool inlineScripts) {
  const char* fn = "CAnimBankData::Read";
  // Each category takes at least the four bytes of its script count, so the bytes left limit how
  // large an array the bank can ask for.
  if (count < 0 || static_cast<size_t>(count) > at.remaining() / 4)
    return Refuse(fn, "animation category count past the end", at.position());
  categories_ = SCRIPT_AllocArray<ANIMCATINFO>("CBankFileScriptDataManager::ANIMCATINFO", static_cast<size_t>(count));
  if (count > 0 && !categories_) return Refuse(fn, "no memory for the categories", at.position());
  // The count is set before the categories are filled, so after a failure below the destructor
  // also visits categories not yet reached. This relies on the array starting out zeroed.
  categoryCount_ = count;
  for (int c = 0; c < count; ++c) {
    const uint32_t scripts = HeaderWord(at, swap, words);
    // An inline script needs at least a whole header. Separately stored scripts take no bytes in
    // the bank, so for them the remaining bytes are only a rough ceiling on the count.
    if (!at.ok() || scripts > at.remaining() / (inlineScripts ? sizeof(ANIMSCRIPT_HEADER) : 1) || scripts > INT32_MAX)
      return Refuse(fn, "animation script count past the end", at.position());
    ANIMCATINFO& info = categories_[c];
    info.scripts = SCRIPT_AllocArray<ANIMSCRIPT_HEADER*>("CBankFileScriptDataManager::ANIMSCRIPT_HEADER*", scripts);
    if (scripts > 0 && !info.scripts) return Refuse(fn, "no memory for the scripts", at.position());
    info.count = static_cast<int32_t>(scripts);
    info.cursor = RandomStart(info.count);
    if (!inlineScripts) continue;
    for (uint32_t s = 0; s < scripts; ++s) {
      const size_t start = at.position();
      if (at.remaining() < sizeof(ANIMSCRIPT_HEADER)) return Refuse(fn, "animation script past the end", start);
      auto* script = reinterpret_cast<ANIMSCRIPT_HEADER*>(bank + start);
      const uint32_t size = SCRIPT_Rec32(script, kAnimMarker, 0);
      // Seeking to the end of the record both checks its size against the bank and puts the cursor
      // on the next script.
      if (size < sizeof(ANIMSCRIPT_HEADER) || !at.seek(start + size))
        return Refuse(fn, "animation script size outside the bank", start);
      // Inline scripts have no owner: their run-time slots read zero.
      script->owner = 0;
      script->entry = 0;
      info.scripts[s] = script;
    }
  }
  return true;
}

bool CAnimBankData::Read(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words) {
  return ReadCounts(at, bank, count, swap, words, true);
}

// An invalid category gives -1, which keeps it apart from an empty one with 0.
int CAnimBankData::GetScriptCount(int c) { return ValidCategory(c) ? categories_[c].count : -1; }

ANIMSCRIPT_HEADER* CAnimBankData::GetScript(int c, int i) {
  if (!ValidCategory(c) || i < 0 || i >= categories_[c].count) return nullptr;
  return categories_[c].scripts[i];
}

int CAnimBankData::NextScriptIndex(int c) {
  return ValidCategory(c) ? NextInRotation(&categories_[c].cursor, categories_[c].count) : -1;
}

ANIMSCRIPT_HEADER* CAnimBankData::NextScript(int c) {
  // The cursor has already moved on when the script is looked up, so a null result still uses up
  // one turn of the rotation.
  const int i = NextScriptIndex(c);
  return i < 0 ? nullptr : GetScript(c, i);
}

int CAnimBankData::FindScriptIndex(int c, const ANIMSCRIPT_HEADER* script) {
  if (!ValidCategory(c)) return -1;
  for (int i = 0; i < categories_[c].count; ++i)
    if (categories_[c].scripts[i] == script) return i;
  return -1;
}

void CAnimBankData::CategoryOf(int, int* c, int* i) {
  // Inline scripts are reached by category and position only, so a flat index matches none of
  // them.
  if (c) *c = -1;
  if (i) *i = -1;
}

// Separately stored animation scripts.

CMultiAnimBankData::~CMultiAnimBankData() {
  for (ANIMSCRIPTDATA*& head : buckets_)
    while (head) Free(head);
}

bool CMultiAnimBankData::Read(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words) {
  // Only the counts stand in the bank; GetScript fetches the records when they are asked for.
  return ReadCounts(at, bank, count, swap, words, false);
}

int CMultiAnimBankData::FlatIndex(int c, int i) {
  if (!ValidCategory(c) || i < 0 || i >= categories_[c].count) return -1;
  // Scripts are numbered straight through the categories. With counts of 3, 2 and 4, script 1 of
  // category 2 is 3 + 2 + 1 = 6. The sum is kept in 64 bits so that a total too large for an int
  // gives -1.
  int64_t flat = i;
  for (int k = 0; k < c; ++k) flat += categories_[k].count;
  return flat <= INT32_MAX ? static_cast<int>(flat) : -1;
}

void CMultiAnimBankData::CategoryOf(int flat, int* c, int* i) {
  // The inverse of FlatIndex: for counts of 3, 2 and 4, index 6 drops to 3, then to 1, which lies
  // inside category 2. Empty categories are passed over, and a negative index or one past the end
  // gives -1 for both results.
  int rest = flat;
  int category = -1, index = -1;
  for (int k = 0; flat >= 0 && k < categoryCount_; ++k) {
    if (rest < categories_[k].count) {
      category = k;
      index = rest;
      break;
    }
    rest -= categories_[k].count;
  }
  if (c) *c = category;
  if (i) *i = index;
}

int CMultiAnimBankData::Name(int c, int i, char* buffer) {
  const int flat = FlatIndex(c, i);
  if (flat < 0) return -1;
  if (buffer) SCRIPT_FormatMemberName(buffer, flat);
  // The length excludes the terminator and is returned even without a buffer.
  return ANIMSCRIPT_MEMBER_NAME;
}

ANIMSCRIPTDATA* CMultiAnimBankData::Find(int flat) const {
  // Accepting a negative index lets callers pass on the -1 of FlatIndex or SCRIPT_ParseMemberName
  // unchecked.
  if (flat < 0) return nullptr;
  for (ANIMSCRIPTDATA* entry = buckets_[SCRIPT_FlatIndexHash(flat)]; entry; entry = entry->next)
    if (entry->flatIndex == flat) return entry;
  return nullptr;
}

bool CMultiAnimBankData::Owns(const ANIMSCRIPT_HEADER* script) const {
  // Ownership is read from the record's own slots, so the pointer must still refer to a live
  // record.
  return script && SCRIPT_At<CBankFileScriptDataManager>(script->owner) == owner_ &&
         SCRIPT_At<ANIMSCRIPTDATA>(script->entry) != nullptr;
}

ANIMSCRIPTDATA* CMultiAnimBankData::Add(int flat, ANIMSCRIPT_HEADER* record, uint32_t value, bool loaded) {
  // The purge has to come before the new entry exists: that entry starts with no references, and
  // Purge would free it as well.
  if (deferred_) Purge();
  auto* entry = SCRIPT_AllocArray<ANIMSCRIPTDATA>("CMultiAnimBankData::ANIMSCRIPTDATA", 1);
  if (!entry) return nullptr;
  const int bucket = SCRIPT_FlatIndexHash(flat);
  entry->flatIndex = flat;
  entry->loaded = loaded ? 1 : 0;
  // The caller sets the first reference: GetScript counts up and AddScript stores 1.
  entry->refCount = 0;
  entry->script = record;
  entry->value = value;
  entry->next = buckets_[bucket];
  buckets_[bucket] = entry;
  record->owner = SCRIPT_Word(owner_);
  record->entry = SCRIPT_Word(entry);
  return entry;
}

void CMultiAnimBankData::Free(ANIMSCRIPTDATA* entry) {
  for (ANIMSCRIPTDATA** link = &buckets_[SCRIPT_FlatIndexHash(entry->flatIndex)]; *link; link = &(*link)->next) {
    if (*link != entry) continue;
    *link = entry->next;
    break;
  }
  ANIMSCRIPT_HEADER* record = entry->script;
  // The slots' words are ended before the record is given back, since after release_ the record
  // may no longer be touched.
  uint32_t words[2] = {record->owner, record->entry};
  SCRIPT_ForgetWord(&words[0]);
  SCRIPT_ForgetWord(&words[1]);
  record->owner = words[0];
  record->entry = words[1];
  // Only records that came from loader_ go back through release_. A record given to AddScript
  // remains its caller's to free.
  if (entry->loaded && release_) {
    char name[ANIMSCRIPT_MEMBER_NAME + 1];
    SCRIPT_FormatMemberName(name, entry->flatIndex);
    release_(name, record);
  }
  SCRIPT_Free(entry);
}

// Each successful call takes a reference, whether the script was loaded now or earlier, and a
// matching Release has to give it back.
ANIMSCRIPT_HEADER* CMultiAnimBankData::GetScript(int c, int i) {
  const int flat = FlatIndex(c, i);
  if (flat < 0) return nullptr;
  ANIMSCRIPTDATA* entry = Find(flat);
  if (!entry && loader_) {
    char name[ANIMSCRIPT_MEMBER_NAME + 1];
    SCRIPT_FormatMemberName(name, flat);
    size_t bytes = 0;
    ANIMSCRIPT_HEADER* record = loader_(name, &bytes);
    if (!record) return nullptr;
    // A member too short for a header counts as size 0, so its size field is not read and the
    // check below turns it down.
    const size_t size = bytes >= sizeof(ANIMSCRIPT_HEADER) ? SCRIPT_Rec32(record, kAnimMarker, 0) : 0;
    if (size < sizeof(ANIMSCRIPT_HEADER) || size > bytes) {
      Refuse("CMultiAnimBankData::GetScript", "member size outside the member", 0);
      // No entry exists for the record yet, so Free would not find it; it has to be given back
      // here.
      if (release_) release_(name, record);
      return nullptr;
    }
    entry = Add(flat, record, 0, true);
    if (!entry) {
      if (release_) release_(name, record);
      return nullptr;
    }
  }
  if (!entry) return nullptr;
  ++entry->refCount;
  return entry->script;
}

int CMultiAnimBankData::FindScriptIndex(int c, const ANIMSCRIPT_HEADER* script) {
  if (!ValidCategory(c) || !script) return -1;
  for (int i = 0; i < categories_[c].count; ++i) {
    // Only scripts in the table can match. The search neither loads a member nor takes a
    // reference.
    const ANIMSCRIPTDATA* entry = Find(FlatIndex(c, i));
    if (entry && entry->script == script) return i;
  }
  return -1;
}

void CMultiAnimBankData::SetCallbacks(AnimScriptLoader loader, AnimScriptRelease release) {
  loader_ = loader;
  // Free uses the callback set at the time it runs, so changing the pair while loaded scripts
  // remain sends their records to the new release function.
  release_ = release;
}

bool CMultiAnimBankData::CanAdd(int flat) {
  int c = -1;
  CategoryOf(flat, &c, nullptr);
  // The index must fall inside one of the bank's categories and not be in the table yet. AddScript
  // repeats only the second test and a test of the sign.
  return c >= 0 && !Find(flat);
}

ANIMSCRIPTDATA* CMultiAnimBankData::AddScript(int flat, ANIMSCRIPT_HEADER* record, uint32_t value) {
  if (!record || flat < 0 || Find(flat)) return nullptr;
  ANIMSCRIPTDATA* entry = Add(flat, record, value, false);
  // The caller holds this first reference.
  if (entry) entry->refCount = 1;
  return entry;
}

bool CMultiAnimBankData::RemoveEntry(ANIMSCRIPTDATA* entry) {
  if (!entry) return false;
  // False means that others still hold the entry. The last reference frees it at once, without the
  // delay that Release offers.
  if (--entry->refCount > 0) return false;
  Free(entry);
  return true;
}

uint32_t CMultiAnimBankData::SetEntryValue(ANIMSCRIPTDATA* entry, uint32_t value) {
  // A missing entry gives 0, the same as an entry whose old value was 0.
  if (!entry) return 0;
  const uint32_t old = entry->value;
  entry->value = value;
  return old;
}

ANIMSCRIPTDATA* CMultiAnimBankData::EntryOf(const ANIMSCRIPT_HEADER* script) {
  return Owns(script) ? SCRIPT_At<ANIMSCRIPTDATA>(script->entry) : nullptr;
}

bool CMultiAnimBankData::AddRef(ANIMSCRIPT_HEADER* script) {
  if (Owns(script)) ++SCRIPT_At<ANIMSCRIPTDATA>(script->entry)->refCount;
  // The result is true even for a script of another owner, which is left uncounted.
  return true;
}

bool CMultiAnimBankData::Release(ANIMSCRIPT_HEADER* script, bool now) {
  if (!Owns(script)) return false;
  ANIMSCRIPTDATA* entry = SCRIPT_At<ANIMSCRIPTDATA>(script->entry);
  // One release too many is turned away here and does not take the count below zero.
  if (entry->refCount <= 0) return false;
  if (--entry->refCount > 0) return true;
  // Without now, the entry stays in the table at 0 references, and GetScript can take it up again
  // without loading. It goes at the next Purge, which Add also runs before inserting. With now,
  // the script must not be used after the call.
  if (now)
    Free(entry);
  else
    deferred_ = true;
  return true;
}

int CMultiAnimBankData::RefCount(const ANIMSCRIPT_HEADER* script) {
  return Owns(script) ? SCRIPT_At<ANIMSCRIPTDATA>(script->entry)->refCount : 0;
}

int CMultiAnimBankData::RefCountByName(const char* name) {
  const ANIMSCRIPTDATA* entry = Find(SCRIPT_ParseMemberName(name));
  return entry ? entry->refCount : 0;
}

int CMultiAnimBankData::RefCountAt(int c, int i) {
  const ANIMSCRIPTDATA* entry = Find(FlatIndex(c, i));
  return entry ? entry->refCount : 0;
}

void CMultiAnimBankData::Purge() {
  deferred_ = false;
  for (ANIMSCRIPTDATA*& head : buckets_) {
    ANIMSCRIPTDATA* entry = head;
    while (entry) {
      // The next entry is fetched first because Free releases the memory that holds the link.
      ANIMSCRIPTDATA* next = entry->next;
      if (entry->refCount <= 0) Free(entry);
      entry = next;
    }
  }
}

// The bank.

CBankFileScriptDataManager::CBankFileScriptDataManager(void* data, size_t size)
    : bank_(static_cast<uint8_t*>(data)), size_(data ? size : 0) {
  // The offsets are gathered while opening and applied only on success. Each word was already
  // swapped as it was read, so the bytes in the bank can wait.
  std::vector<size_t> words;
  bool swap = false;
  if (!Open(&words, &swap)) {
    // Nothing of a refused bank is kept or converted.
    for (int c = 0; c < dirCount_; ++c) SCRIPT_Free(dirCats_[c].scripts);
    SCRIPT_Free(dirCats_);
    dirCats_ = nullptr;
    dirCount_ = sharedCount_ = 0;
    if (anim_) {
      // The source was built with placement new in SCRIPT_Alloc memory, so its destructor is
      // called by hand before the memory is freed.
      anim_->~CAnimScriptDataManager();
      SCRIPT_Free(anim_);
    }
    anim_ = nullptr;
    return;
  }
  if (swap) {
    // A stored 00 00 00 05 reads as 0x05000000, is swapped to 5 and is written back as 05 00 00
    // 00.
    for (size_t offset : words) PutLE32(bank_ + offset, SCRIPT_Swap32(GetLE32(bank_ + offset)));
    // The first word marks the header as native. If it stayed 0, opening the same bytes again
    // would swap the header words back.
    PutLE32(bank_, 1);
  }
}

bool CBankFileScriptDataManager::Open(std::vector<size_t>* words, bool* swap) {
  const char* fn = "CBankFileScriptDataManager::Open";
  ByteCursor at(bank_, size_);
  // A first word of 0 means that the header words after it are stored in the other byte order.
  // This has to be settled before any HeaderWord call.
  const uint32_t native = at.le32();
  *swap = native == 0;
  const uint32_t version = HeaderWord(at, *swap, words);
  if (!at.ok()) return Refuse(fn, "bank header past the end", at.position());
  if (version != SCRIPTBANK_VERSION) {
    PRINT_print(PRINT_GENERAL, "%s - version %u, not %d: an empty bank\n", fn, version, SCRIPTBANK_VERSION);
    return false;
  }
  const uint32_t storage = HeaderWord(at, *swap, words);
  const uint32_t animCount = HeaderWord(at, *swap, words);
  if (!at.ok() || animCount > INT32_MAX) return Refuse(fn, "bank header past the end", at.position());
  version_ = static_cast<int>(version);
  storage_ = storage == 0 ? 0 : 1;
  void* source = SCRIPT_Alloc("CAnimBankData::Constructor",
                              storage_ ? sizeof(CMultiAnimBankData) : sizeof(CAnimBankData), 0);
  if (!source) return Refuse(fn, "no memory for the animation source", at.position());
  // The multi source is given this bank as owner; it writes that into each record it adds and
  // compares it in Owns.
  anim_ = storage_ ? static_cast<CAnimScriptDataManager*>(new (source) CMultiAnimBankData(this))
                   : static_cast<CAnimScriptDataManager*>(new (source) CAnimBankData());
  if (!anim_->Read(at, bank_, static_cast<int>(animCount), *swap, words)) return false;
  const uint32_t shared = HeaderWord(at, *swap, words);
  const uint32_t dirCount = HeaderWord(at, *swap, words);
  if (!at.ok() || shared > INT16_MAX) return Refuse(fn, "shared entity count past the end", at.position());
  // Every category needs at least its script count and a bare record, which bounds the allocation
  // before it is made.
  if (dirCount > at.remaining() / (4 + sizeof(DSCRIPT_CATEGORY)))
    return Refuse(fn, "director category count past the end", at.position());
  sharedCount_ = static_cast<int>(shared);
  dirCats_ = SCRIPT_AllocArray<DIRCATINFO>("CBankFileScriptDataManager::DIRCATINFO", dirCount);
  if (dirCount > 0 && !dirCats_) return Refuse(fn, "no memory for the categories", at.position());
  dirCount_ = static_cast<int>(dirCount);
  // The count stays as the bank states it even when reading stops early. Categories that were not
  // reached have no record, so their pointer must be tested before use.
  for (int c = 0; c < dirCount_; ++c) {
    const uint32_t scripts = HeaderWord(at, *swap, words);
    if (!at.ok()) break;
    // A category whose records hide where the next one starts ends the reading.
    if (ReadDirCategory(at, scripts, &dirCats_[c]) < 0) break;
  }
  return true;
}

// 1: the category is read; 0: a script broke a bound and the category is
// empty; -1: its records hide where the next category starts.
int CBankFileScriptDataManager::ReadDirCategory(ByteCursor& at, uint32_t scripts, DIRCATINFO* info) {
  const char* fn = "CBankFileScriptDataManager::ReadDirCategory";
  const size_t start = at.position();
  auto* category = reinterpret_cast<DSCRIPT_CATEGORY*>(bank_ + start);
  if (!ReadCategoryRecord(category, at.remaining(), start)) return -1;
  at.seek(start + category->size);
  if (scripts > at.remaining() / sizeof(DSCRIPT_HEADER)) {
    Refuse(fn, "script count past the end", start);
    return -1;
  }
  // The category is stored before its scripts are checked, so one with a broken script still has
  // its record and entry infos, but no scripts.
  info->category = category;
  if (scripts == 0) return 1;
  auto** records = SCRIPT_AllocArray<DSCRIPT_HEADER*>("CBankFileScriptDataManager::DSCRIPT_HEADER*)", scripts);
  if (!records) {
    Refuse(fn, "no memory for the scripts", start);
    return -1;
  }
  bool sound = true;
  for (uint32_t i = 0; i < scripts; ++i) {
    const size_t offset = at.position();
    auto* script = reinterpret_cast<DSCRIPT_HEADER*>(bank_ + offset);
    const size_t size = at.remaining() >= sizeof(DSCRIPT_HEADER) ? SCRIPT_Rec16(script, kMarker, 0) : 0;
    if (size < sizeof(DSCRIPT_HEADER) || !at.seek(offset + size)) {
      Refuse(fn, "script size outside the bank", offset);
      SCRIPT_Free(records);
      return -1;
    }
    records[i] = script;
    // After the first broken script the checks stop, but the loop goes on reading sizes, since the
    // cursor must reach the start of the next category.
    if (sound && !SCRIPT_WalkDirScript(script, size, category, DirScriptWalk::Check)) {
      Refuse(fn, "a script breaks a bound: its category is left empty", offset);
      sound = false;
    }
  }
  if (!sound) {
    SCRIPT_Free(records);
    return 0;
  }
  // Linking starts only when every script has passed, so a category left empty adds no words to
  // registered_.
  for (uint32_t i = 0; i < scripts; ++i)
    SCRIPT_WalkDirScript(records[i], SCRIPT_Rec16(records[i], kMarker, 0), category, DirScriptWalk::Link, this,
                         &registered_);
  info->count = static_cast<int32_t>(scripts);
  info->cursor = RandomStart(info->count);
  info->scripts = records;
  return 1;
}

CBankFileScriptDataManager::~CBankFileScriptDataManager() {
  // The bank itself may be gone already: only the words kept are ended.
  for (uint32_t word : registered_) SCRIPT_ForgetWord(&word);
  for (int c = 0; c < dirCount_; ++c) SCRIPT_Free(dirCats_[c].scripts);
  SCRIPT_Free(dirCats_);
  // A multi source still writes to the records of its remaining entries while it is destroyed, so
  // those records, unlike the bank, must still be in memory.
  if (anim_) {
    anim_->~CAnimScriptDataManager();
    SCRIPT_Free(anim_);
  }
}

size_t CBankFileScriptDataManager::BytesFrom(const void* record) const {
  const auto* at = static_cast<const uint8_t*>(record);
  // A pointer outside the bank gives 0, which a bounds check takes as no room at all. For a bank
  // of 1000 bytes, a record at offset 900 gives 100.
  if (!bank_ || at < bank_ || at >= bank_ + size_) return 0;
  return static_cast<size_t>(bank_ + size_ - at);
}

DSCRIPT_CATEGORY* CBankFileScriptDataManager::GetDirCategory(int c) {
  return c >= 0 && c < dirCount_ ? dirCats_[c].category : nullptr;
}

int CBankFileScriptDataManager::GetDirScriptCount(int c) { return c >= 0 && c < dirCount_ ? dirCats_[c].count : -1; }

DSCRIPT_HEADER* CBankFileScriptDataManager::GetDirScript(int c, int i) {
  if (c < 0 || c >= dirCount_ || i < 0 || i >= dirCats_[c].count) return nullptr;
  return dirCats_[c].scripts[i];
}

int CBankFileScriptDataManager::NextDirScriptIndex(int c) {
  // The rotation position belongs to the category in this bank, so all callers share it and each
  // call moves it for the others.
  return c >= 0 && c < dirCount_ ? NextInRotation(&dirCats_[c].cursor, dirCats_[c].count) : -1;
}

DSCRIPT_HEADER* CBankFileScriptDataManager::NextDirScript(int c) {
  const int i = NextDirScriptIndex(c);
  return i < 0 ? nullptr : GetDirScript(c, i);
}

int CBankFileScriptDataManager::FindDirScriptIndex(int c, const DSCRIPT_HEADER* script) {
  if (c < 0 || c >= dirCount_) return -1;
  for (int i = 0; i < dirCats_[c].count; ++i)
    if (dirCats_[c].scripts[i] == script) return i;
  return -1;
}

void CBankFileScriptDataManager::AnimScriptCategoryOf(int flat, int* c, int* i) {
  // A refused bank has no animation source; the outputs are still written, as -1.
  if (anim_) {
    anim_->CategoryOf(flat, c, i);
    return;
  }
  if (c) *c = -1;
  if (i) *i = -1;
}

int CBankFileScriptDataManager::MaxLocalEntityCount() {
  // A table with this many local slots is large enough for any category of the bank. Categories
  // without a record are skipped, and an empty bank gives 0.
  int most = 0;
  for (int c = 0; c < dirCount_; ++c)
    if (dirCats_[c].category && dirCats_[c].category->localEntityCount > most)
      most = dirCats_[c].category->localEntityCount;
  return most;
}
