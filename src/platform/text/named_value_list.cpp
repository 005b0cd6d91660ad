/*
 * Keeps named texts in a doubly linked list in the order they were added, comparing names by hash
 * alone. SetInt goes through SetString, and GetInt parses the stored text back into a number.
 * Nodes and text copies belong to the list until Free deletes them.
 */
#include "platform/text/named_value_list.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/text/name_hash.h"
#include "platform/runtime/print.h"

void NamedValueList::Clear() {
  count = 0;
  first = last = nullptr;
}

void NamedValueList::Free() {
  while (first) {
    Node* node = first;
    first = node->next;
    delete[] node->text;
    delete node;
  }
  Clear();
}

const NamedValueList::Node* NamedValueList::Find(uint32_t hash) const {
  for (const Node* node = first; node; node = node->next)
    if (node->hash == hash) return node;
  return nullptr;
}

void NamedValueList::SetString(const char* name, const char* text) {
  if (!name) return;
  const uint32_t hash = NameHash(name);
  if (Find(hash)) return;
  char* copy = nullptr;
  if (text && *text) {
    copy = new (std::nothrow) char[std::strlen(text) + 1];
    if (copy) std::strcpy(copy, text);
  }
  Node* node = new (std::nothrow) Node{nullptr, last, hash, copy};
  // Both allocations are checked before anything is linked, so a failure leaves the list and its
  // count unchanged.
  if (!node || (text && *text && !copy)) {
    PRINT_error("NamedValueList::SetString - no room for %s\n", name);
    delete[] copy;
    delete node;
    return;
  }
  if (last)
    last->next = node;
  else
    first = node;
  last = node;
  ++count;
}

void NamedValueList::SetInt(const char* name, int value) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  SetString(name, text);
}

bool NamedValueList::GetInt(const char* name, int* out) const {
  if (!name || !out) return false;
  const Node* node = Find(NameHash(name));
  if (!node || !node->text) return false;
  // Text without leading digits gives 0 and still counts as found. The clamp below matters where
  // long is wider than int.
  long value = std::strtol(node->text, nullptr, 10);
  *out = static_cast<int>(value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value);
  return true;
}
