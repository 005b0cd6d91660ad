// The shape file reader on any bytes: a file that passes FSH_check is then
// looked up, copied, converted, halved, swizzled, packed and drawn without
// reading outside it; and the texture path's own checks: an entry the
// graphics library accepts has its information block claimed, its palette
// converted and every level's pixels read, all inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/image/dxt.h"
#include "platform/runtime/print.h"
#include "platform/image/shape_convert.h"
#include "platform/image/shape_file.h"
#include "platform/image/surface.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/textures/shape_container.h"

namespace {

void ignore(const char*, ...) {}

// Larger entries only cost time: the operations are the same.
constexpr int64_t kLargestPixels = 1 << 16;

// What making a texture of the entry reads and writes, short of the device.
void textureSide(Shape* entry) {
  if (!QXGL::CheckTextureShape(entry)) return;
  QXGL::ClaimShapeInfo(entry);
  if (const Shape* palette = QXGL::FindShapePalette(entry)) {
    D3D8::PaletteEntry entries[D3D8::kPaletteEntries];
    QXGL::ConvertShapePalette(palette, entries);
  }
  volatile uint8_t sum = 0;
  for (int level = 0; level < SHAPE_levelcount(entry); ++level) {
    size_t bytes = 0;
    const uint8_t* pixels = QXGL::ShapeLevelPixels(entry, level, &bytes);
    for (size_t i = 0; pixels && i < bytes; ++i) sum = static_cast<uint8_t>(sum + pixels[i]);
  }
}

void exercise(const Shape* entry) {
  SHAPE_free(SHAPE_copy(entry));
  if (int64_t{entry->width} * entry->height > kLargestPixels) return;
  Shape* converted = SHAPE_convert(entry, SHAPE_8888);
  if (converted) {
    SHAPE_free(SHAPE_convert(converted, SHAPE_4HIGH));
    SHAPE_free(SHAPE_convert(converted, SHAPE_YUV));
    SHAPE_free(SHAPE_dxtpack(converted, DXT_MODE5, 100));
  }
  SHAPE_free(converted);
  SHAPE_free(SHAPE_halve(entry));
  SHAPE_free(SHAPE_mipall(entry));
  SHAPE_free(SHAPE_swizzledcopy(entry));
  Surface* surface = SURFACE_openmode(64, 64, 16, 0);
  if (surface) {
    SURFACE_select(surface);
    SURFACE_blitshape(entry, -3, 5);
    SURFACE_blitshape1(entry, 7, -2);
    SURFACE_drawshape(entry, 60, 1, -30, 20);
    SURFACE_destroy(surface);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  QXGL::SetPrintLevel(-1);
  // The reader wants the image on a 4-byte boundary, as loaded files are.
  std::vector<uint32_t> image((size + 3) / 4);
  if (size) std::memcpy(image.data(), data, size);
  if (!FSH_check(image.data(), size)) return 0;
  SHAPE_findbyname(image.data(), "fail");
  char name[5];
  for (int i = 0; SHAPE_entryname(image.data(), i, name); ++i) {
    SHAPE_findbyname(image.data(), name);
    Shape* entry = const_cast<Shape*>(FSH_entry(image.data(), i));
    exercise(entry);
    textureSide(entry);
  }
  return 0;
}
