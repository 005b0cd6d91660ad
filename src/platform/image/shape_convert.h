#pragma once
// Shape pixel conversion: a new shape of another pixel type, reached through
// the fixed steps of pixel_convert.h, each converting every row of every
// level. Packed and block-compressed sources are expanded first;
// block-compressed targets are packed from 8888 at the end.

#include "platform/image/shape.h"

// The converted shape, or null (the source is not changed).
// alphaBit: nonzero selects the first converter table (the 'x' to '~' step
// sets the alpha bit). swizzle: 1 swizzles the result, -1 when the source
// was swizzled, 0 leaves it in row layout. mips: 1 gives a full mip chain
// when the source has none, 0 converts only the first level, -1 keeps the
// levels as they are.
Shape* SHAPE_converttype(const Shape* shape, int target, int alphaBit, int swizzle, int mips);
// SHAPE_converttype(shape, target, 1, -1, -1).
Shape* SHAPE_convert(const Shape* shape, int target);
// SHAPE_convert to the type of a format number.
Shape* SHAPE_convertto(const Shape* shape, int format);
// An expanded copy of a packed or block-compressed shape (block-compressed:
// a '}' shape with sides rounded up to multiples of 4), a plain copy of any other.
Shape* SHAPE_unpack(const Shape* shape);
