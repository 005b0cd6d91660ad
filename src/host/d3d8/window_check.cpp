/*
 * Saves one frame as PPM images at separate points on its way to the screen, when a signal asks
 * for it. The signal handler only raises a flag; a caller polls Requested, calls WritePresented
 * while the frame is still in OpenGL's back buffer, and then calls Write. Write lowers the flag,
 * so WritePresented has to come first for both to belong to the same request. Captures pass
 * through vectors of 0x00RRGGBB words, so one PPM writer serves them all.
 */
#include "host/d3d8/window_check.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/d3d8/gl.h"
#include "host/d3d8/gl_context.h"
#include "host/d3d8/resources.h"
#include "host/window/window.h"

namespace D3D8 {
namespace {

// A signal handler may interrupt any instruction, and volatile sig_atomic_t is the type the
// language lets it store to.
volatile std::sig_atomic_t requested = 0;

void OnRequest(int) { requested = 1; }

// Writes 0x00RRGGBB words, rows top first, as a binary PPM.
bool WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  bool written = true;
  for (int y = 0; y < height && written; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      row[static_cast<size_t>(x) * 3] = static_cast<unsigned char>(pixel >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<unsigned char>(pixel >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<unsigned char>(pixel);
    }
    written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
  }
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // too, because buffered bytes may reach the disk only here.
  return std::fclose(file) == 0 && written;
}

// The back buffer as 0x00RRGGBB words (32-bit formats only).
bool ReadBackBuffer(HostSurface& backBuffer, std::vector<uint32_t>* pixels, int* width, int* height) {
  std::vector<uint8_t> bytes;
  int32_t pitch = 0;
  if (FormatBitsPerPixel(backBuffer.Desc().Format) != 32 || !backBuffer.ReadPixels(&bytes, &pitch)) return false;
  *width = static_cast<int>(backBuffer.Desc().Width);
  *height = static_cast<int>(backBuffer.Desc().Height);
  pixels->resize(bytes.size() / 4);
  for (size_t i = 0; i < pixels->size(); ++i)
    (*pixels)[i] = static_cast<uint32_t>(bytes[i * 4]) | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
                   static_cast<uint32_t>(bytes[i * 4 + 2]) << 16;
  return true;
}

}  // namespace

WindowCheck::WindowCheck() {
  const char* named = std::getenv("GELVARO_WINDOW_CHECK");
  // An unset or empty variable leaves prefix empty, which keeps Requested false whatever the flag
  // holds.
  if (!named || !*named) return;
  prefix = named;
  std::signal(SIGUSR1, OnRequest);
}

bool WindowCheck::Requested() const { return !prefix.empty() && requested; }

void WindowCheck::WritePresented(int width, int height) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Rows are packed without padding, as the buffer size and the index arithmetic below assume.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
  // OpenGL's row 0 is the bottom.
  std::vector<uint32_t> pixels(bytes.size() / 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Flips the rows: with a height of 480, output row 0 is read from OpenGL's row 479.
      const size_t from = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint32_t>(bytes[from]) | static_cast<uint32_t>(bytes[from + 1]) << 8 |
          static_cast<uint32_t>(bytes[from + 2]) << 16;
    }
  if (!WritePpm(prefix + "-presented.ppm", pixels, width, height))
    DebugPrint("WindowCheck: the presented frame was not written\n");
}

void WindowCheck::Write(HostSurface& backBuffer, host::Window* window) {
  // Lowered before the slow work, so a signal that arrives while the files are being written still
  // asks for another frame.
  requested = 0;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const bool back = ReadBackBuffer(backBuffer, &pixels, &width, &height) &&
                    WritePpm(prefix + "-back.ppm", pixels, width, height);
  // Runs whether or not the back buffer was written, and reuses the same pixels and size
  // variables.
  const bool shown = host::captureWindow(window, &pixels, &width, &height) &&
                     WritePpm(prefix + "-window.ppm", pixels, width, height);
  DebugPrint("WindowCheck: back buffer %s, window %s (%s-*.ppm)\n", back ? "written" : "not written",
             shown ? "written" : "not written", prefix.c_str());
}

}  // namespace D3D8
