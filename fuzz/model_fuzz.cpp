// Modules of "Model" objects from any bytes: the loader constructs each
// model (its record checked against the module), then every model the check
// accepted is drawn once and searched, without touching a byte outside the
// module. The module's render methods are bound as the library binds them;
// with no device they select no technique, so a draw runs no program; the
// stream-instruction walk that merges instance buffers runs over every
// checked program. Models also answer the render objects' lookups.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "quiet_prints.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/methods/method_streams.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/models/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    QXGL::SetPrintLevel(0);
    QXGL::RenderMethod::RegisterType();
    QXGL::Model::RegisterType();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  DynamicLoader loader(image.data(), static_cast<uint32_t>(image.size()), nullptr);
  int32_t cursor = 0;
  void* address = nullptr;
  while (loader.GetSymbolAddress("Model", &cursor, &address)) {
    if (reinterpret_cast<uintptr_t>(address) % alignof(QXGL::Model) != 0) continue;
    if (loader.BytesAt(address) < sizeof(QXGL::Model)) continue;
    auto* model = static_cast<QXGL::Model*>(address);
    if (!model->Accepted()) continue;
    model->Render(g_IdentityMatrix4);
    model->FindPart("arm");
    model->FindTextureGroup("skin");
    model->FindParameter("GeoPrimState");
    model->PartName(0);
    model->SetPartsEnabled("a", false);
    model->ForEachTar(nullptr, [](QXGL::TAR*, void*) {}, nullptr);
  }
  cursor = 0;
  while (loader.GetSymbolAddress("RenderMethod", &cursor, &address)) {
    auto* method = static_cast<QXGL::RenderMethod*>(address);
    if (reinterpret_cast<uintptr_t>(address) % alignof(QXGL::RenderMethod) != 0) continue;
    if (loader.BytesAt(address) < sizeof(QXGL::RenderMethod) || !QXGL::RenderMethod::IsBound(method)) continue;
    if (QXGL::RenderMethod::BoundProgramBytes(method) > 0) QXGL::FindStaticStreamZero(method->program.get());
  }
  return 0;
}
