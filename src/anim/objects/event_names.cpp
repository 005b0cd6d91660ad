/*
 * Turns event names into ids and back with two arrays that share one copy of each name. Register
 * cuts the prefix and asks Find for the text, and on a miss uses the position Find reports to
 * insert into the sorted mapping, while names takes the copy at its end. The index in names is the
 * id, so entries there must not move while ids are in use.
 */
#include "anim/objects/event_names.h"

#include <cstring>

#include "anim/objects/animation_bank.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

constexpr char kPrefix[] = "event.";
constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;

}  // namespace

// The member capacity stays 0 unless both arrays were obtained, so a table that failed here is
// empty and the first Register tries Grow.
EventNameTable::EventNameTable(int32_t capacity, int32_t growth) : capacity(0), growth(growth > 0 ? growth : 1) {
  if (capacity <= 0) return;
  mapping = static_cast<Mapping*>(QXGL::Alloc(sizeof(Mapping) * capacity, "eventMapping"));
  names = static_cast<char**>(QXGL::Alloc(sizeof(char*) * capacity, "eventNames"));
  if (mapping && names) {
    this->capacity = capacity;
    return;
  }
  QXGL::Free(mapping, sizeof(Mapping) * capacity);
  QXGL::Free(names, sizeof(char*) * capacity);
  mapping = nullptr;
  names = nullptr;
}

// A miss comes back from the search as a negative number holding the insertion index: -1 gives
// position 0, -4 gives position 3.
int32_t EventNameTable::Find(const char* name, int32_t* position) const {
  const int32_t at = SearchSorted(count, [&](int32_t i) { return CompareNames(name, mapping[i].name); });
  if (position) *position = at < 0 ? -at - 1 : at;
  return at < 0 ? -1 : mapping[at].id;
}

bool EventNameTable::Grow() {
  const int32_t larger = capacity + growth;
  auto* newMapping = static_cast<Mapping*>(QXGL::Alloc(sizeof(Mapping) * larger, "eventMapping"));
  auto* newNames = static_cast<char**>(QXGL::Alloc(sizeof(char*) * larger, "eventNames"));
  // The old arrays are untouched until both new ones exist, so a failure leaves the table as it
  // was.
  if (!newMapping || !newNames) {
    QXGL::Free(newMapping, sizeof(Mapping) * larger);
    QXGL::Free(newNames, sizeof(char*) * larger);
    QXGL::Print(0, "EventNameTable::Register - no room for %d event names\n", larger);
    return false;
  }
  if (count) {
    std::memcpy(newMapping, mapping, sizeof(Mapping) * count);
    std::memcpy(newNames, names, sizeof(char*) * count);
  }
  QXGL::Free(mapping, sizeof(Mapping) * capacity);
  QXGL::Free(names, sizeof(char*) * capacity);
  mapping = newMapping;
  names = newNames;
  capacity = larger;
  return true;
}

bool EventNameTable::Register(const char* name, int32_t* id) {
  if (!name || std::strncmp(name, kPrefix, kPrefixLength) != 0) return false;
  const char* text = name + kPrefixLength;
  int32_t position = 0;
  const int32_t found = Find(text, &position);
  if (found >= 0) {
    if (id) *id = found;
    return true;
  }
  if (count == UINT16_MAX) {
    QXGL::Print(0, "EventNameTable::Register - the table is full; %s refused\n", name);
    return false;
  }
  // With capacity 4 the fourth name grows the table, since 3 + 1 >= 4. Grow keeps the order of the
  // entries, so position still holds afterwards.
  if (count + 1 >= capacity && !Grow()) return false;
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(QXGL::Alloc(length + 1, "eventName"));
  if (!copy) {
    QXGL::Print(0, "EventNameTable::Register - no room for the name %s\n", name);
    return false;
  }
  std::memcpy(copy, text, length + 1);
  // The ranges overlap, hence memmove: with 5 entries and position 2, three entries move up by
  // one.
  std::memmove(mapping + position + 1, mapping + position, sizeof(Mapping) * (count - position));
  mapping[position] = {copy, count};
  names[count] = copy;
  ++count;
  if (id) *id = count - 1;
  return true;
}

void EventNameTable::Destroy() {
  // Free takes the block's size, which is worked out again from the text and its terminator.
  for (int32_t i = 0; i < count; ++i) QXGL::Free(names[i], std::strlen(names[i]) + 1);
  QXGL::Free(mapping, sizeof(Mapping) * capacity);
  QXGL::Free(names, sizeof(char*) * capacity);
  mapping = nullptr;
  names = nullptr;
  count = 0;
  capacity = 0;
}

}  // namespace QXGLAnim
