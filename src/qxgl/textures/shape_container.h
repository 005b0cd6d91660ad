#pragma once
// The shape-file container as the graphics library reads it: the Direct3D
// format of an entry's image, the palette and run-time information
// attachments, and the checks an entry must pass before a texture is made of
// it (beyond those every shape file passed when it was loaded).

#include <cstddef>
#include <cstdint>

#include "host/d3d8/types.h"
#include "platform/image/shape.h"

namespace QXGL {

namespace TARPrivate {
struct Shared;
}

// The one mapping of image types (low 7 bits of the code) and Direct3D
// formats, used by the library's textures and the game's support test alike:
// the format of a type, 0 for a type without one.
D3D8::Format ShapeTypeFormat(int type);
// Image code (low 7 bits) to Direct3D format; 0 for a code without one. A
// swizzled entry gives the format with bit 31 set, which no device supports.
D3D8::Format ShapeD3DFormat(const Shape* entry);
// A surface format to the image code of the shape the library builds for it; 0 for none.
uint8_t D3DFormatShapeType(D3D8::Format format);

// The palette attachment (code 0x2A) of an entry, or null.
const Shape* FindShapePalette(const Shape* entry);
// The 256 blue, green, red, alpha entries of a palette attachment as
// Direct3D palette entries (red, green, blue, alpha).
void ConvertShapePalette(const Shape* palette, D3D8::PaletteEntry* out);

// The shared texture record kept in the entry's run-time information
// attachment, claimed ("USED", the record zeroed) on first use; null when
// the entry has none (or its flag 0x10 is clear).
TARPrivate::Shared* ClaimShapeInfo(Shape* entry);

// Whether a texture can be made of the entry without reading or writing
// outside it: unpacked pixels of a type with a Direct3D format, a palette
// attachment of 256 entries where there is one, and an information
// attachment with room for the shared record. Prints why not.
bool CheckTextureShape(const Shape* entry);
// The pixels of a level of a checked entry and their byte count.
const uint8_t* ShapeLevelPixels(const Shape* entry, int level, size_t* bytes);

}  // namespace QXGL
