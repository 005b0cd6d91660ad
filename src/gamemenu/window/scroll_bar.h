#pragma once
// The scroll bar's arithmetic: where the thumb sits for a first row, which
// first row a dragged thumb gives, and a page step toward the pointer.

// travel: track length less the thumb's, in pixels; highest: the highest first row (total - visible, at least 0).
int GMScrollThumbPosition(int trackStart, int travel, int firstRow, int highest);
// The first row for a thumb dragged offset pixels past the track start, within 0..highest.
int GMScrollDragRow(int offset, int highest, int travel);
// A press on the track: a page (visible rows) toward the pointer, within 0..highest.
int GMScrollTrackPage(int firstRow, int visible, int highest, bool towardEnd);
int GMScrollHighest(int total, int visible);
