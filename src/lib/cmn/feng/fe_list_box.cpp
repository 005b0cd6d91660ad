/*
 * Moves a view over a grid by whole cells, gliding to the new place over several steps. A move
 * changes the current column and row at once and sets target offsets; Step then advances both
 * offsets along one shared direction until the target is passed, and endMove snaps them there and
 * clears the motion flags. Until then an axis in motion refuses another move.
 */
#include "lib/cmn/feng/fe_list_box.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kArrived = 0.1f;

// The sizes of lines first .. last - 1, counted modulo the line count.
float sizesBetween(const std::vector<FELine>& lines, int64_t first, int64_t last) {
  const auto n = static_cast<int64_t>(lines.size());
  float sum = 0;
  for (int64_t i = first; i < last; ++i) sum += lines[static_cast<size_t>(((i % n) + n) % n)].size;
  return sum;
}

void layOut(std::vector<FELine>& lines) {
  float offset = 0;
  for (FELine& line : lines) {
    line.offset = offset;
    offset += line.size;
  }
}

}  // namespace

void FEListBox::SetGrid(const std::vector<float>& widths, const std::vector<float>& heights) {
  // Cells are copied before the line arrays are replaced, since the old column count is the stride
  // of the old cells.
  std::vector<FECell> resized(widths.size() * heights.size());
  for (size_t r = 0; r < std::min(heights.size(), rows.size()); ++r)
    for (size_t c = 0; c < std::min(widths.size(), columns.size()); ++c)
      resized[r * widths.size() + c] = cells[r * columns.size() + c];
  cells = std::move(resized);
  columns.assign(widths.size(), FELine{});
  rows.assign(heights.size(), FELine{});
  for (size_t c = 0; c < widths.size(); ++c) columns[c].size = widths[c];
  for (size_t r = 0; r < heights.size(); ++r) rows[r].size = heights[r];
  layOut(columns);
  layOut(rows);
  column = row = 0;
}

bool FEListBox::moveAxis(std::vector<FELine>& lines, uint32_t* current, float* offset, float* target, float view,
                         int32_t delta, uint32_t wrappedBit, uint32_t movingBit) {
  if (delta == 0 || (flags & movingBit) || lines.empty()) return false;
  const auto n = static_cast<int64_t>(lines.size());
  const int64_t i = *current;
  int64_t a = i + delta;
  if (flags & FELISTBOX_CLAMP) {
    a = std::clamp<int64_t>(a, 0, n - 1);
    *target = lines[static_cast<size_t>(a)].offset;
  } else if (a < 0) {
    const int64_t start = n + (a % n == 0 ? -n : a % n);
    *target = lines[static_cast<size_t>(start % n)].offset;
    *offset = *target + sizesBetween(lines, start, start <= i ? i : i + n);
    flags |= wrappedBit;
  } else if (a >= n) {
    *target = *offset + sizesBetween(lines, i, a);
    flags |= wrappedBit;
  } else {
    *target = lines[static_cast<size_t>(a)].offset;
  }
  *current = static_cast<uint32_t>(((a % n) + n) % n);
  const float rest = sizesBetween(lines, *current, n);
  if (rest < view) {
    if (flags & FELISTBOX_CLAMP)
      *target -= view - rest;
    else
      flags |= wrappedBit;
  }
  flags |= movingBit;
  return true;
}

void FEListBox::Move(int32_t dx, int32_t dy) {
  if ((flags & FELISTBOX_MOVING_X) && (flags & FELISTBOX_MOVING_Y)) return;
  const bool movedX = moveAxis(columns, &column, &x, &targetX, viewWidth, dx, FELISTBOX_WRAPPED_X, FELISTBOX_MOVING_X);
  const bool movedY = moveAxis(rows, &row, &y, &targetY, viewHeight, dy, FELISTBOX_WRAPPED_Y, FELISTBOX_MOVING_Y);
  if (!movedX && !movedY) return;
  flags |= FELISTBOX_SCROLLING;
  const float ex = targetX - x, ey = targetY - y;
  const float distance = std::sqrt(ex * ex + ey * ey);
  // Ending here also keeps a zero distance out of the divisions below.
  if (distance < kArrived) {
    endMove();
    return;
  }
  directionX = ex / distance;
  directionY = ey / distance;
}

void FEListBox::endMove() {
  x = targetX;
  y = targetY;
  flags &= ~(FELISTBOX_SCROLLING | FELISTBOX_MOVING_X | FELISTBOX_MOVING_Y);
  if (column == 0) {
    flags &= ~FELISTBOX_WRAPPED_X;
    x = targetX = 0;
  }
  if (row == 0) {
    flags &= ~FELISTBOX_WRAPPED_Y;
    y = targetY = 0;
  }
}

void FEListBox::Step(float dt) {
  pulse += dt * pulseSpeed;
  if (pulse <= 0.0f || pulse >= 1.0f) {
    pulse = std::clamp(pulse, 0.0f, 1.0f);
    pulseSpeed = -pulseSpeed;
  }
  if (!(flags & FELISTBOX_SCROLLING)) return;
  const float d = dt * std::fabs(directionY * speedY + directionX * speedX);
  x += directionX * d;
  y += directionY * d;
  // The remaining way points against the direction once the target has been passed.
  if ((targetX - x) * directionX + (targetY - y) * directionY < 0) endMove();
}
