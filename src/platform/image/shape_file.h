#pragma once
// Shape files (".fsh"): a directory of named shapes in one image.
//
//   0   "SHPI"
//   4   u32 total size of the file in bytes
//   8   u32 number of entries N
//   12  4 characters: directory identifier
//   16  N x 8 bytes: a 4-character name, the u32 offset of the shape from
//       the start of the file
//   ... the shapes, each a chain of blocks (shape.h)
//
// Numbers are little-endian. FSH_check bounds every offset, size and count
// of the image before any other function here may read it.

#include <cstddef>
#include <cstdint>

#include "platform/image/shape.h"

constexpr int FSH_HEADER_BYTES = 16;
constexpr int FSH_ENTRY_BYTES = 8;

// True when the image is a shape file whose every entry is a readable shape
// lying inside it (reported through PRINT_error with the offset otherwise).
// The image must start on a 4-byte boundary.
bool FSH_check(const void* image, size_t size);
// True when a shape chain at offset lies wholly inside [0, size) of the
// image: a known type, sides of 1..32767, a mip count that stops at 1 x 1,
// pixel data, a packed stream and attachments of known codes all inside,
// every block on a 4-byte boundary. Reports as caller.
bool SHAPE_check(const uint8_t* image, size_t size, size_t offset, const char* caller);

int FSH_count(const void* file);
// The shape of a directory entry, null beyond the count.
const Shape* FSH_entry(const void* file, int index);
// The first shape whose label, or whose directory name when it has no
// label, equals name (case-sensitive); null when none does.
const Shape* SHAPE_findbyname(const void* file, const char* name);
// The 4-character name of a directory entry into out (5 bytes, terminated);
// 0 beyond the count, else 1.
int SHAPE_entryname(const void* file, int index, char* out);

struct FshEntry {
  char name[4];
  const Shape* shape;
};

// Writes a shape file of the entries into out (each entry on a 16-byte
// boundary, its chain laid out by SHAPE_copyto); the file's size. Nothing
// is written when out is null or capacity is smaller than the size.
int64_t FSH_write(const FshEntry* entries, int count, const char* directoryId, uint8_t* out, int64_t capacity);
