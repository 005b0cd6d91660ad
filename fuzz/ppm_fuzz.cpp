// The loading pages' picture reader on any bytes: a picture it accepts has
// sides within the limit and exactly their pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/components/loading_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!host::parsePpm(data, size, &pixels, &width, &height)) return 0;
  if (width < 1 || height < 1 || width > host::kLargestPictureSide || height > host::kLargestPictureSide) std::abort();
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) std::abort();
  for (uint32_t pixel : pixels)
    if (pixel > 0xFFFFFFu) std::abort();
  return 0;
}
