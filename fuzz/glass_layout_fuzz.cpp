// Any bytes as a glass layout ("zyv.gls"): a layout the controller accepts
// takes pushes around the ring, including one whose radius covers every bone,
// writes its pose and resets, without reading past the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/render_qxgl/glass_controller.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

int ByIndex(const char* name, void*) { return static_cast<unsigned char>(name[0]) % 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  const std::vector<uint8_t> file(data, data + size);
  CGlassController* controller = CGlassController::Create(file.data(), file.size(), 16, ByIndex, nullptr);
  if (!controller) return 0;
  for (int i = 0; i < controller->BoneCount(); ++i) {
    const SGlassBone& bone = controller->Bone(i);
    controller->Push({bone.rest.x, 0.0f, bone.rest.z, 1.0f}, 30.0f, 500.0f);
  }
  controller->Push({0.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 1e30f);
  controller->WritePose(0);
  controller->WritePose(-1);
  controller->Reset();
  CGlassController::Delete(controller);
  return 0;
}
