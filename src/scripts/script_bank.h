#pragma once
// The script bank "scdata.sbk" and the objects that own its scripts.
//
// Bank file:
//   0  native-order flag (0: the header words are big-endian; they are
//      converted in place and the flag set to 1)
//   4  version (110; any other gives an empty bank)
//   8  animation storage: 0 inline, else separate archive members
//   12 animation category count A, then A categories: a 32-bit script count
//      n, followed for inline storage by n animation scripts, each led by
//      its 32-bit size
//   -  shared entity slot count S, director category count D, then D
//      director categories: a script count n, a DSCRIPT_CATEGORY (16-bit
//      size), n DSCRIPT_HEADERs (16-bit sizes).
// Every size and count is bounded against the bank before use; a director
// script that breaks a bound empties its category, a record that hides
// where the next one starts also empties the categories after it.
//
// A separately stored animation script is the archive member named by its
// flat index (its index plus the script counts of all earlier categories)
// as 8 digits; it is loaded on demand through a loader callback and kept
// with a reference count.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/runtime/byte_cursor.h"
#include "scripts/script_records.h"

class CBankFileScriptDataManager;

// Loads the member of the 8-digit name: the record and the bytes the member
// holds (a record claiming more is refused); null when it cannot.
using AnimScriptLoader = ANIMSCRIPT_HEADER* (*)(const char* name, size_t* bytes);
// Gives a loaded record back to its loader.
using AnimScriptRelease = void (*)(const char* name, ANIMSCRIPT_HEADER* record);

struct DIRCATINFO {
  int32_t count;
  int32_t cursor;
  DSCRIPT_CATEGORY* category;
  DSCRIPT_HEADER** scripts;
};

struct ANIMCATINFO {
  int32_t count;
  int32_t cursor;
  ANIMSCRIPT_HEADER** scripts;
};

struct ANIMSCRIPTDATA {
  int32_t flatIndex;
  int32_t loaded;
  int32_t refCount;
  ANIMSCRIPT_HEADER* script;
  uint32_t value;
  ANIMSCRIPTDATA* next;
};

constexpr int ANIMSCRIPT_BUCKETS = 128;
constexpr int ANIMSCRIPT_MEMBER_NAME = 8;

// The mixing hash of a flat index, low 7 bits (defined for every value).
int SCRIPT_FlatIndexHash(int32_t flat);
// A member name: the flat index as 8 digits into out (9 bytes).
void SCRIPT_FormatMemberName(char* out, int32_t flat);
// The flat index of an 8-digit member name, -1 for anything else.
int32_t SCRIPT_ParseMemberName(const char* name);

// Animation-script source.
class CAnimScriptDataManager {
 public:
  virtual ~CAnimScriptDataManager() = default;
  // Reads the category table at the cursor (inside bank, which it may
  // convert); swap: the bank's header words are big-endian. Offsets of the
  // header words read go to words. False when the table breaks a bound.
  virtual bool Read(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words) = 0;
  virtual int GetCategoryCount() = 0;
  virtual int GetScriptCount(int c) = 0;
  virtual ANIMSCRIPT_HEADER* GetScript(int c, int i) = 0;
  virtual int NextScriptIndex(int c) = 0;
  virtual ANIMSCRIPT_HEADER* NextScript(int c) = 0;
  virtual int FindScriptIndex(int c, const ANIMSCRIPT_HEADER* script) = 0;
  virtual void SetCallbacks(AnimScriptLoader loader, AnimScriptRelease release) = 0;
  virtual bool CanAdd(int flat) = 0;
  virtual ANIMSCRIPTDATA* AddScript(int flat, ANIMSCRIPT_HEADER* record, uint32_t value) = 0;
  virtual bool RemoveEntry(ANIMSCRIPTDATA* entry) = 0;
  virtual uint32_t GetEntryValue(const ANIMSCRIPTDATA* entry) = 0;
  virtual uint32_t SetEntryValue(ANIMSCRIPTDATA* entry, uint32_t value) = 0;
  virtual ANIMSCRIPTDATA* EntryOf(const ANIMSCRIPT_HEADER* script) = 0;
  virtual bool AddRef(ANIMSCRIPT_HEADER* script) = 0;
  virtual bool Release(ANIMSCRIPT_HEADER* script, bool now) = 0;
  virtual int RefCount(const ANIMSCRIPT_HEADER* script) = 0;
  virtual int RefCountByName(const char* name) = 0;
  virtual int RefCountAt(int c, int i) = 0;
  virtual void Purge() = 0;
  virtual void CategoryOf(int flat, int* c, int* i) = 0;
  virtual int FlatIndex(int c, int i) = 0;
  virtual int Name(int c, int i, char* buffer) = 0;
};

