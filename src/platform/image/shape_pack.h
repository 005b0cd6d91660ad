#pragma once
// Packed shapes: the pixel data of every level as one packed stream
// (pack.h) that unpacks to the data of the type in the code's low 7 bits.

#include <cstddef>
#include <cstdint>

#include "platform/image/shape.h"

// True when the packed stream at data (available bytes) unpacks, within
// them, to exactly the pixel data of the shape's type and levels.
bool SHAPE_checkpacked(const Shape* shape, const uint8_t* data, size_t available);
// Bytes of the packed stream behind the header, 0 when it cannot be walked.
int64_t SHAPE_packedlength(const Shape* shape);
// A copy whose pixel data (every level) is one packed stream, the type code
// with bit 7 set; null for a packed shape or pixels of 16 MB or more.
Shape* SHAPE_packstream(const Shape* shape);
// The expanded copy ("unShp"), bit 7 cleared; null when the stream is refused.
Shape* SHAPE_unpackstream(const Shape* shape);
