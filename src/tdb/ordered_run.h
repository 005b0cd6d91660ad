// Building an index tree at once from entries that arrive in key order.
#pragma once

#include <cstdint>

#include "tdb/index.h"

// Entries that arrive in strictly rising or strictly falling index order, the
// usual case for an id index over rows stored in id order. Adding such entries
// one at a time links each at the same end of the tree, and the red-black
// insertion leaves one shape for each count; Build links that shape directly.
// Until then the entries wait in a chain through their parent links.
class TdbOrderedRun {
 public:
  // Whether the entry continues the run: any first entry, then each entry beyond
  // the previous one on the side the second entry took (equal ends the run).
  template <typename Order>
  bool Extends(const TdbIndexEntry* entry, Order order) const {
    if (count == 0) return true;
    const int compared = order(entry, last);
    return count == 1 ? compared != 0 : (rising ? compared > 0 : compared < 0);
  }

  // Adds an entry for which Extends holds.
  template <typename Order>
  void Append(TdbIndexEntry* entry, Order order) {
    if (count == 1) rising = order(entry, last) > 0;
    entry->parent = nullptr;
    if (count == 0)
      first = entry;
    else
      last->parent = entry;
    last = entry;
    ++count;
  }

  uint32_t Count() const { return count; }

  // Links the run into an empty tree, exactly as inserting its entries one at a
  // time in arrival order would, and sets the tree's ends. The run is then empty.
  void Build(TdbIndexEntry** root, TdbTreeEnds* ends);

 private:
  TdbIndexEntry* first = nullptr;
  TdbIndexEntry* last = nullptr;
  uint32_t count = 0;
  bool rising = true;
};
