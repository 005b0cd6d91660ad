/*
 * Libraries are recognised by address: a registry entry belongs to an image when its header
 * pointer equals a library start inside the image's own block. For a graph file the search also
 * reads the block sizes from that memory, so ReleaseImage lists and removes the libraries before
 * it frees the block.
 */
#include "engine_loader.h"

#include <cstring>

#include "behaviour/library_file.h"
#include "behaviour/registry.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace bhvasm {

LoadedImage LoadImage(const std::vector<uint8_t>& bytes, bool graphFile) {
  LoadedImage image;
  image.graphFile = graphFile;
  // The bound keeps the cast to int32_t positive; a refused image comes back with null bytes and
  // loaded false.
  if (bytes.empty() || bytes.size() > 0x7fffff00u) return image;
  image.bytes = static_cast<uint8_t*>(NSMEM_alloc("behaviour image", static_cast<int32_t>(bytes.size()), 0));
  if (!image.bytes) return image;
  std::memcpy(image.bytes, bytes.data(), bytes.size());
  image.size = bytes.size();
  image.loaded = graphFile ? (OXAENGINE_LoadGraphs(image.bytes, image.size), true)
                           : OXAENGINE_RegisterLibraryImage(image.bytes, image.size);
  return image;
}

void ReleaseImage(LoadedImage& image) {
  for (CBehaviourLibrary* library : LoadedLibraries(image)) RemoveLibrary(library);
  if (image.bytes) MEM_free(image.bytes);
  image = LoadedImage{};
}

std::vector<CBehaviourLibrary*> LoadedLibraries(const LoadedImage& image) {
  std::vector<CBehaviourLibrary*> libraries;
  auto take = [&](uint8_t* start) {
    for (CBehaviourLibrary* library = OXAENGINE_GetRegistry()->libraries; library; library = library->next.get())
      if (library->header.get() == start) libraries.push_back(library);
  };
  if (!image.bytes) return libraries;
  if (!image.graphFile) {
    take(image.bytes);
    return libraries;
  }
  uint32_t count = 0;
  if (image.size < 8) return libraries;
  std::memcpy(&count, image.bytes + 4, 4);
  size_t at = 8;
  for (uint32_t i = 0; i < count && image.size - at >= 4; ++i) {
    uint32_t blockSize;
    std::memcpy(&blockSize, image.bytes + at, 4);
    // The size word counts itself: a block of 20 at offset 8 has its library at 12 and the next
    // block at 28. Refusing a size past the end keeps the subtraction in the loop condition from
    // wrapping.
    if (blockSize < 4 || blockSize > image.size - at) break;
    take(image.bytes + at + 4);
    at += blockSize;
  }
  return libraries;
}

}  // namespace bhvasm
