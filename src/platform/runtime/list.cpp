/*
 * Keeps singly linked lists whose elements carry their own link, so nothing is allocated here.
 * Insertions and removals go through linkAfter and unlinkAfter, which keep first, last, count and
 * the changed flag in agreement. Since links run only forward, a removal first looks for the
 * element before its target. The public operations hold the list's lock from search to change; the
 * unlocked variants leave that to the caller. The searches by key rely on the ascending order that
 * LIST_insertsorted keeps.
 */
#include "platform/runtime/list.h"

#include "platform/runtime/lock_hold.h"

namespace {

ListKey keyOf(const PlatformList* list, const ListLink* element) { return list->key(element, list->keyValue); }

void changed(PlatformList* list) { list->flags |= LIST_CHANGED; }

// Unlinks the element that follows previous (null: the first one).
ListLink* unlinkAfter(PlatformList* list, ListLink* previous) {
  ListLink* element = previous ? previous->next : list->first;
  if (!element) return nullptr;
  if (previous)
    previous->next = element->next;
  else
    list->first = element->next;
  // Taking off the last element moves last back to the one before it, or to null when the list
  // becomes empty.
  if (list->last == element) list->last = previous;
  element->next = nullptr;
  --list->count;
  changed(list);
  return element;
}

void linkAfter(PlatformList* list, ListLink* previous, ListLink* element) {
  if (previous) {
    element->next = previous->next;
    previous->next = element;
  } else {
    element->next = list->first;
    list->first = element;
  }
  // An element without a successor is the last one; this also covers the first element put into an
  // empty list.
  if (!element->next) list->last = element;
  ++list->count;
  changed(list);
}

// The element before the one the predicate picks (null when it is the first);
// false when none is picked.
template <typename Predicate>
bool findPrevious(PlatformList* list, Predicate picks, ListLink** previous) {
  ListLink* before = nullptr;
  for (ListLink* element = list->first; element; before = element, element = element->next) {
    if (picks(element)) {
      *previous = before;
      return true;
    }
  }
  return false;
}

}  // namespace

ListKey LIST_keyself(const ListLink* element, uintptr_t) { return reinterpret_cast<ListKey>(element); }

void LIST_init(PlatformList* list, ListKeyFunction key, uintptr_t keyValue) {
  list->count = 0;
  list->flags = LIST_OWNSLOCK;
  list->first = list->last = nullptr;
  list->key = key ? key : LIST_keyself;
  list->keyValue = keyValue;
  CS_init(&list->ownLock);
  // The pointer aims into the list record itself, so an initialised list must stay where it is: a
  // copied record would still use this one's lock.
  list->lock = &list->ownLock;
}

void LIST_initshared(PlatformList* list, ListKeyFunction key, uintptr_t keyValue, PlatformList* other) {
  list->count = 0;
  list->flags = 0;
  list->first = list->last = nullptr;
  list->key = key ? key : LIST_keyself;
  list->keyValue = keyValue;
  // The other list must be initialised before this one and destroyed after it. Without
  // LIST_OWNSLOCK, LIST_destroy leaves the shared lock alone.
  list->lock = other->lock;
}

void LIST_destroy(PlatformList* list) {
  if (list->flags & LIST_OWNSLOCK) CS_delete(&list->ownLock);
  list->flags &= ~LIST_OWNSLOCK;
  list->lock = nullptr;
}

void LIST_pushfront(PlatformList* list, ListLink* element) {
  CSHold held(list->lock);
  linkAfter(list, nullptr, element);
}

void LIST_pushback(PlatformList* list, ListLink* element) {
  CSHold held(list->lock);
  linkAfter(list, list->last, element);
}

ListLink* LIST_popfront(PlatformList* list) {
  CSHold held(list->lock);
  return unlinkAfter(list, nullptr);
}

ListLink* LIST_popback(PlatformList* list) {
  CSHold held(list->lock);
  ListLink* previous = nullptr;
  // There is no link back from the last element, so this walks the whole list to find the one
  // before it.
  if (!findPrevious(list, [list](ListLink* e) { return e == list->last; }, &previous)) return nullptr;
  return unlinkAfter(list, previous);
}

void LIST_insertsorted(PlatformList* list, ListLink* element) {
  CSHold held(list->lock);
  ListKey key = keyOf(list, element);
  ListLink* previous = nullptr;
  // With keys 2, 5, 5, a new 5 goes before both others, so the newest of equal keys is found
  // first. A 9 finds no place and goes to the end.
  if (!findPrevious(list, [list, key](ListLink* e) { return keyOf(list, e) >= key; }, &previous))
    previous = list->last;
  linkAfter(list, previous, element);
}

int LIST_remove(PlatformList* list, ListLink* element) {
  CSHold held(list->lock);
  return LIST_removeunlocked(list, element);
}

int LIST_removeunlocked(PlatformList* list, ListLink* element) {
  ListLink* previous = nullptr;
  if (!findPrevious(list, [element](ListLink* e) { return e == element; }, &previous)) return 0;
  unlinkAfter(list, previous);
  return 1;
}

ListLink* LIST_find(PlatformList* list, ListVisitor predicate, uintptr_t value) {
  CSHold held(list->lock);
  for (ListLink* element = list->first; element; element = element->next)
    if (predicate(element, value)) return element;
  return nullptr;
}

