#pragma once
// The graphics library's record of what the graphics card can do.

#include <cstdint>

namespace QXGL {

struct CapsRecord {
  int32_t valid;  // 1 once a survey has completed
};

// The record for the current window kind, taken first when missing; null when
// none could be taken.
const CapsRecord* QueryCaps();

}  // namespace QXGL