// Animation scripts held inside the bank file.
class CAnimBankData : public CAnimScriptDataManager {
 public:
  ~CAnimBankData() override;
  bool Read(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words) override;
  int GetCategoryCount() override { return categoryCount_; }
  int GetScriptCount(int c) override;
  ANIMSCRIPT_HEADER* GetScript(int c, int i) override;
  int NextScriptIndex(int c) override;
  ANIMSCRIPT_HEADER* NextScript(int c) override;
  int FindScriptIndex(int c, const ANIMSCRIPT_HEADER* script) override;
  void SetCallbacks(AnimScriptLoader, AnimScriptRelease) override {}
  bool CanAdd(int) override { return true; }
  ANIMSCRIPTDATA* AddScript(int, ANIMSCRIPT_HEADER*, uint32_t) override { return nullptr; }
  bool RemoveEntry(ANIMSCRIPTDATA*) override { return false; }
  uint32_t GetEntryValue(const ANIMSCRIPTDATA*) override { return 0; }
  uint32_t SetEntryValue(ANIMSCRIPTDATA*, uint32_t) override { return 0; }
  ANIMSCRIPTDATA* EntryOf(const ANIMSCRIPT_HEADER*) override { return nullptr; }
  bool AddRef(ANIMSCRIPT_HEADER*) override { return true; }
  bool Release(ANIMSCRIPT_HEADER*, bool) override { return true; }
  int RefCount(const ANIMSCRIPT_HEADER*) override { return -1; }
  int RefCountByName(const char*) override { return -1; }
  int RefCountAt(int, int) override { return -1; }
  void Purge() override {}
  void CategoryOf(int, int* c, int* i) override;
  int FlatIndex(int, int) override { return -1; }
  int Name(int, int, char*) override { return 0; }

 protected:
  bool ReadCounts(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words, bool inlineScripts);
  bool ValidCategory(int c) const { return c >= 0 && c < categoryCount_; }

  int categoryCount_ = 0;
  ANIMCATINFO* categories_ = nullptr;
};

// Animation scripts stored as separate members, loaded on demand.
class CMultiAnimBankData : public CAnimBankData {
 public:
  explicit CMultiAnimBankData(CBankFileScriptDataManager* owner) : owner_(owner) {}
  ~CMultiAnimBankData() override;
  bool Read(ByteCursor& at, uint8_t* bank, int count, bool swap, std::vector<size_t>* words) override;
  ANIMSCRIPT_HEADER* GetScript(int c, int i) override;
  int FindScriptIndex(int c, const ANIMSCRIPT_HEADER* script) override;
  void SetCallbacks(AnimScriptLoader loader, AnimScriptRelease release) override;
  bool CanAdd(int flat) override;
  ANIMSCRIPTDATA* AddScript(int flat, ANIMSCRIPT_HEADER* record, uint32_t value) override;
  bool RemoveEntry(ANIMSCRIPTDATA* entry) override;
  uint32_t GetEntryValue(const ANIMSCRIPTDATA* entry) override { return entry ? entry->value : 0; }
  uint32_t SetEntryValue(ANIMSCRIPTDATA* entry, uint32_t value) override;
  ANIMSCRIPTDATA* EntryOf(const ANIMSCRIPT_HEADER* script) override;
  bool AddRef(ANIMSCRIPT_HEADER* script) override;
  bool Release(ANIMSCRIPT_HEADER* script, bool now) override;
  int RefCount(const ANIMSCRIPT_HEADER* script) override;
  int RefCountByName(const char* name) override;
  int RefCountAt(int c, int i) override;
  void Purge() override;
  void CategoryOf(int flat, int* c, int* i) override;
  int FlatIndex(int c, int i) override;
  int Name(int c, int i, char* buffer) override;

 private:
  ANIMSCRIPTDATA* Find(int flat) const;
  ANIMSCRIPTDATA* Add(int flat, ANIMSCRIPT_HEADER* record, uint32_t value, bool loaded);
  // Unlinks and frees the entry, giving a loaded record back.
  void Free(ANIMSCRIPTDATA* entry);
  bool Owns(const ANIMSCRIPT_HEADER* script) const;

