#pragma once
// The game's banks of animations: a CAnimBank loads one animation data module,
// keeps one slot per "AnimationBank" record in it, and resolves the names of
// an index file into animation data once, so that gameplay plays animations
// by small numbers. Three resolution kinds exist: every slot in order (the
// base), the first slot only (face, hand and script banks), and three
// name variants per entry through the first slot (the player bank).

#include <cstdint>

#include "anim/banks/keyed_bank.h"

class DynamicLoader;

// One bank record of a module.
class CAnimBankSlot {
 public:
  CAnimBankSlot() = default;
  void SetBank(const void* record) { bank = record; }
  int32_t GetCount() const;
  // The data block of the name, null when absent.
  const void* FindByName(const char* name) const;
  const void* GetAnim(int32_t i) const;
  // The name of animation i.
  const char* GetSecond(int32_t i) const;
  int32_t FindIndex(const char* name) const;
  const void* GetPropertyNames() const;
  const void* Bank() const { return bank; }

 private:
  const void* bank = nullptr;
};

class CAnimBank {
 public:
  // An empty bank: no slots, no module, nothing resolved.
  CAnimBank() = default;
  // Clears the bank (the event handlers stay).
  virtual ~CAnimBank();
  CAnimBank(const CAnimBank&) = delete;
  CAnimBank& operator=(const CAnimBank&) = delete;

  // Frees slots and keys; for n >= 1 makes n empty slots with keys -1.
  void Resize(int32_t n);
  // Frees slots (unless borrowed), keys and the resolved table; closes the module.
  void Clear();
  // 0 without slots, with the key present or no free key; else the first free
  // position takes the key and its slot the record: 1.
  int Add(const void* record, int32_t key);
  // Frees the key's position (its slot keeps the record); 1 when found.
  int Remove(int32_t key);
  int32_t GetCount() const { return slotCount; }
  // The slot of the key, null otherwise.
  CAnimBankSlot* Find(int32_t key);
  // Replaces the resolved table with one pointer per index entry: the first
  // slot, in slot order, that has the name, else null.
  virtual void Resolve(KeyedBank* index);
  void FreeResolved();

  // Loads the module file (packed: through the unpacking load) and scans it;
  // false with a message when the file is missing or the module refused.
  bool LoadFromFile(const char* path, bool packed);
  // Loads a module image already in memory; size -1: the heap block's size,
  // and the bank then owns (and frees) the image.
  bool LoadImage(void* image, int32_t size);
  // Makes one slot per "AnimationBank" record, keyed by symbol position + 1;
  // closes a module without records.
  void ScanModule();
  // Clears the bank and uses the caller's slot as its only one.
  void SetSingle(CAnimBankSlot* slot);
  // Frees the keys and the resolved table and closes the module. The event
  // handlers stay: the banks loaded with them share them.
  void Unload();
  void CloseModule();

  // Resolved pointer i (the first of its group for a variant bank); null outside.
  const void* GetResolved(int32_t i) const;
  // The address of resolved entry i of a bank resolved one pointer per entry; null outside.
  const void* const* GetResolvedEntry(int32_t i) const;
  int32_t ResolvedCount() const { return resolvedCount; }
  // Pointers per resolved entry (1, or 3 for the variant bank).
  int32_t ResolvedStride() const { return resolvedStride; }
  DynamicLoader* Module() const { return module; }
  // The slot at position i (the borrowed one at 0), null outside.
  CAnimBankSlot* SlotAt(int32_t i) const;
  // The symbol name of the record being added.
  const char* AddingName() const { return addingName; }

 protected:
  // One pointer per entry through the first slot.
  void ResolveFirst(KeyedBank* index);
  // Three pointers per entry through the first slot: the name; its first
  // "_r" made "_t"; then its first "_t" made "_e" (left so in the entry).
  void ResolveVariants(KeyedBank* index);

 private:
  bool MakeTable(int32_t entries, int32_t stride);
  void FreeSlots();

  int32_t slotCount = 0;
  CAnimBankSlot* slots = nullptr;
  int32_t* keys = nullptr;
  uint8_t borrowed = 0;
  DynamicLoader* module = nullptr;
  const char* addingName = nullptr;
  int32_t resolvedCount = 0;
  int32_t resolvedStride = 1;
  const void** resolved = nullptr;
  void* image = nullptr;
  uint8_t ownsImage = 0;
};

// Resolves through the first slot (face, hand and script banks).
class CFirstSlotAnimBank : public CAnimBank {
 public:
  void Resolve(KeyedBank* index) override { ResolveFirst(index); }
};

// The player bank: three name variants per entry.
class CPlayerAnimBank : public CAnimBank {
 public:
  void Resolve(KeyedBank* index) override { ResolveVariants(index); }
};

// An empty bank.
CAnimBank* AnimBank_Construct();
// Loads an image already in memory into the bank (see CAnimBank::LoadImage).
bool AnimBank_LoadSkeleton(CAnimBank* bank, void* image, int32_t size);
// Resolved pointer i of the bank; null outside the table.
const void* KeyedBank_Get(const CAnimBank* bank, int32_t i);
