#pragma once
// Where a template's instance keeps its binding blocks, its link record,
// its player objects and its call blocks, read from the template and its
// instance data (program internal). Read is false for a layout that does
// not fit the instance.

#include <cstdint>
#include <set>
#include <vector>

#include "sound/programs/layouts.h"

struct SndTemplateLayout {
  uint32_t size = 0;
  uint32_t postBlock = 0;
  uint32_t closingBlock = 0;
  uint32_t closingCount = 0;
  std::set<uint32_t> variableBlocks;
  std::vector<uint32_t> variableOrder;
  std::vector<std::pair<uint32_t, uint32_t>> eventOrder;  // block, value count
  std::set<uint32_t> eventBlocks;
  uint32_t areaStart = 0;
  uint32_t linkOffset = 0;

  // data: the template's instance data (as given or relocated); code: the
  // bytes of the code-and-data part from image, for the data's bounds.
  // image null: the template is relocated and its instance data address absolute.
  bool Read(const uint8_t* image, uint32_t code, const SndTemplate* owner);
  bool readable(uint64_t at, uint64_t bytes) const { return at + bytes <= size; }
  bool writable(uint64_t at, uint64_t bytes) const {
    if (at < areaStart || at + bytes > size) return false;
    return at + bytes <= linkOffset || at >= linkOffset + sizeof(SndLinkRecord);
  }
};
