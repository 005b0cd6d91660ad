/*
 * Sorts in place by selection, without extra memory; a count of 0 or 1 leaves the pairs untouched.
 */
#include "cmn/ai/lines/line_sort.h"

#include <utility>

void LINES_SortDescending(LineSortPair* pairs, int count) {
  for (int end = count - 1; end >= 1; --end) {
    int smallest = 0;
    for (int i = 1; i <= end; ++i)
      if (pairs[i].value < pairs[smallest].value) smallest = i;
    std::swap(pairs[smallest], pairs[end]);
  }
}
