/*
 * Links and unlinks caller-made nodes in place, allocating nothing but the name copies. Insertion
 * and removal both keep head, tail and count in step, and the other operations that change a list
 * go through these two. Null ends a chain inside a list, while the marker in both links means the
 * node lies in none.
 */
#include "lib/cmn/feng/fe_list.h"

#include <cstring>

#include "platform/text/name_hash.h"

namespace {

FEListNode* unlinked() { return reinterpret_cast<FEListNode*>(FELIST_UNLINKED); }

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

FEListNode::FEListNode() : next(unlinked()), prev(unlinked()) {}

FEListNode::~FEListNode() { delete[] name; }

void FEListNode::SetName(const char* text) {
  delete[] name;
  name = nullptr;
  nameHash = FENAME_NONE;
  if (!text) return;
  const size_t length = std::strlen(text);
  name = new char[length + 1];
  std::memcpy(name, text, length + 1);
  nameHash = NameHash(text);
}

// A node alone in a list has two null links, which still differ from the marker, so it counts as
// linked.
bool FEListNode::IsLinked() const { return next != unlinked() || prev != unlinked(); }

bool FENamesEqual(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (; *a && *b; ++a, ++b)
    if (foldAscii(*a) != foldAscii(*b)) return false;
  // The loop stops at the first terminator, so "ab" against "abc" ends by comparing 0 with 'c' and
  // is unequal.
  return *a == *b;
}

FEList::~FEList() { DeleteAll(); }

void FEList::InsertAfter(FEListNode* after, FEListNode* node) {
  if (!after) {
    node->prev = nullptr;
    node->next = head;
    if (head) head->prev = node;
    head = node;
    if (!tail) tail = node;
  } else {
    node->prev = after;
    node->next = after->next;
    if (after->next) after->next->prev = node;
    after->next = node;
    if (tail == after) tail = node;
  }
  ++count;
}

// The node must lie in this list: its links are followed unchecked and the count drops regardless.
void FEList::Remove(FEListNode* node) {
  if (node->prev) node->prev->next = node->next;
  else head = node->next;
  if (node->next) node->next->prev = node->prev;
  else tail = node->prev;
  node->next = unlinked();
  node->prev = unlinked();
  --count;
}

FEListNode* FEList::PopHead() {
  FEListNode* node = head;
  if (node) Remove(node);
  return node;
}

FEListNode* FEList::FindByName(const char* text) const {
  const uint32_t hash = NameHash(text);
  for (FEListNode* node = head; node; node = node->next) {
    if (!text) {
      if (!node->name) return node;
    } else if (node->nameHash == hash && FENamesEqual(node->name, text)) {
      return node;
    }
  }
  return nullptr;
}

// Position 0 is the head; an index at or past the count gives null.
FEListNode* FEList::FindByPosition(uint32_t index) const {
  FEListNode* node = head;
  while (node && index--) node = node->next;
  return node;
}

bool FEList::Contains(const FEListNode* node) const {
  for (const FEListNode* at = head; at; at = at->next)
    if (at == node) return true;
  return false;
}

bool FEList::RemoveIfPresent(FEListNode* node) {
  if (!Contains(node)) return false;
  Remove(node);
  return true;
}

void FEList::DeleteAll() {
  while (FEListNode* node = PopHead()) delete node;
}
