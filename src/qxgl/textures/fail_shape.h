#pragma once
// The built-in fallback shape file: 11072 bytes with one entry, "fail", a
// 64 x 64 R5G6B5 picture (a magenta and black checkerboard of 8-pixel
// squares) with 6 mip levels below it, a run-time information attachment
// and a name attachment. Textures whose shape is missing or cannot be made
// show it. Made from code at first use, in writable memory (the information
// attachment holds the shared texture record).

#include "platform/image/shape.h"

namespace QXGL {

constexpr int kFailShapeFileBytes = 11072;

// The whole file and its one entry.
void* FailShapeFile();
Shape* FailShape();

}  // namespace QXGL
