// The font reader on any bytes: a font that passes FONT_check is then
// measured and printed, its glyphs read from the sheet, without reading
// outside it; its sheet is prepared as a render font's picture (converted
// and padded), and it prints through the library's font hooks, glyph quads
// and all, with no device to draw on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/cmn/render_qxgl/render_font.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "qxgl/fonts/font_device.h"

namespace {

void ignore(const char*, ...) {}

// Reads every pixel of each drawn glyph's rectangle, as a drawing hook does.
void readGlyph(Font* font, const uint8_t* record, float, float) {
  const FontGlyph glyph = FONT_glyph(font, record);
  const Shape* sheet = FONT_sheet(font);
  volatile uint32_t sink = 0;
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x) sink = sink ^ SHAPE_getpixel(sheet, glyph.x + x, glyph.y + y, 0);
}

const FontHooks kHooks = {readGlyph, nullptr, nullptr, nullptr, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  // Fonts are loaded on a 4-byte boundary.
  std::vector<uint32_t> image((size + 3) / 4);
  if (size) std::memcpy(image.data(), data, size);
  if (!FONT_check(image.data(), size)) return 0;
  Font* font = reinterpret_cast<Font*>(image.data());
  float box[4];
  FONT_measure(font, "Face-off AVAT\n\xC0\xE9\x7F\x01", &box[0], &box[1], &box[2], &box[3]);
  const uint16_t wide[] = {0x41, 0x0410, 0x56, 10, 0xFFFF, 0};
  FONT_measurewideentry(font, wide, &box[0], &box[1], &box[2], &box[3]);
  FONT_sethooks(&kHooks);
  FONT_print(font, 3, 4, "Period 3\n00:17 WAVE");
  static const bool memory = CNSMem::Init() && (CNSMem::Get(0), true);
  if (memory) {
    SHAPE_free(CRenderFont::PreparePicture(FONT_sheet(font)));
    FONT_sethooks(&QXGL::FontDeviceHooks);
    Font* selected = FONT_hookfirst(font);
    FONT_print(selected, 3, 4, "Period 3\n00:17 WAVE");
    FONT_hooksecond(selected);
  }
  FONT_sethooks(nullptr);
  return 0;
}
