#pragma once
// The shared texture record: one Direct3D texture (or depth surface) with
// its reference count, shared by every TAR over one shape entry. The record
// lives either in the entry's run-time information attachment (inside the
// shape file's memory, 56 bytes) or in a block of the library's own. Its
// words are all 32-bit, so that it fits there on a 4-byte boundary; what
// needs a native address (the Direct3D objects, the entry, its palette and
// pixels, the row pitches) is held in a slot of the library's resource table,
// which the record names by number. Main thread only.

#include <cstdint>

#include "host/d3d8/types.h"
#include "platform/image/shape.h"

namespace D3D8 {
class Texture;
class Surface;
}  // namespace D3D8

namespace QXGL::TARPrivate {

enum SharedFlags : uint32_t {
  kSetUp = 1u << 0,
  kLibraryAllocated = 1u << 1,  // freed when the count falls to 0
};

struct Shared {
  int32_t count;
  int32_t width, height, mipLevels;
  int32_t bitsPerPixel;
  D3D8::Format format;
  uint32_t resources;  // slot in the resource table, 0 for none
  int32_t paletteNumber;  // -1 for none
  uint32_t flags;
  uint32_t unused[5];
};
static_assert(sizeof(Shared) == 56, "the shared record fills the information attachment after \"USED\"");

struct Resources {
  Shared* record;
  D3D8::Texture* texture;
  D3D8::Surface* depthSurface;
  Shape* entry;
  const uint8_t* paletteData;
  const uint8_t* pixelData;
  int32_t* pitches;  // one row pitch per level (the library's block)
};

// A new slot for the record (its resources empty); 0 when none could be made.
uint32_t NewResources(Shared* record);
// The slot a record names, or null.
Resources* ResourcesOf(const Shared* record);
// A slot by number, null for 0 or a slot not in use.
Resources* ResourcesAt(uint32_t slot);
// Empties the slot for reuse.
void FreeResources(uint32_t slot);
// Whether the record is the one its slot was made for (a claimed record that
// was never reused or read from a stored file).
bool IsLiveRecord(const Shared* record);

}  // namespace QXGL::TARPrivate
