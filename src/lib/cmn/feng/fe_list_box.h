#pragma once
// The list box's grid: columns and rows of varying widths and heights, cells
// row by row, and the smooth scroll between cells that the arrows start,
// clamped at the ends or wrapping around (bits 3 and 4 while a wrapped move
// is on its way), with the pulsing highlight. The box owns its arrays and
// frees them with itself.
//
// Least: the package reader does not make kind-4 objects from their records
// yet and the engine's arrow delivery does not reach this grid yet.

#include <cstdint>
#include <vector>

#include "lib/cmn/feng/fe_code_list.h"

// List-box flags.
constexpr uint32_t FELISTBOX_SCROLLING = 0x2;
constexpr uint32_t FELISTBOX_CLAMP = 0x4;
constexpr uint32_t FELISTBOX_WRAPPED_X = 0x8;
constexpr uint32_t FELISTBOX_WRAPPED_Y = 0x10;
constexpr uint32_t FELISTBOX_MOVING_X = 0x20;
constexpr uint32_t FELISTBOX_MOVING_Y = 0x40;

struct FELine {
  float size;    // width of a column, height of a row
  float offset;  // the running sum of the sizes before it
  uint32_t word;
};

class FEListBox {
 public:
  // Sizes the arrays (keeping the cells that fit) and lays out the offsets.
  void SetGrid(const std::vector<float>& widths, const std::vector<float>& heights);
  void SetWrap(bool wrap) { flags = wrap ? flags & ~FELISTBOX_CLAMP : flags | FELISTBOX_CLAMP; }
  // The arrows: starts a move by whole cells.
  void Move(int32_t dx, int32_t dy);
  // dt in engine units: the pulse, then the scroll.
  void Step(float dt);

  uint32_t flags = FELISTBOX_CLAMP;
  float viewWidth = 0, viewHeight = 0;
  float x = 0, y = 0;  // current offsets
  float targetX = 0, targetY = 0;
  float directionX = 0, directionY = 0;
  float speedX = 1.0f, speedY = 1.0f;
  uint32_t column = 0, row = 0;
  float pulse = 1.0f;
  float pulseSpeed = FECODELIST_PULSE_SPEED;
  std::vector<FELine> columns, rows;
  std::vector<FECell> cells;

 private:
  // One axis of a move; false when it does not move.
  bool moveAxis(std::vector<FELine>& lines, uint32_t* current, float* offset, float* target, float view, int32_t delta,
                uint32_t wrappedBit, uint32_t movingBit);
  void endMove();
};
