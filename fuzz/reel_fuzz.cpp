// Any bytes as a jumbotron reel ("logo_%02d.bit"): a reel that Create accepts
// decodes every frame without reading past the file or writing past the
// frame (the output buffer is exactly one frame, so AddressSanitizer sees
// any overrun).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/render_qxgl/jumbo_reel.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

// Decoding costs time, not coverage, past this many frames.
constexpr int kLargestFrames = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool ready = CNSMem::Init() && (CNSMem::Get(0), true);
  if (!ready) return 0;
  // A copy of exactly the input's size, so that a read past it is caught.
  const std::vector<uint8_t> file(data, data + size);
  CHRJumboReel* reel = CHRJumboReel::Create(file.data(), file.size());
  if (!reel) return 0;
  std::vector<uint16_t> frame(static_cast<size_t>(reel->FramePixels()));
  const int frames = reel->FrameCount() < kLargestFrames ? reel->FrameCount() : kLargestFrames;
  for (int f = -1; f <= frames; ++f) reel->DecodeFrame(f, frame.data());
  CHRJumboReel::Delete(reel);
  return 0;
}
