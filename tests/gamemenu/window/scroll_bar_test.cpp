// The scroll bar's arithmetic: thumb positions for a table of lists, a drag
// from end to end, and page steps on the track.
#include <algorithm>
#include <set>

#include "gamemenu/window/scroll_bar.h"
#include "window_rig.h"

namespace {

// Checks the scroll bar's number functions on one track that starts at 20 and lets the thumb
// travel 150 pixels. The thumb and drag tests work out the wanted value again with their own
// formula and compare, while the page test lists its results. No list or items are built, so the
// tests share nothing but the two track constants.
class WinScrollBar : public WindowRig {};

constexpr int kTrackStart = 20;
constexpr int kTravel = 150;

TEST_F(WinScrollBar, ThumbPositionFollowsTravelTimesFirstRowOverHighest) {
  struct Case {
    int total, visible, first;
  };
  for (const Case& c : {Case{0, 4, 0}, Case{1, 4, 0}, Case{4, 4, 0}, Case{40, 4, 0}, Case{40, 4, 36}, Case{40, 4, 17}}) {
    const int highest = c.total > c.visible ? c.total - c.visible : 0;
    // Integer division rounds down: 40 rows with 4 visible give a highest of 36, so first row 17
    // puts the thumb at 20 + 150 * 17 / 36 = 90. A highest of 0 must skip the division.
    const int want = kTrackStart + (highest ? kTravel * c.first / highest : 0);
    EXPECT_EQ(GMScrollHighest(c.total, c.visible), highest);
    EXPECT_EQ(GMScrollThumbPosition(kTrackStart, kTravel, c.first, highest), want)
        << c.total << " " << c.visible << " " << c.first;
  }
  EXPECT_EQ(GMScrollThumbPosition(kTrackStart, kTravel, 36, 36), kTrackStart + kTravel);
  EXPECT_EQ(GMScrollThumbPosition(kTrackStart, kTravel, 99, 36), kTrackStart + kTravel) << "clamped";
}

TEST_F(WinScrollBar, ADragFromEndToEndVisitsEveryFirstRowOnce) {
  for (int highest : {1, 3, 36, 149, 150, 151, 400}) {
    std::set<int> seen;
    int previous = -1;
    for (int offset = -10; offset <= kTravel + 10; ++offset) {
      const int row = GMScrollDragRow(offset, highest, kTravel);
      ASSERT_GE(row, 0);
      ASSERT_LE(row, highest) << "never past the highest";
      ASSERT_GE(row, previous) << "moves one way";
      // Adding half the travel rounds to the nearest row: with a highest of 36, offset 2 gives 147
      // / 150 = 0 and offset 3 gives 183 / 150 = 1.
      const int want = (std::clamp(offset, 0, kTravel) * highest + kTravel / 2) / kTravel;
      ASSERT_EQ(row, want) << offset;
      if (row != previous) {
        EXPECT_TRUE(seen.insert(row).second);
      }
      previous = row;
    }
    // Above 150 there are more first rows than the 151 distinct offsets, so a drag has to skip
    // some.
    if (highest <= kTravel) {
      EXPECT_EQ(static_cast<int>(seen.size()), highest + 1) << "every first row, highest " << highest;
    }
    EXPECT_EQ(*seen.rbegin(), highest);
  }
  EXPECT_EQ(GMScrollDragRow(50, 0, kTravel), 0);
}

TEST_F(WinScrollBar, ATrackPressMovesAPageTowardThePointer) {
  struct Case {
    int first, visible, highest;
    bool towardEnd;
    int want;
  };
  // Pages stop at the ends: 34 + 4 is held to 36, and 2 - 4 to 0.
  for (const Case& c : {Case{0, 4, 36, true, 4}, Case{34, 4, 36, true, 36}, Case{10, 4, 36, false, 6},
                        Case{2, 4, 36, false, 0}, Case{0, 4, 0, true, 0}}) {
    EXPECT_EQ(GMScrollTrackPage(c.first, c.visible, c.highest, c.towardEnd), c.want) << c.first;
  }
}

}  // namespace