  CBankFileScriptDataManager* owner_;
  ANIMSCRIPTDATA* buckets_[ANIMSCRIPT_BUCKETS] = {};
  AnimScriptLoader loader_ = nullptr;
  AnimScriptRelease release_ = nullptr;
  bool deferred_ = false;
};

// The director-script source interface.
class CDirScriptDataManager {
 public:
  virtual ~CDirScriptDataManager() = default;
  virtual int GetDirCategoryCount() = 0;
  virtual DSCRIPT_CATEGORY* GetDirCategory(int c) = 0;
  virtual int GetDirScriptCount(int c) = 0;
  virtual DSCRIPT_HEADER* GetDirScript(int c, int i) = 0;
  virtual int NextDirScriptIndex(int c) = 0;
  virtual DSCRIPT_HEADER* NextDirScript(int c) = 0;
  virtual int FindDirScriptIndex(int c, const DSCRIPT_HEADER* script) = 0;
  virtual int GetAnimCategoryCount() = 0;
  virtual int GetAnimScriptCount(int c) = 0;
  virtual ANIMSCRIPT_HEADER* GetAnimScript(int c, int i) = 0;
  virtual int NextAnimScriptIndex(int c) = 0;
  virtual ANIMSCRIPT_HEADER* NextAnimScript(int c) = 0;
  virtual int FindAnimScriptIndex(int c, const ANIMSCRIPT_HEADER* script) = 0;
  virtual bool AddRefAnimScript(ANIMSCRIPT_HEADER* script) = 0;
  virtual bool ReleaseAnimScript(ANIMSCRIPT_HEADER* script, bool now) = 0;
  virtual void AnimScriptCategoryOf(int flat, int* c, int* i) = 0;
  virtual int AnimScriptFlatIndex(int c, int i) = 0;
  virtual int AnimScriptName(int c, int i, char* buffer) = 0;
  virtual int GetSharedEntityCount() = 0;
  virtual int AnimScriptRefCount(const ANIMSCRIPT_HEADER* script) = 0;
  virtual int AnimScriptRefCountByName(const char* name) = 0;
  virtual int AnimScriptRefCountAt(int c, int i) = 0;
};

class CBankFileScriptDataManager : public CDirScriptDataManager {
 public:
  // Reads the bank in place; data must outlive the manager (its owner frees
  // it). A refused header gives an empty bank.
  CBankFileScriptDataManager(void* data, size_t size);
  ~CBankFileScriptDataManager() override;
  CBankFileScriptDataManager(const CBankFileScriptDataManager&) = delete;
  CBankFileScriptDataManager& operator=(const CBankFileScriptDataManager&) = delete;

  int GetDirCategoryCount() override { return dirCount_; }
  DSCRIPT_CATEGORY* GetDirCategory(int c) override;
  int GetDirScriptCount(int c) override;
  DSCRIPT_HEADER* GetDirScript(int c, int i) override;
  int NextDirScriptIndex(int c) override;
  DSCRIPT_HEADER* NextDirScript(int c) override;
  int FindDirScriptIndex(int c, const DSCRIPT_HEADER* script) override;
  int GetAnimCategoryCount() override { return anim_ ? anim_->GetCategoryCount() : -1; }
  int GetAnimScriptCount(int c) override { return anim_ ? anim_->GetScriptCount(c) : -1; }
  ANIMSCRIPT_HEADER* GetAnimScript(int c, int i) override { return anim_ ? anim_->GetScript(c, i) : nullptr; }
  int NextAnimScriptIndex(int c) override { return anim_ ? anim_->NextScriptIndex(c) : -1; }
  ANIMSCRIPT_HEADER* NextAnimScript(int c) override { return anim_ ? anim_->NextScript(c) : nullptr; }
  int FindAnimScriptIndex(int c, const ANIMSCRIPT_HEADER* script) override {
    return anim_ ? anim_->FindScriptIndex(c, script) : -1;
  }
  bool AddRefAnimScript(ANIMSCRIPT_HEADER* script) override { return anim_ && script && anim_->AddRef(script); }
  bool ReleaseAnimScript(ANIMSCRIPT_HEADER* script, bool now) override {
    return anim_ && script && anim_->Release(script, now);
  }
  void AnimScriptCategoryOf(int flat, int* c, int* i) override;
  int AnimScriptFlatIndex(int c, int i) override { return anim_ ? anim_->FlatIndex(c, i) : -1; }
  int AnimScriptName(int c, int i, char* buffer) override { return anim_ ? anim_->Name(c, i, buffer) : 0; }
  int GetSharedEntityCount() override { return sharedCount_; }
  int AnimScriptRefCount(const ANIMSCRIPT_HEADER* script) override { return anim_ ? anim_->RefCount(script) : -1; }
  int AnimScriptRefCountByName(const char* name) override { return anim_ ? anim_->RefCountByName(name) : -1; }
  int AnimScriptRefCountAt(int c, int i) override { return anim_ ? anim_->RefCountAt(c, i) : -1; }