// Search and removal happen under one hold of the lock, so no other thread using it can take the
// element in between.
ListLink* LIST_findremove(PlatformList* list, ListVisitor predicate, uintptr_t value) {
  CSHold held(list->lock);
  ListLink* previous = nullptr;
  if (!findPrevious(list, [predicate, value](ListLink* e) { return predicate(e, value) != 0; }, &previous))
    return nullptr;
  return unlinkAfter(list, previous);
}

namespace {

// In a list sorted by key: the element before the first one with the key.
bool findPreviousByKey(PlatformList* list, ListKey key, ListLink** previous) {
  ListLink* before = nullptr;
  for (ListLink* element = list->first; element; before = element, element = element->next) {
    ListKey here = keyOf(list, element);
    // With keys 2, 5, 9, a search for 7 passes 2 and 5 and gives up at 9. In an unsorted list a
    // key that is present could be missed.
    if (here < key) continue;
    if (here != key) return false;
    *previous = before;
    return true;
  }
  return false;
}

}  // namespace

ListLink* LIST_findkey(PlatformList* list, ListKey key) {
  CSHold held(list->lock);
  ListLink* previous = nullptr;
  if (!findPreviousByKey(list, key, &previous)) return nullptr;
  return previous ? previous->next : list->first;
}

ListLink* LIST_findremovekey(PlatformList* list, ListKey key) {
  CSHold held(list->lock);
  ListLink* previous = nullptr;
  if (!findPreviousByKey(list, key, &previous)) return nullptr;
  return unlinkAfter(list, previous);
}

ListLink* LIST_nth(PlatformList* list, int n) {
  CSHold held(list->lock);
  return LIST_nthunlocked(list, n);
}

ListLink* LIST_nthunlocked(PlatformList* list, int n) {
  if (n < 0) return nullptr;
  ListLink* element = list->first;
  while (element && n-- > 0) element = element->next;
  return element;
}

ListLink* LIST_removenth(PlatformList* list, int n) {
  CSHold held(list->lock);
  // The upper bound matters because unlinkAfter reads null as the front: with 3 elements and n =
  // 5, the search for element 4 would give null and the first element would be taken off.
  if (n < 0 || static_cast<uint32_t>(n) >= list->count) return nullptr;
  return unlinkAfter(list, n == 0 ? nullptr : LIST_nthunlocked(list, n - 1));
}

ListLink* LIST_removeafter(PlatformList* list, ListLink* element, int n) {
  CSHold held(list->lock);
  if (n < 0) return nullptr;
  ListLink* previous = element;
  while (previous && n-- > 0) previous = previous->next;
  if (!previous || !previous->next) return nullptr;
  return unlinkAfter(list, previous);
}

int LIST_indexof(PlatformList* list, const ListLink* element) {
  CSHold held(list->lock);
  int index = 0;
  for (ListLink* e = list->first; e; e = e->next, ++index)
    if (e == element) return index;
  return -1;
}

ListKey LIST_firstkey(PlatformList* list) {
  CSHold held(list->lock);
  // LIST_NOKEY is the largest key value, so an empty list compares after any list whose first key
  // is lower.
  return list->first ? keyOf(list, list->first) : LIST_NOKEY;
}

int LIST_foreach(PlatformList* list, ListVisitor visitor, uintptr_t value) {
  CSHold held(list->lock);
  return LIST_foreachunlocked(list, visitor, value);
}

int LIST_foreachunlocked(PlatformList* list, ListVisitor visitor, uintptr_t value) {
  // The flag is cleared so that only changes made during this walk end it, and its old value is
  // merged back afterwards. A change made in a nested walk stays set and so ends the outer walk
  // too.
  uint32_t before = list->flags & LIST_CHANGED;
  list->flags &= ~LIST_CHANGED;
  int index = 0;
  int stopped = -1;
  for (ListLink* element = list->first; element; ++index) {
    // Read before the call, since the visitor may unlink the element, which clears its link. After
    // a change this pointer may be stale as well, so the walk stops instead of following it.
    ListLink* next = element->next;
    if (!visitor(element, value)) {
      stopped = index;
      break;
    }
    if (list->flags & LIST_CHANGED) break;
    element = next;
  }
  list->flags |= before;
  return stopped;
}

void LIST_sort(PlatformList* list, ListCompare compare) {
  CSHold held(list->lock);
  uint32_t rounds = list->count;
  // Sorted elements gather at the back: 3, 1, 2 becomes 3, 2, 1, then 3, 1, 2, then 1, 2, 3.
  for (uint32_t round = 0; round < rounds; ++round) {
    // The smallest of the elements not yet moved, which are the first count - round.
    uint32_t remaining = rounds - round;
    ListLink* smallestPrevious = nullptr;
    ListLink* smallest = list->first;
    ListLink* previous = list->first;
    for (uint32_t i = 1; i < remaining; ++i) {
      ListLink* element = previous->next;
      // Strictly below, so the first of equal elements moves first and equals keep their order.
      if (compare(element, smallest) < 0) {
        smallest = element;
        smallestPrevious = previous;
      }
      previous = element;
    }
    unlinkAfter(list, smallestPrevious);
    // last is read only after the unlinking, which may have changed it when the smallest element
    // was itself the last.
    linkAfter(list, list->last, smallest);
  }
}

// For lists that share a lock, locking one of them holds them all.
void LIST_lock(PlatformList* list) { CS_enter(list->lock); }

void LIST_unlock(PlatformList* list) { CS_leave(list->lock); }
