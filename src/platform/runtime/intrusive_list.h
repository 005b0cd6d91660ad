#pragma once
// A doubly linked list of records that carry their own next and previous
// links (pool records: contacts, pending contacts, contact pairs), with head,
// tail and count. The list never allocates; a record is in one list at a time.

#include <cstdint>

template <typename Record>
struct IntrusiveList {
  Record* head = nullptr;
  Record* tail = nullptr;
  int32_t count = 0;

  // Links record after `after`, or at the front when after is null.
  void InsertAfter(Record* after, Record* record) {
    record->previous = after;
    record->next = after ? after->next : head;
    if (record->next)
      record->next->previous = record;
    else
      tail = record;
    if (after)
      after->next = record;
    else
      head = record;
    ++count;
  }
  void PushBack(Record* record) { InsertAfter(tail, record); }
  void PushFront(Record* record) { InsertAfter(nullptr, record); }
  void Unlink(Record* record) {
    if (record->previous)
      record->previous->next = record->next;
    else
      head = record->next;
    if (record->next)
      record->next->previous = record->previous;
    else
      tail = record->previous;
    record->next = record->previous = nullptr;
    --count;
  }
  Record* PopFront() {
    Record* record = head;
    if (record) Unlink(record);
    return record;
  }
  // Moves every record of other to the end of this list in one step.
  void Append(IntrusiveList& other) {
    if (!other.head) return;
    other.head->previous = tail;
    if (tail)
      tail->next = other.head;
    else
      head = other.head;
    tail = other.tail;
    count += other.count;
    other.head = other.tail = nullptr;
    other.count = 0;
  }
  void Clear() {
    head = tail = nullptr;
    count = 0;
  }
};