  void SetAnimScriptCallbacks(AnimScriptLoader loader, AnimScriptRelease release) {
    if (anim_) anim_->SetCallbacks(loader, release);
  }
  CAnimScriptDataManager* AnimSource() { return anim_; }
  int Version() const { return version_; }
  int Storage() const { return storage_; }
  // The largest local entity slot count over all director categories.
  int MaxLocalEntityCount();
  // The bytes the bank holds from record to its end (0 outside the bank).
  size_t BytesFrom(const void* record) const;

 private:
  bool Open(std::vector<size_t>* words, bool* swap);
  int ReadDirCategory(ByteCursor& at, uint32_t scripts, DIRCATINFO* info);

  int version_ = 0;
  int storage_ = 0;
  uint8_t* bank_;
  size_t size_;
  CAnimScriptDataManager* anim_ = nullptr;
  int dirCount_ = 0;
  int sharedCount_ = 0;
  DIRCATINFO* dirCats_ = nullptr;
  std::vector<uint32_t> registered_;  // slot words that are registered numbers
};

// Director scripts: a bounded walk over a script's entries, variants and
// steps (sizes read by each record's marker) against its category's entry
// infos. Check only bounds; Link fills the load-time slots (owner given;
// the registered words written go to registered); Convert converts each
// record in place. False when a record breaks its parent's bound.
enum class DirScriptWalk { Check, Link, Convert };
bool SCRIPT_WalkDirScript(DSCRIPT_HEADER* script, size_t bytes, DSCRIPT_CATEGORY* category, DirScriptWalk mode,
                          CBankFileScriptDataManager* owner = nullptr, std::vector<uint32_t>* registered = nullptr);
// The number of entity references a step holds after its events.
int SCRIPT_StepReferenceCount(const DSCRIPT_STEP* step);
// The step's events and references (the step is converted).
inline const DSCRIPT_EVENT* SCRIPT_StepEvents(const DSCRIPT_STEP* step) {
  return reinterpret_cast<const DSCRIPT_EVENT*>(reinterpret_cast<const uint8_t*>(step) + sizeof(DSCRIPT_STEP));
}
int16_t SCRIPT_StepReference(const DSCRIPT_STEP* step, int k);
// The first record inside a record: the entry of a script, the variant of an
// entry, the step of a variant; Next* steps by the 16-bit size.
inline DSCRIPT_ENTRY* SCRIPT_FirstEntry(DSCRIPT_HEADER* s) {
  return reinterpret_cast<DSCRIPT_ENTRY*>(reinterpret_cast<uint8_t*>(s) + sizeof(DSCRIPT_HEADER));
}
inline DSCRIPT_VARIANT* SCRIPT_FirstVariant(DSCRIPT_ENTRY* e) {
  return reinterpret_cast<DSCRIPT_VARIANT*>(reinterpret_cast<uint8_t*>(e) + sizeof(DSCRIPT_ENTRY));
}
inline DSCRIPT_STEP* SCRIPT_FirstStep(DSCRIPT_VARIANT* v) {
  return reinterpret_cast<DSCRIPT_STEP*>(reinterpret_cast<uint8_t*>(v) + sizeof(DSCRIPT_VARIANT));
}
template <typename T>
T* SCRIPT_Next(T* record) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(record) + record->size);
}
inline DSCRIPT_ENTRY_INFO* SCRIPT_FirstEntryInfo(DSCRIPT_CATEGORY* c) {
  return reinterpret_cast<DSCRIPT_ENTRY_INFO*>(reinterpret_cast<uint8_t*>(c) + sizeof(DSCRIPT_CATEGORY));
}
inline DSCRIPT_VARIANT_INFO* SCRIPT_VariantInfo(DSCRIPT_ENTRY_INFO* e, int j) {
  return reinterpret_cast<DSCRIPT_VARIANT_INFO*>(reinterpret_cast<uint8_t*>(e) + sizeof(DSCRIPT_ENTRY_INFO)) + j;
}
