// Shape files as game textures from any bytes, on a device that holds neither
// compressed nor 8888 pictures (no capability record: every type falls back):
// entries are converted in place, textures made from name texts and
// rectangle blocks, found by name and measured, all inside the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape_file.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "quiet_prints.h"
#include "qxgl/core/library_hooks.h"

namespace {

void ignore(const char*, ...) {}

// Larger files only cost time: the conversions are the same.
constexpr size_t kLargestFile = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    QXGL::SetPrintLevel(-1);
    PRINT_seterroroutput(ignore);
    PRINT_setchannel(PRINT_GRAPHICS, false);
    return CNSMem::Init();
  }();
  if (!ready || size > kLargestFile) return 0;
  // Loaded files start on a 4-byte boundary.
  std::vector<uint32_t> image((size + 3) / 4);
  if (size) std::memcpy(image.data(), data, size);
  CTextureFile file(image.data(), size, false);
  const int count = file.CreateTextures(false);
  for (int i = 0; i < count; ++i) {
    const CTexture* texture = file.GetTexture(i);
    float u0, v0, u1, v1, width, height;
    texture->GetUVRect(&u0, &v0, &u1, &v1, &width, &height);
    file.FindTexture(texture->GetName());
  }
  file.GetTexture(count);
  CTexture loose;
  file.InitTextureByName("fail", loose);
  file.InitTexture(0, loose);
  return 0;
}
