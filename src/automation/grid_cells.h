#pragma once
// Writing the managers' grid cells and columns: texts, numbers as "%d" text,
// and column captions by word number (0 for an empty caption).

#include <cstdint>
#include <cstdio>

#include "host/components/grid_control.h"
#include "platform/text/wordapi.h"

inline void GridSetText(host::IGridControl* grid, int32_t row, int32_t column, const char* text) {
  grid->SetCell(row, column, text, host::GRID_SHOWN_TEXT);
}
inline void GridSetNumber(host::IGridControl* grid, int32_t row, int32_t column, int32_t value,
                          int32_t kind = host::GRID_SHOWN_TEXT) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  grid->SetCell(row, column, text, kind);
}
inline void GridSetWordColumn(host::IGridControl* grid, int32_t index, int word, int32_t display) {
  grid->SetColumn(index, word ? WORDAPI_text(0, word) : "", display);
}
