/*
 * Copies the device's back buffer into 32-bit pixels, encodes them as a TGA image and saves it,
 * and parses the setting strings that ask for a picture. SCREENSHOT_Write runs the whole chain:
 * read the buffer, build the image in memory, then write it with one fwrite. SCREENSHOT_Tga sizes
 * its buffer with SCREENSHOT_TgaSize before SCREENSHOT_TgaInto fills it, and a direct caller of
 * the latter must provide that many bytes. Both parsers reset their outputs before checking
 * anything, so a rejected value leaves 0 and an empty path.
 */
#include "cmn/render_qxgl/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/d3d8/direct3d.h"
#include "platform/runtime/print.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"

// An 18-byte header plus 3 bytes a pixel, so 2 x 2 gives 30. The cast comes first so that the
// product is formed in size_t, not int.
size_t SCREENSHOT_TgaSize(int width, int height) { return 18 + static_cast<size_t>(width) * height * 3; }

void SCREENSHOT_TgaInto(uint8_t* out, const uint32_t* pixels, int width, int height) {
  std::memset(out, 0, 18);
  out[2] = 2;  // uncompressed true colour
  // Sizes are stored low byte first in 16 bits: a width of 640 becomes 0x80, 0x02. A side above
  // 65535 does not fit the field.
  out[12] = static_cast<uint8_t>(width & 0xFF);
  out[13] = static_cast<uint8_t>(width >> 8);
  out[14] = static_cast<uint8_t>(height & 0xFF);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 24;
  out[17] = 0x20;  // rows top first
  uint8_t* to = out + 18;
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t pixel = pixels[i];
    *to++ = static_cast<uint8_t>(pixel);        // blue
    *to++ = static_cast<uint8_t>(pixel >> 8);   // green
    *to++ = static_cast<uint8_t>(pixel >> 16);  // red
  }
}

std::vector<uint8_t> SCREENSHOT_Tga(const std::vector<uint32_t>& pixels, int width, int height) {
  std::vector<uint8_t> image(SCREENSHOT_TgaSize(width, height));
  SCREENSHOT_TgaInto(image.data(), pixels.data(), width, height);
  return image;
}

// The outputs are touched only once the surface is locked, so a false return leaves the caller's
// values as they were.
bool SCREENSHOT_ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height) {
  D3D8::Device* device = QXGL::GetD3DDevice();
  D3D8::Surface* backBuffer = nullptr;
  if (!device || D3D8::Failed(device->GetBackBuffer(0, D3D8::D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return false;
  D3D8::SurfaceDesc desc{};
  backBuffer->GetDesc(&desc);
  const uint32_t bits = QXGL::DeviceContext::FormatBits(desc.Format);
  D3D8::LockedRect locked{};
  bool read = false;
  if ((bits == 32 || bits == 16) &&
      D3D8::Succeeded(backBuffer->LockRect(&locked, nullptr, D3D8::D3DLOCK_READONLY))) {
    *width = static_cast<int>(desc.Width);
    *height = static_cast<int>(desc.Height);
    pixels->clear();
    pixels->reserve(static_cast<size_t>(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y) {
      // Rows are found through Pitch because a locked row can be longer than its visible pixels.
      const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (uint32_t x = 0; x < desc.Width; ++x) {
        if (bits == 32) {
          uint32_t pixel;
          std::memcpy(&pixel, row + 4 * x, 4);
          pixels->push_back(pixel | 0xFF000000u);
        } else {
          uint16_t p;
          std::memcpy(&p, row + 2 * x, 2);
          // Each 5- or 6-bit channel is scaled so that its maximum reaches 255: 31 gives 255, 16
          // gives 16 * 255 / 31 = 131.
          const uint32_t r = (p >> 11 & 31) * 255 / 31, g = (p >> 5 & 63) * 255 / 63, b = (p & 31) * 255 / 31;
          pixels->push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
      }
    }
    backBuffer->UnlockRect();
    read = true;
  }
  // GetBackBuffer handed over a reference, which must be given back whether or not the lock
  // worked.
  backBuffer->Release();
  return read;
}

bool SCREENSHOT_Write(const std::string& path) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!SCREENSHOT_ReadBackBuffer(&pixels, &width, &height)) {
    PRINT_print(PRINT_GRAPHICS, "SCREENSHOT_Write - the back buffer cannot be read\n");
    return false;
  }
  const std::vector<uint8_t> image = SCREENSHOT_Tga(pixels, width, height);
  FILE* file = std::fopen(path.c_str(), "wb");
  // A null file short-circuits the write, and a short write counts as a failure.
  const bool written = file && std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (file && std::fclose(file) != 0) PRINT_print(PRINT_GRAPHICS, "SCREENSHOT_Write - '%s' did not close\n", path.c_str());
  if (!written) PRINT_print(PRINT_GRAPHICS, "SCREENSHOT_Write - '%s' cannot be written\n", path.c_str());
  return written;
}

bool SCREENSHOT_ParseSetting(const char* value, int* frame, std::string* path) {
  *frame = 0;
  path->clear();
  if (!value) return false;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  // Needs digits, a colon right after them, a number from 1 to 1000000000 and a non-empty path:
  // "12:a.tga" gives 12 and "a.tga", while "12:" and "0:a.tga" are refused. The upper limit keeps
  // the later cast to int in range.
  if (end == value || *end != ':' || number < 1 || number > 1000000000L || end[1] == '\0') return false;
  *frame = static_cast<int>(number);
  *path = end + 1;
  return true;
}

bool SCREENSHOT_ParseLoadSetting(const char* value, int* draw, std::string* path) {
  constexpr char kPrefix[] = "load";
  *draw = 0;
  path->clear();
  // sizeof counts the terminating zero, hence the - 1 to compare just the four letters.
  if (!value || std::strncmp(value, kPrefix, sizeof(kPrefix) - 1) != 0) return false;
  const char* rest = value + sizeof(kPrefix) - 1;
  // The frame form's own rules after the prefix; a sign is no draw number.
  return *rest >= '0' && *rest <= '9' && SCREENSHOT_ParseSetting(rest, draw, path);
}
