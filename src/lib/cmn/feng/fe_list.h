#pragma once
// The engine's intrusive list. Every engine record (packages, objects,
// scripts, responses, messages, package operations) is a named node; a node
// that lies in no list has both links set to the marker 0xABADCAFE.

#include <cstdint>

constexpr uintptr_t FELIST_UNLINKED = 0xABADCAFE;
constexpr uint32_t FENAME_NONE = 0xFFFFFFFF;

struct FEListNode {
  FEListNode();
  FEListNode(const FEListNode&) = delete;
  FEListNode& operator=(const FEListNode&) = delete;
  virtual ~FEListNode();

  // Replaces the owned name by a copy (null: no name) and recomputes its hash.
  void SetName(const char* text);
  bool IsLinked() const;

  FEListNode* next;
  FEListNode* prev;
  char* name = nullptr;
  uint32_t nameHash = FENAME_NONE;
};

// Case-insensitive name comparison over ASCII letters only, as every engine
// lookup by name makes it.
bool FENamesEqual(const char* a, const char* b);

class FEList {
 public:
  FEList() = default;
  FEList(const FEList&) = delete;
  FEList& operator=(const FEList&) = delete;
  // Deletes its nodes, popping them from the head one at a time.
  virtual ~FEList();

  // After `after`, or at the head when it is null.
  void InsertAfter(FEListNode* after, FEListNode* node);
  void Append(FEListNode* node) { InsertAfter(tail, node); }
  void Remove(FEListNode* node);
  FEListNode* PopHead();
  // The first node whose hash and name match the text, case folded over a-z;
  // a null text finds a node without a name.
  FEListNode* FindByName(const char* text) const;
  FEListNode* FindByPosition(uint32_t index) const;
  bool Contains(const FEListNode* node) const;
  // Unlinks the node when it lies in this list; whether it did.
  bool RemoveIfPresent(FEListNode* node);
  void DeleteAll();

  uint32_t count = 0;
  FEListNode* head = nullptr;
  FEListNode* tail = nullptr;
};

// Typed walks over a list whose nodes are all of one type.
template <class T>
T* FEFirst(const FEList& list) {
  return static_cast<T*>(list.head);
}
template <class T>
T* FENext(const T* node) {
  return static_cast<T*>(node->next);
}
