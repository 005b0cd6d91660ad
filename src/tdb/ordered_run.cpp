#include "tdb/ordered_run.h"

#include <bit>

namespace {

void hang(TdbIndexEntry* parent, TdbIndexEntry* subtree, bool right) {
  TDB_Child(parent, right) = subtree;
  if (subtree) subtree->parent = parent;
}

// Takes a run's entries in arrival order and links subtrees of them, earlier
// entries on one side of later ones.
class RunLinker {
 public:
  RunLinker(TdbIndexEntry* first, bool earlierRight) : next(first), earlierRight(earlierRight) {}

  // The next entry, coloured, with no parent yet.
  TdbIndexEntry* Take(uint16_t colour) {
    TdbIndexEntry* entry = next;
    next = entry->parent;
    entry->parent = nullptr;
    entry->colour = colour;
    return entry;
  }

  // A complete all-black subtree of the given height (2^height - 1 entries).
  TdbIndexEntry* Perfect(int height) {
    if (height == 0) return nullptr;
    return Topped(height - 1, TDB_BLACK);
  }

  // An entry of the colour over two complete all-black subtrees of the height.
  TdbIndexEntry* Topped(int height, uint16_t colour) {
    TdbIndexEntry* earlier = Perfect(height);
    TdbIndexEntry* top = Take(colour);
    hang(top, earlier, earlierRight);
    hang(top, Perfect(height), !earlierRight);
    return top;
  }

  // The next entry, of the colour, over a subtree of the entries before it.
  TdbIndexEntry* Over(TdbIndexEntry* earlier, uint16_t colour) {
    TdbIndexEntry* entry = Take(colour);
    hang(entry, earlier, earlierRight);
    return entry;
  }

 private:
  TdbIndexEntry* next;
  bool earlierRight;
};

}  // namespace

// The shape of n entries added at one end. Call the path from the root to the
// last entry the edge, and count black levels up from the last entry: level i
// (from 0) has a black entry on the edge and, below it, usually a red one. The
// red entry's other child is a complete all-black subtree of height i
// (2^i - 1 entries); the black entry's is either that too or a red entry over
// two of them (2^(i+1) - 1 entries). Adding an entry works like a counter: a
// level with a red entry and a plain black subtree rotates into the red-topped
// form; a red-topped level recolours back to plain and passes one red entry up
// to the next level, where it becomes that level's red entry, or a new black
// root above the top. So below the top every level has its red entry and holds
// 2 or 3 times 2^i entries; the top holds 1, 2 or 3 times 2^top (1: no red
// entry yet). With m = n + 2, top is the level where 3 * 2^top <= m < 6 * 2^top,
// the top's multiple is (m >> top) - 2, and level i below it holds
// (2 + bit i of m) * 2^i.
void TdbOrderedRun::Build(TdbIndexEntry** root, TdbTreeEnds* ends) {
  if (count == 0) return;
  // Lower entries sit on the right, so a rising run has its earlier entries there.
  RunLinker linker(first, rising);
  const uint32_t m = count + 2;
  const int top = std::bit_width(m / 3) - 1;
  TdbIndexEntry* edge = nullptr;
  auto extendEdge = [&](TdbIndexEntry* entry) {
    if (edge)
      hang(edge, entry, !rising);
    else
      *root = entry;
    edge = entry;
  };
  for (int level = top; level >= 0; --level) {
    const uint32_t multiple = level == top ? (m >> top) - 2 : 2 + ((m >> level) & 1);
    TdbIndexEntry* below = multiple == 3 ? linker.Topped(level, TDB_RED) : linker.Perfect(level);
    extendEdge(linker.Over(below, TDB_BLACK));
    if (multiple >= 2) extendEdge(linker.Over(linker.Perfect(level), TDB_RED));
  }
  TDB_Child(edge, !rising) = nullptr;
  ends->lowest = rising ? first : last;
  ends->highest = rising ? last : first;
  first = last = nullptr;
  count = 0;
}
