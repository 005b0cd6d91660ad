#pragma once
// Locked singly linked lists: every queue of the file system and of the
// asynchronous requests. An element is a record whose first member is the
// link to the next one. A list may share the lock of another list, so that
// two lists change together under one lock.

#include <cstdint>

#include "platform/runtime/critical_section.h"

struct ListLink {
  ListLink* next;
};

using ListKey = uintptr_t;
// The key of an element, unsigned; the list's key value is passed along.
using ListKeyFunction = ListKey (*)(const ListLink* element, uintptr_t keyValue);
// A walk's or a search's test: non-zero to go on (walk) or for a match (search).
using ListVisitor = int (*)(ListLink* element, uintptr_t value);
// Below 0 when a orders before b.
using ListCompare = int (*)(const ListLink* a, const ListLink* b);

constexpr uint32_t LIST_CHANGED = 1;  // changed since the last walk began
constexpr uint32_t LIST_OWNSLOCK = 2;
// LIST_firstkey of an empty list.
constexpr ListKey LIST_NOKEY = ~ListKey{0};

struct PlatformList {
  uint32_t count;
  uint32_t flags;
  ListLink* first;
  ListLink* last;
  ListKeyFunction key;
  uintptr_t keyValue;
  PlatformCS* lock;
  PlatformCS ownLock;
};

// The element's address as its key.
ListKey LIST_keyself(const ListLink* element, uintptr_t keyValue);

// Empty, with a lock of its own; no key function means LIST_keyself.
void LIST_init(PlatformList* list, ListKeyFunction key, uintptr_t keyValue);
// Empty, using the other list's lock.
void LIST_initshared(PlatformList* list, ListKeyFunction key, uintptr_t keyValue, PlatformList* other);
// Deletes the lock when the list owns it.
void LIST_destroy(PlatformList* list);

void LIST_pushfront(PlatformList* list, ListLink* element);
void LIST_pushback(PlatformList* list, ListLink* element);
ListLink* LIST_popfront(PlatformList* list);
ListLink* LIST_popback(PlatformList* list);
// Before the first element whose key is at least the new one's.
void LIST_insertsorted(PlatformList* list, ListLink* element);
// 1 when the element was found and unlinked, else 0.
int LIST_remove(PlatformList* list, ListLink* element);
ListLink* LIST_find(PlatformList* list, ListVisitor predicate, uintptr_t value);
ListLink* LIST_findremove(PlatformList* list, ListVisitor predicate, uintptr_t value);
// The first element whose key equals key; the walk stops at the first key not below it.
ListLink* LIST_findkey(PlatformList* list, ListKey key);
ListLink* LIST_findremovekey(PlatformList* list, ListKey key);
ListLink* LIST_nth(PlatformList* list, int n);
ListLink* LIST_removenth(PlatformList* list, int n);
// The n-th element after element (0: the one right after it), taken off.
ListLink* LIST_removeafter(PlatformList* list, ListLink* element, int n);
// The element's position, -1 when absent.
int LIST_indexof(PlatformList* list, const ListLink* element);
ListKey LIST_firstkey(PlatformList* list);
// Calls visitor from the first element on until it returns 0 or the list is
// changed meanwhile; the index where it returned 0, else -1.
int LIST_foreach(PlatformList* list, ListVisitor visitor, uintptr_t value);
// Sorts by repeatedly moving the smallest remaining element to the back.
void LIST_sort(PlatformList* list, ListCompare compare);
void LIST_lock(PlatformList* list);
void LIST_unlock(PlatformList* list);

// Without the lock, for callers that hold it.
ListLink* LIST_nthunlocked(PlatformList* list, int n);
int LIST_removeunlocked(PlatformList* list, ListLink* element);
int LIST_foreachunlocked(PlatformList* list, ListVisitor visitor, uintptr_t value);
