#pragma once
// The descending sort of (item, value) pairs that the line builder and the
// line choice use: for each end position from the last down to the second,
// the first pair with the smallest value among the positions up to it is
// exchanged with the pair at that end. Equal values do not keep their order:
// (a 5, b 5, c 3, d 3) comes out b, a, d, c.

struct LineSortPair {
  int item;
  int value;
};

void LINES_SortDescending(LineSortPair* pairs, int count);
