#pragma once
// The code list's window over a virtual grid: equal cells whose contents the
// game fills on demand, a selection, a first visible column and row, totals
// that may exceed the window, the arrow scroll with its bounds ("CLB AT MIN",
// "CLB AT MAX" to the game), wrap-around and view modes, the cell query for
// drawing with the pulsing highlight, and the text slots.
//
// Least: the package reader does not make kind-6 objects from their records
// yet and the engine's arrow delivery does not reach this window yet.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/cmn/feng/fengine.h"

// Code-list flags.
constexpr uint32_t FECODELIST_CELLS = 0x1;
constexpr uint32_t FECODELIST_BOUNDED = 0x2;
constexpr uint32_t FECODELIST_VIEW_MODE = 0x4;
constexpr uint32_t FECODELIST_WRAP = 0x8;
constexpr uint32_t FECODELIST_NO_HIGHLIGHT = 0x10;
constexpr float FECODELIST_PULSE_SPEED = -1.0f / 720.0f;

// A cell: twelve 32-bit fields.
struct FECell {
  uint32_t colour = 0xFFFFFFFF;
  float scale[2] = {1.0f, 1.0f};
  uint32_t handles[2] = {0, 0};
  int32_t resource = 0;
  uint32_t contentKind = 0;  // 0 none, 1 image, 2 text
  uint32_t layout = 0;
  uint32_t words[4] = {0, 0, 0x3F800000, 0x3F800000};  // 0, 0, 1.0f, 1.0f
};
static_assert(sizeof(FECell) == 48);

class FECodeListBox {
 public:
  using CellCallback = void (*)(void* user, FECodeListBox* list, uint32_t column, uint32_t row);

  // The object the game's messages name as their sender, and the filler of cells.
  FECodeListBox(FEObject* self, FEngCallbackInterface* filler);

  // The visible size (cells kept where they fit; totals become equal to it).
  void SetVisibleSize(uint32_t columns, uint32_t rows);
  void SetTotalColumns(uint32_t columns);
  void SetTotalRows(uint32_t rows);
  void SetFlags(uint32_t value) { flags = (flags & FECODELIST_CELLS) | (value & ~FECODELIST_CELLS); }
  void SetViewSize(float width, float height);
  void SetCellCallback(CellCallback callback, void* user);
  // Text slots of length characters each; text cells keep their text cut to length - 1.
  void SetTextSlots(uint32_t slots, uint32_t length);
  // The text of a visible cell (a text cell from then on); false when it does not fit a slot.
  bool SetCellText(uint32_t column, uint32_t row, const std::u16string& text);
  std::u16string CellText(uint32_t column, uint32_t row) const;

  // The arrows: horizontal then vertical.
  void Scroll(int32_t dx, int32_t dy);
  // Fills every visible cell from the first visible column and row.
  void FillWindow();
  // dt in engine units: the highlight, then the pulse.
  void Step(float dt);

  // A data index's visible index on an axis; -1 when the total is 0.
  int32_t VisibleColumn(uint32_t column) const;
  int32_t VisibleRow(uint32_t row) const;
  // For drawing: false when the visible cell does not exist; else its
  // rectangle and a copy with the highlight colour when it is highlighted.
  bool QueryCell(uint32_t column, uint32_t row, float rect[4], FECell* cell) const;
  FECell* Cell(uint32_t column, uint32_t row);

  uint32_t flags = FECODELIST_BOUNDED;
  uint32_t visibleColumns = 0, visibleRows = 0;
  uint32_t totalColumns = 0, totalRows = 0;
  uint32_t firstColumn = 0, firstRow = 0;
  uint32_t selectedColumn = 0, selectedRow = 0;
  float viewWidth = 0, viewHeight = 0;
  float pulse = 1.0f;
  float pulseSpeed = FECODELIST_PULSE_SPEED;
  uint32_t highlightColour = 0xFFFFFFFF;

 private:
  struct Axis {
    uint32_t* first;
    uint32_t* selected;
    uint32_t total;
    uint32_t visible;
  };
  void report(const char* text);
  bool scrollAxis(const Axis& axis, int32_t delta);
  void shiftColumns(int32_t direction);
  void shiftRows(int32_t direction);
  void fill(uint32_t visibleColumn, uint32_t visibleRow);
  void setTotal(uint32_t* total, uint32_t* selected, uint32_t* first, uint32_t visible, uint32_t n);

  FEObject* self;
  FEngCallbackInterface* filler;
  CellCallback callback = nullptr;
  void* callbackUser = nullptr;
  std::vector<FECell> cells;
  uint32_t slotLength = 0;
  uint32_t slotCount = 0;
  std::vector<std::u16string> texts;  // by cell, for text cells
};
