/*
 * Converts between row numbers and thumb pixels in whole numbers.
 */
#include "gamemenu/window/scroll_bar.h"

#include <algorithm>

int GMScrollHighest(int total, int visible) { return std::max(total - visible, 0); }

int GMScrollThumbPosition(int trackStart, int travel, int firstRow, int highest) {
  if (highest <= 0 || travel <= 0) return trackStart;
  firstRow = std::clamp(firstRow, 0, highest);
  // Rounds down: travel 85 at row 3 of 10 gives 25.
  return trackStart + static_cast<int>(static_cast<long long>(travel) * firstRow / highest);
}

int GMScrollDragRow(int offset, int highest, int travel) {
  if (highest <= 0 || travel <= 0) return 0;
  offset = std::clamp(offset, 0, travel);
  // Adding half the travel rounds to the nearest row: offset 25, highest 10 and travel 85 give 292
  // / 85 = 3.
  return std::clamp(static_cast<int>((static_cast<long long>(offset) * highest + travel / 2) / travel), 0, highest);
}

int GMScrollTrackPage(int firstRow, int visible, int highest, bool towardEnd) {
  return std::clamp(towardEnd ? firstRow + visible : firstRow - visible, 0, std::max(highest, 0));
}
