#pragma once
// The fuzz targets' print hook: the library's messages about refused input
// would drown the fuzzer's own output.
#include <cstdarg>

#include "qxgl/core/library_hooks.h"

namespace fuzzing {

inline int Quiet(const char*, va_list) { return 0; }

// Sends the library's prints nowhere.
inline void QuietPrints() { QXGL::SetPrintFunction(Quiet); }

}  // namespace fuzzing
